"""The Emulator context manager and its run-time control (skipped where the emulator
has no --control)."""

import time

import pytest

import q7trellon
from q7trellon import cmd

from conftest import needs_control


def test_the_emulator_starts_and_ends(tmp_path):
    with q7trellon.Emulator(model="dv-128-k1", faults=["silent"]) as emu:
        assert emu.running() and emu.port.startswith("/dev/")
    assert not emu.running()


def test_a_bad_model_says_why():
    with pytest.raises(q7trellon.EmulatorError, match="did not start"):
        q7trellon.Emulator(model="no-such-model").start()


@needs_control
def test_quit_on_the_control_socket_ends_the_emulator():
    with q7trellon.Emulator(model="dv-128-k1") as emu:
        with q7trellon.open(emu.port) as link:
            assert link.send_hex("45").outcome == "Ack"
            assert emu.quit() == 0
            assert not emu.running()
            # The module is gone: the link says so instead of waiting on a dead line.
            assert link.send_hex("45").failed


@pytest.fixture(scope="module")
def controlled():
    if not q7trellon.emulator_has_control():
        pytest.skip("this q7trellon-emu has no run-time control (--control)")
    with q7trellon.Emulator(model="vireon-240x320") as emu:
        with q7trellon.open(emu.port, speed=115200) as link:
            yield emu, link


@needs_control
def test_a_touch_answers_a_waiting_command(controlled):
    emu, link = controlled
    import threading

    timer = threading.Timer(0.1, lambda: emu.touch(10, 20))
    timer.start()
    t = link.send(cmd.get_touch(mode=0), timeout_ms=5000)
    timer.join()
    assert t.outcome != "No response"


@needs_control
def test_screenshot_and_screen_show_what_was_drawn(controlled, tmp_path):
    emu, link = controlled
    link.send(cmd.erase())
    link.send(cmd.rectangle(start=(0, 0), end=(9, 9), color=0xFFFFFF))
    width, height = emu.screenshot(tmp_path / "shot.png")
    shot = q7trellon.load_picture(tmp_path / "shot.png")
    assert (shot.width, shot.height) == (width, height)
    assert emu.screen() == shot


@needs_control
def test_counters_count_the_commands(controlled):
    emu, link = controlled
    before = emu.counters()
    link.send_hex("45")
    after = emu.counters()
    assert after["commands"] == before["commands"] + 1
    assert after["bytes_in"] >= before["bytes_in"] + 1


@needs_control
def test_a_fault_switched_on_and_off(controlled):
    emu, link = controlled
    emu.fault("silent", on=True)
    try:
        assert link.send_hex("45").outcome == "No response"
    finally:
        emu.fault("silent", on=False)
    assert link.send_hex("45").outcome == "Ack"


@needs_control
def test_a_late_reply_is_logged_before_the_next_command(controlled):
    emu, link = controlled
    emu.fault("delay", value=300, on=True)
    try:
        assert link.send_hex("45").outcome == "No response"  # its time-out is 100 ms
        time.sleep(0.5)  # the Ack comes meanwhile, with no command waiting for it
    finally:
        emu.fault("delay", on=False)
    t = link.send_hex("45")
    assert (t.outcome, t.unrequested) == ("Ack", b"\x06")
    line = "Received outside a command: 1 byte [06]"
    assert link.log[-2:] == [line, t.log_line]
    assert link.send_hex("45").unrequested == b""


@needs_control
def test_a_malformed_request_is_refused_and_changes_nothing(controlled):
    emu, link = controlled
    with pytest.raises(q7trellon.EmulatorError):
        emu.control.request("no-such-op")
    with pytest.raises(q7trellon.EmulatorError):
        emu.touch("x", None)
    assert link.send_hex("45").outcome == "Ack"
