"""Opening links: the simulator alone, and ports that do not open."""

import pytest

import q7trellon
from q7trellon import cmd


def test_no_display_is_the_simulator_alone():
    with q7trellon.open(None) as sim:
        assert not sim.info.connected
        t = sim.send(cmd.circle(x=20, y=20, radius=5))
        assert t.outcome == "No Display" and not t.failed and not t.module_asked
        assert sim.panel().width > 0


def test_a_port_that_cannot_open_says_why():
    with pytest.raises(q7trellon.LinkError) as error:
        q7trellon.open("/dev/q7-no-such-port")
    assert "q7-no-such-port" in str(error.value)


def test_modules_side_by_side_each_in_a_thread_of_its_own():
    results = {}

    def drive(name):
        with q7trellon.Emulator() as emu, q7trellon.open(emu.port, speed=115200) as link:
            results[name] = [link.send_hex("45").outcome for _ in range(20)]

    import threading

    workers = [threading.Thread(target=drive, args=(n,)) for n in ("a", "b")]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    assert results == {"a": ["Ack"] * 20, "b": ["Ack"] * 20}


def test_what_the_window_would_show_on_opening_is_a_warning(tmp_path):
    with q7trellon.Emulator() as emu:
        with pytest.warns(RuntimeWarning, match="Q7Rom file not found"):
            link = q7trellon.open(emu.port, rom=tmp_path / "missing.Q7Rom")
        with link:
            assert link.send_hex("45").outcome == "Ack"
