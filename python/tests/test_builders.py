"""The builders, script text and pictures: no link needed."""

import numpy
import pytest

import q7trellon
from q7trellon import cmd

from conftest import demo_script


@pytest.mark.parametrize("command, device_class, expected", [
    pytest.param(cmd.circle(x=64, y=64, radius=20, color=0xF80000), 0, "434040 14 f800",
                 id="circle-class0"),
    pytest.param(cmd.circle(x=300, y=64, radius=20, color=(255, 0, 0)), 2, "43012c40 14 f800",
                 id="circle-word-x"),
    pytest.param(cmd.erase(), 0, "45", id="erase"),
    pytest.param(cmd.raw(b"\x45"), 0, "45", id="raw"),
    pytest.param(cmd.hex("43 40 40 20 F8 00"), 0, "434040 20 f800", id="hex"),
    pytest.param(cmd.string("Hi", x=1, y=2), 0, "53 01 02 00 f81f 01 01 4869 00", id="string"),
])
def test_builders_write_the_panels_bytes(command, device_class, expected):
    assert command.bytes(device_class).hex() == expected.replace(" ", "")


@pytest.mark.parametrize("make, message", [
    pytest.param(lambda: cmd.char(""), "Enter the character to send", id="empty-char"),
    pytest.param(lambda: cmd.tune("13 250 15"), "There must be an even number of Note / Duration Pairs",
                 id="odd-tune"),
    pytest.param(lambda: cmd.add_char(group=0, character=1, glyph="1 2 3"),
                 "There must be 8 bytes in each bitmapped character", id="short-glyph"),
    pytest.param(lambda: cmd.write_byte(""), '"Write Byte" needs one character', id="empty-byte"),
])
def test_refusals_are_exceptions_with_the_tools_message(make, message):
    with pytest.raises(q7trellon.Refused) as refused:
        make()
    assert message in str(refused.value)


def test_a_field_too_wide_for_the_module_is_refused_when_built_for_it():
    wide = cmd.circle(x=300)  # fits the word coordinates of class 2
    assert wide.bytes(2)
    with pytest.raises(q7trellon.Refused, match="\"Start x\" must be from 0 to 255"):
        wide.bytes(0)


@pytest.mark.parametrize("text", ["", "4", "zz", "0x"])
def test_bad_hex_is_a_value_error(text):
    if text == "":
        assert cmd.parse_hex(text) == b""
        return
    with pytest.raises(ValueError):
        cmd.parse_hex(text)


def test_listing_assembles_back_to_the_same_script():
    text = q7trellon.list_script(demo_script())
    with open(demo_script(), "rb") as f:
        original = f.read()
    assert q7trellon.assemble(text) == original


def test_assemble_names_line_column_and_message():
    with pytest.raises(q7trellon.AssembleError) as error:
        q7trellon.assemble(".class 0\nE\nC x=64 y=64 r=300 color=#F800\n", name="loop.txt")
    (problem,) = error.value.errors
    assert (problem.line, problem.column) == (3, 15)
    assert "y coordinate (0 to 255)" in problem.message
    assert str(error.value).startswith("loop.txt:3:15: ")


def test_image_is_a_buffer_numpy_views_without_copying(tmp_path):
    rgb = bytes(range(2 * 3 * 3)) + bytes(2 * 3 * 0)
    image = q7trellon.Image(3, 2, rgb)
    view = numpy.asarray(image)
    assert view.shape == (2, 3, 3) and view.dtype == numpy.uint8
    assert not view.flags.owndata and not view.flags.writeable
    assert tuple(view[1, 2]) == image.pixel(2, 1) == (15, 16, 17)
    image.save_png(tmp_path / "a.png")
    image.save_bmp(tmp_path / "a.bmp")
    for name in ("a.png", "a.bmp"):
        assert q7trellon.load_picture(tmp_path / name).rgb == rgb
    with pytest.raises(ValueError):
        q7trellon.Image(3, 2, b"short")


def test_an_unreadable_picture_is_a_clear_error(tmp_path):
    (tmp_path / "bad.png").write_bytes(b"\x89PNG not really")
    with pytest.raises(q7trellon.Q7Error, match="bad.png"):
        q7trellon.load_picture(tmp_path / "bad.png")
