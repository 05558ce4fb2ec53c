"""The module's card through the link: files, sectors, the listing, the screen read back."""

import pytest

import q7trellon
from q7trellon import cmd


def test_a_file_goes_to_the_card_and_comes_back(card_link, tmp_path):
    data = bytes(range(256)) * 3 + b"tail"
    card_link.card.write_file("PYDATA.BIN", data, block=50)
    assert card_link.card.read_file("PYDATA.BIN", path=tmp_path / "back.bin") == data
    assert (tmp_path / "back.bin").read_bytes() == data
    assert any("PYDATA.BIN" in line.upper() for line in card_link.card.listing("*"))


def test_a_missing_card_file_is_an_error_and_writes_nothing(card_link, tmp_path):
    target = tmp_path / "never.bin"
    with pytest.raises(q7trellon.Q7Error):
        card_link.card.read_file("NOSUCH.BIN", path=target)
    assert not target.exists()


def test_sectors_are_written_and_read(card_link):
    card_link.card.write_sector(70000, b"\x01\x02\x03")
    sector = card_link.card.read_sector(70000)
    assert sector[:3] == b"\x01\x02\x03" and sector[3:] == b"\xff" * 509
    with pytest.raises(q7trellon.Q7Error, match="less than or equal to a sector"):
        card_link.card.write_sector(70000, bytes(513))
    with pytest.raises(q7trellon.Q7Error, match="last address"):
        card_link.card.read_sector(1 << 24)


def test_the_modules_screen_is_read_back_onto_the_panel(card_link, card_emulator, tmp_path):
    card_link.send(cmd.erase())
    card_link.send(cmd.rectangle(start=(5, 5), end=(30, 20), color=0xFF0000))
    drawn = card_link.panel()
    drawn.save_png(tmp_path / "golden.png")
    read_back = card_link.screen_from_module()
    # The module copied its screen to the card ("@C"), and the sectors were painted back.
    with open(card_emulator.trace) as trace:
        assert any(line.replace(" ", "").lower().startswith("4043") for line in trace)
    assert read_back == drawn
    card_link.expect_screen(tmp_path / "golden.png")
