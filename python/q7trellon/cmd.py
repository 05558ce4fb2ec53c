"""The command builders, one function per command, with the panels' defaults.

Each returns a `Command`; `link.send(command)` builds its bytes for the module's device
class (the width of its coordinates). A value the tool refuses raises `Refused` with the
message the window shows, when the command is made (a refusal for every module) or when
it is sent (a field too wide for that module).
"""

from . import _q7trellon

# The compiled builders, under this module's name.
globals().update({name: getattr(_q7trellon.cmd, name)
                  for name in dir(_q7trellon.cmd) if not name.startswith("_")})
Command = _q7trellon.cmd.Command


def hex(text):  # noqa: A001 - the name users look for
    """A command given as hex bytes, "43 40 40 20 F8 00"."""
    return _q7trellon.cmd.raw(parse_hex(text))


def parse_hex(text):
    """Bytes of "45", "43 40 40", "0x43,0x40": two hex digits a byte."""
    cleaned = text.replace(",", " ").split()
    out = bytearray()
    for token in cleaned:
        if token.lower().startswith("0x"):
            token = token[2:]
        if not token or len(token) % 2:
            raise ValueError(f"not hex bytes: {text!r}")
        out += bytes.fromhex(token)
    return bytes(out)
