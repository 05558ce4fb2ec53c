"""reconnect=: a link that drops and comes back under a fixed name (the emulator unplugged
and plugged in again behind a symbolic link, as udev points a by-id name), and one that
never comes back."""

import os
import threading
import time

import pytest

import q7trellon

# "Wait Joystick" for a second: the emulator holds its reply, so the drop cuts it short.
WAITING = "6A 00 03 E8"


def point(link, target):
    """Points `link` at `target` in one step, as udev replaces a by-id name."""
    fresh = str(link) + ".new"
    if os.path.lexists(fresh):
        os.remove(fresh)
    os.symlink(target, fresh)
    os.replace(fresh, link)


def wait_for_trace(trace, text, deadline=15.0):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if os.path.exists(trace) and text in open(trace, encoding="latin-1").read():
            return True
        time.sleep(0.01)
    return False


def test_a_send_the_drop_cuts_short_fails_and_the_link_goes_on(tmp_path):
    name = tmp_path / "module"
    first = q7trellon.Emulator(trace=tmp_path / "first.trace").start()
    second = q7trellon.Emulator(trace=tmp_path / "second.trace")
    try:
        point(name, first.port)
        with q7trellon.open(name, speed=115200, reconnect=10) as link:
            assert link.send_hex("45").outcome == "Ack"

            def replug():
                # Unplugged while the module holds the waiting command's reply.
                if wait_for_trace(tmp_path / "first.trace", WAITING):
                    first.stop()
                    second.start()
                    point(name, second.port)

            plugger = threading.Thread(target=replug)
            plugger.start()
            try:
                with pytest.raises(q7trellon.LinkDropped) as dropped:
                    link.send_hex(WAITING)
            finally:
                plugger.join()
            assert dropped.value.reconnected
            assert 0 < dropped.value.seconds < 10
            assert "came back after" in str(dropped.value)
            assert any(line.startswith(f"Link back on {name} after ") for line in link.log)
            # The next call runs on the module that came back.
            assert link.send_hex("45").outcome == "Ack"
            assert link.info.connected
    finally:
        first.stop()
        second.stop()
    assert "45" in open(tmp_path / "second.trace", encoding="latin-1").read()


def test_a_port_that_does_not_come_back_fails_after_the_wait(tmp_path):
    name = tmp_path / "module"
    with q7trellon.Emulator() as emu:
        point(name, emu.port)
        link = q7trellon.open(name, speed=115200, reconnect=1)
        with link:
            assert link.send_hex("45").outcome == "Ack"
            # The name goes with the module, as a by-id name does.
            os.remove(name)
            emu.stop()
            started = time.monotonic()
            with pytest.raises(q7trellon.LinkDropped) as dropped:
                link.send_hex("45")
            assert time.monotonic() - started < 8, "the wait is not bounded"
            assert not dropped.value.reconnected
            assert str(dropped.value) == "The link dropped and was not back within 1 s"
            assert any(line.startswith(f"Link not back on {name} after ") for line in link.log)


def test_without_reconnect_a_drop_is_not_waited_for(tmp_path):
    name = tmp_path / "module"
    with q7trellon.Emulator() as emu:
        point(name, emu.port)
        with q7trellon.open(name, speed=115200) as link:
            emu.stop()
            assert link.send_hex("45").failed
            assert not any("waiting up to" in line for line in link.log)
            # Later calls would only reach the simulation: they say the link is gone.
            for call in (lambda: link.send_hex("45"), lambda: link.send(q7trellon.cmd.erase())):
                with pytest.raises(q7trellon.LinkError, match="was lost; close it and open it again"):
                    call()


@pytest.mark.parametrize("value, error", [
    (-1, ValueError),
    (86401, ValueError),
    (1.5, TypeError),
    ("10", TypeError),
    (True, TypeError),
])
def test_reconnect_takes_whole_seconds(value, error):
    with pytest.raises(error, match="reconnect"):
        q7trellon.Link(None, reconnect=value)
