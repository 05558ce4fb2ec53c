"""One link to a module, held open for a whole block of work."""

import builtins
import dataclasses
import os
import tempfile
import warnings

from . import _layout, _q7trellon
from ._q7trellon import Image, LinkDropped, LinkError, Q7Error, Refused
from .cmd import Command, parse_hex
from .screens import expect_screen as _expect_screen

NO_DISPLAY = "No Display"

# The runner's --reconnect takes 1 to 86400 seconds; 0 here is "do not wait".
_RECONNECT_MAX_SECONDS = 86400


def _reconnect_seconds(value):
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"reconnect is a whole number of seconds, not {type(value).__name__}")
    if not 0 <= value <= _RECONNECT_MAX_SECONDS:
        raise ValueError(f"reconnect is 0 to {_RECONNECT_MAX_SECONDS} seconds: {value}")
    return value


def tool_folder():
    """The folder of the programs (q7trellon-emu, q7trellon-run) and the bundled ROMs:
    $Q7TRELLON_TOOL_FOLDER, else where the package's layout says."""
    folder = os.environ.get("Q7TRELLON_TOOL_FOLDER")
    if folder:
        return folder
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.normpath(os.path.join(here, _layout.TOOL_FOLDER))


class CommandFailed(Q7Error):
    """A strict link's command that the module did not take: silence, a Nak or a reply
    of the wrong length. `transaction` is what happened."""

    def __init__(self, transaction):
        super().__init__(f"the module failed the command: {transaction.log_line or transaction.outcome}")
        self.transaction = transaction


@dataclasses.dataclass(frozen=True)
class AssembleProblem:
    line: int
    column: int
    message: str

    def __str__(self):
        return f"{self.line}:{self.column}: {self.message}"


class AssembleError(Q7Error):
    """A script text with mistakes; `errors` holds each with its line, column and message."""

    def __init__(self, name, errors):
        self.errors = [AssembleProblem(*e) for e in errors]
        super().__init__("\n".join(f"{name}:{e}" for e in self.errors))


@dataclasses.dataclass(frozen=True)
class CardInfo:
    answered: bool  # the module reported its card status
    usd: bool
    fat: bool
    raw: bool
    protected: bool


@dataclasses.dataclass(frozen=True)
class Info:
    port: str
    baud: int
    connected: bool  # a module was identified on a port (False for No Display)
    device_type: int
    hardware: int
    firmware: int
    width: int
    height: int
    device_class: int
    card: CardInfo
    status_line: str


def _script_bytes(path_or_bytes):
    if isinstance(path_or_bytes, (bytes, bytearray, memoryview)):
        return bytes(path_or_bytes)
    with builtins.open(os.fspath(path_or_bytes), "rb") as f:
        return f.read()


def list_script(path_or_bytes, device_class=0):
    """A script object as text, one line per command (the runner's --list). Raises
    Q7Error when part of it cannot be measured; the text then ends in raw bytes and is
    on the exception as `listing`."""
    text, problem = _q7trellon.list_script(_script_bytes(path_or_bytes), device_class)
    if problem:
        error = Q7Error(f"{problem}; the rest is listed as raw bytes")
        error.listing = text
        raise error
    return text


def assemble(text, device_class=0, name="<script>"):
    """The script object of a text (the runner's --assemble); AssembleError names every
    mistake by line and column."""
    if isinstance(text, os.PathLike):
        name = os.fspath(text)
        with builtins.open(name, encoding="latin-1") as f:
            text = f.read()
    data, _, errors = _q7trellon.assemble(text, device_class)
    if errors:
        raise AssembleError(name, errors)
    return data


def load_picture(path):
    """A picture file (PNG, BMP ...) as an Image."""
    return _q7trellon.load_picture(os.fspath(path))


class Card:
    """The module's memory card: files as the "Fat" tab moves them, raw sectors as
    "Raw SD" reads and writes them."""

    def __init__(self, link):
        self._link = link

    def write_file(self, name, data, block=10, append=False):
        """Writes `data` (bytes, or the path of a PC file) to the card file `name`."""
        if isinstance(data, (bytes, bytearray, memoryview)):
            with tempfile.TemporaryDirectory(prefix="q7trellon-") as folder:
                path = os.path.join(folder, "data")
                with builtins.open(path, "wb") as f:
                    f.write(data)
                self._link._raw.write_card_file(name, path, block, append)
        else:
            self._link._raw.write_card_file(name, os.fspath(data), block, append)

    def read_file(self, name, path=None, block=10):
        """The card file `name` as bytes; with `path` also written there (only once the
        whole transfer succeeded)."""
        if path is not None:
            # The tool writes the PC file whole or not at all; one transfer serves both.
            path = os.fspath(path)
            self._link._raw.read_card_file(name, path, block)
            with builtins.open(path, "rb") as f:
                return f.read()
        with tempfile.TemporaryDirectory(prefix="q7trellon-") as folder:
            target = os.path.join(folder, "data")
            self._link._raw.read_card_file(name, target, block)
            with builtins.open(target, "rb") as f:
                return f.read()

    def read_sector(self, sector):
        return self._link._raw.read_sector(sector)

    def write_sector(self, sector, data):
        """Writes up to 512 bytes (padded with 0xFF) to one sector."""
        self._link._raw.write_sector(sector, bytes(data))

    def listing(self, pattern="*"):
        """The lines of "Dir": one per file, then the listing's status."""
        return self._link._raw.card_listing(pattern)


