"""Drive graphics display modules from Python: the tool's own builders, transactions,
simulated panel, card transfers and golden screens, on one link.

    import q7trellon
    from q7trellon import cmd

    with q7trellon.open("/dev/ttyUSB0", speed=115200) as link:
        print(link.info)
        t = link.send(cmd.circle(x=64, y=64, radius=20, color=0xFF0000))
        assert t.outcome == "Ack"
        link.expect_screen("goldens/circle.png")
"""

from ._q7trellon import Image, LinkDropped, LinkError, Q7Error, Refused, Transaction
from . import cmd
from .cmd import Command
from .control import EmulatorControl, EmulatorError
from .emulator import Emulator, emulator_has_control
from .link import (
    AssembleError,
    Card,
    CommandFailed,
    Info,
    Link,
    assemble,
    list_script,
    load_picture,
    open,
)
from .screens import ScreenMismatch, expect_screen

__all__ = [
    "AssembleError",
    "Card",
    "Command",
    "CommandFailed",
    "Emulator",
    "EmulatorControl",
    "EmulatorError",
    "Image",
    "Info",
    "Link",
    "LinkDropped",
    "LinkError",
    "Q7Error",
    "Refused",
    "ScreenMismatch",
    "Transaction",
    "assemble",
    "cmd",
    "emulator_has_control",
    "expect_screen",
    "list_script",
    "load_picture",
    "open",
]
