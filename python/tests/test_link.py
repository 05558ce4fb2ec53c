"""One link against the emulator: transactions, scripts, the panel, goldens, threads."""

import threading

import pytest

import q7trellon
from q7trellon import cmd

from conftest import demo_script


def test_info_names_the_module(link):
    info = link.info
    assert info.connected and info.port == link.port and info.baud == 115200
    assert (info.width, info.height) == (128, 128)
    assert info.status_line
    assert isinstance(info.card, q7trellon.link.CardInfo)


def test_send_returns_the_transaction(link):
    t = link.send_hex("45")
    assert (t.outcome, t.reply, t.failed, t.module_asked) == ("Ack", b"\x06", False, True)
    assert t.seconds >= 0
    assert t.log_line.endswith("[45] <Ack>") and t.log_line in link.log
    t = link.send(cmd.circle(x=64, y=64, radius=20, color=0xFF0000))
    assert t.outcome == "Ack"
    assert link.panel().pixel(64, 44) != (0, 0, 0)


def test_send_takes_commands_or_bytes_only(link):
    with pytest.raises(TypeError, match="send_hex"):
        link.send("45")
    with pytest.raises(q7trellon.Refused):
        link.send(b"")


def test_scripts_run_from_a_file_and_from_bytes(link):
    link.send(cmd.erase())
    link.run_script(demo_script())
    assert any("Exit MC Program" in line for line in link.log)
    script = q7trellon.assemble("E\nC x=10 y=10 r=5 color=#F800\n0x0C\n")
    link.run_script(script)
    assert link.panel().pixel(10, 5) != (0, 0, 0)
    with pytest.raises(q7trellon.Q7Error, match="missing.Q7ScrpObj"):
        link.run_script("/nonexistent/missing.Q7ScrpObj")


def draw(link):
    link.send(cmd.erase())
    link.send(cmd.rectangle(start=(10, 10), end=(40, 30), color=0x00FF00))


def off_by(image, x, y, delta):
    rgb = bytearray(image.rgb)
    at = (y * image.width + x) * 3
    rgb[at] = (rgb[at] + delta) % 256
    return q7trellon.Image(image.width, image.height, bytes(rgb))


@pytest.mark.parametrize("name, change, options, passes", [
    ("identical", None, {}, True),
    ("one-pixel-off", (5, 5, 40), {}, False),
    ("within-tolerance", (5, 5, 3), {"tolerance": 3}, True),
    ("beyond-tolerance", (5, 5, 4), {"tolerance": 3}, False),
    ("masked", (5, 5, 40), {"mask": [(0, 0, 8, 8)]}, True),
    ("max-diff-pixels", (5, 5, 40), {"max_diff_pixels": 1}, True),
])
def test_screen_against_golden(link, tmp_path, name, change, options, passes):
    draw(link)
    golden = tmp_path / f"{name}.png"
    image = link.panel()
    (off_by(image, *change) if change else image).save_png(golden)
    if passes:
        link.expect_screen(golden, **options)
        assert not (tmp_path / f"{name}.diff.png").exists()
        return
    with pytest.raises(q7trellon.ScreenMismatch) as mismatch:
        link.expect_screen(golden, **options)
    diff = tmp_path / f"{name}.diff.png"
    assert str(diff) in str(mismatch.value) and "1 pixels differ" in str(mismatch.value)
    assert mismatch.value.box == (5, 5, 1, 1)
    assert q7trellon.load_picture(diff).pixel(5, 5) == (255, 0, 0)
    assert q7trellon.load_picture(tmp_path / f"{name}.actual.png") == image


def test_missing_golden_fails_unless_updating(link, tmp_path):
    draw(link)
    golden = tmp_path / "goldens" / "new.png"
    with pytest.raises(q7trellon.ScreenMismatch, match="no golden screen"):
        link.expect_screen(golden, artifacts=tmp_path / "out")
    assert (tmp_path / "out" / "new.actual.png").exists() and not golden.exists()
    link.expect_screen(golden, update=True)
    link.expect_screen(golden)


def test_a_golden_of_another_size_is_a_mismatch(link, tmp_path):
    golden = tmp_path / "small.png"
    q7trellon.Image(2, 2, bytes(12)).save_png(golden)
    with pytest.raises(q7trellon.ScreenMismatch, match="128x128, the golden 2x2"):
        link.expect_screen(golden)


def test_one_link_per_thread(link, emulator):
    with pytest.raises(q7trellon.LinkError, match="one link per thread"):
        q7trellon.open(emulator.port)
    errors = []

    def use_from_elsewhere():
        try:
            link.send_hex("45")
        except q7trellon.LinkError as e:
            errors.append(str(e))

    worker = threading.Thread(target=use_from_elsewhere)
    worker.start()
    worker.join()
    assert errors and "belongs to the thread that made it" in errors[0]