class Link:
    """A link to a module as "Open" makes it. `port` is a device, rfc2217://HOST:PORT,
    tcp://HOST:PORT or None for "No Display" (the simulator alone). With `strict`, a
    command the module fails raises CommandFailed.

    `reconnect` (seconds) is the runner's --reconnect: when the link of a network port, a
    by-id name or another symbolic link drops, the operation it cut short waits up to that
    long for the port to come back and opens it again as "Open" does, then raises
    LinkDropped (`reconnected` says whether the link is back; a link that is back serves
    the next call). 0: a drop is not waited for."""

    def __init__(self, port=None, speed=9600, rom=None, strict=False, extended=True, reconnect=0):
        self.port = NO_DISPLAY if port is None else os.fspath(port)
        self.speed = str(speed)
        self.rom = os.fspath(rom) if rom else ""
        self.strict = strict
        self.extended = extended
        self.reconnect = _reconnect_seconds(reconnect)
        self._raw = _q7trellon.Link(tool_folder())
        self.card = Card(self)

    def open(self):
        port = None if self.port == NO_DISPLAY else self.port
        self._raw.open(port, self.speed, self.rom, self.extended, self.reconnect)
        # The link is open, but the window would have shown these (a ROM image that
        # cannot be read leaves a module without its simulated panel).
        for message in self._raw.messages:
            warnings.warn(f"{self.port}: {message}", RuntimeWarning, stacklevel=2)
        return self

    def close(self):
        self._raw.close()

    @property
    def is_open(self):
        return self._raw.is_open

    def __enter__(self):
        if not self.is_open:
            self.open()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    @property
    def info(self):
        i = self._raw.info()
        card = CardInfo(**i.pop("card"))
        return Info(card=card, **i)

    def send(self, command, timeout_ms=None):
        """One transaction: a Command from q7trellon.cmd or the command's bytes."""
        if isinstance(command, Command):
            t = self._raw.send_command(command, timeout_ms)
        elif isinstance(command, (bytes, bytearray, memoryview)):
            t = self._raw.send_bytes(bytes(command), timeout_ms)
        elif isinstance(command, str):
            raise TypeError("send() takes a Command or bytes; send_hex() takes hex text")
        else:
            raise TypeError(f"send() takes a Command or bytes, not {type(command).__name__}")
        if self.strict and t.failed:
            raise CommandFailed(t)
        return t

    def send_hex(self, text, timeout_ms=None):
        """send() of hex bytes: send_hex("45"), send_hex("43 40 40 20 F8 00")."""
        return self.send(parse_hex(text), timeout_ms)

    def run_script(self, path_or_bytes):
        """Runs a script object (a file or its bytes) to its end."""
        if isinstance(path_or_bytes, (bytes, bytearray, memoryview)):
            self._raw.run_script_bytes(bytes(path_or_bytes))
        else:
            self._raw.run_script_file(os.fspath(path_or_bytes))

    def list_script(self, path_or_bytes):
        """list_script() for this module's device class."""
        return list_script(path_or_bytes, self.info.device_class)

    def assemble(self, text):
        return assemble(text, self.info.device_class)

    def panel(self):
        """The simulated panel now, as an Image."""
        return self._raw.panel()

    def screen_from_module(self, start_sector=100000):
        """"Copy Display to Screen": the module copies its screen to the card's sectors
        from `start_sector`, which are painted onto the simulated panel. Returns it."""
        self._raw.screen_from_module(start_sector)
        return self.panel()

    def expect_screen(self, golden, tolerance=0, mask=(), max_diff_pixels=0, update=False,
                      artifacts=None):
        """The simulated panel (or, after screen_from_module, the module's real screen)
        compared with a golden PNG; raises ScreenMismatch."""
        _expect_screen(self.panel(), golden, tolerance=tolerance, mask=mask,
                       max_diff_pixels=max_diff_pixels, update=update, artifacts=artifacts)

    @property
    def log(self):
        """Every line so far, as the window logs it."""
        return self._raw.log

    def clear_log(self):
        self._raw.clear_log()

    @property
    def messages(self):
        """What the window would have shown in message boxes during the last call."""
        return self._raw.messages


def open(port=None, speed=9600, rom=None, strict=False, extended=True, reconnect=0):  # noqa: A001
    """An open Link; use it as a context manager so that it closes at the end."""
    return Link(port, speed=speed, rom=rom, strict=strict, extended=extended,
                reconnect=reconnect).open()


__all__ = ["AssembleError", "Card", "CommandFailed", "Image", "Info", "Link", "LinkDropped",
           "LinkError", "Refused", "assemble", "list_script", "load_picture", "open"]
