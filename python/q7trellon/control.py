"""The emulator's run-time control: JSON lines over its --control socket, one request
and one reply a line; every reply has "ok" and, when false, "error"."""

import base64
import json
import os
import socket

from ._q7trellon import Image, Q7Error


class EmulatorError(Q7Error):
    """The emulator refused a request, could not be started or ended badly."""


class EmulatorControl:
    """A client of one emulator's control socket."""

    def __init__(self, path, timeout=10.0):
        self.path = os.fspath(path)
        self._timeout = timeout
        self._socket = None
        self._buffer = b""

    def connect(self):
        if self._socket is None:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.settimeout(self._timeout)
            try:
                s.connect(self.path)
            except OSError as e:
                s.close()
                raise EmulatorError(f"cannot reach the emulator's control socket {self.path}: {e}")
            self._socket = s
        return self

    def close(self):
        if self._socket is not None:
            self._socket.close()
            self._socket = None
            self._buffer = b""

    def __enter__(self):
        return self.connect()

    def __exit__(self, *exc):
        self.close()
        return False

    def request(self, op, **fields):
        """Sends one request and returns its reply; a reply with "ok": false raises."""
        self.connect()
        line = json.dumps(dict(op=op, **fields), separators=(",", ":")) + "\n"
        try:
            self._socket.sendall(line.encode())
            while b"\n" not in self._buffer:
                chunk = self._socket.recv(65536)
                if not chunk:
                    raise EmulatorError(f"the emulator closed its control socket during {op!r}")
                self._buffer += chunk
        except OSError as e:
            self.close()
            raise EmulatorError(f"the control socket failed during {op!r}: {e}")
        reply_line, self._buffer = self._buffer.split(b"\n", 1)
        try:
            reply = json.loads(reply_line)
        except ValueError:
            raise EmulatorError(f"the emulator answered {op!r} with no JSON: {reply_line[:200]!r}")
        if not reply.get("ok"):
            raise EmulatorError(f"{op}: {reply.get('error', 'refused')}")
        return reply

    # Touches at panel coordinates: a whole press and release, or its parts.
    def touch(self, x, y):
        self.request("touch", x=x, y=y)

    def touch_down(self, x, y):
        self.request("down", x=x, y=y)

    def touch_move(self, x, y):
        self.request("move", x=x, y=y)

    def touch_up(self):
        self.request("up")

    def joystick(self, key):
        """key: "up", "down", "left", "right" or "press"."""
        self.request("joystick", key=key)

    def screenshot(self, png):
        """Writes the emulator's screen to `png`; returns once the file is whole, with
        its (width, height)."""
        reply = self.request("screenshot", png=os.fspath(png))
        return reply.get("width"), reply.get("height")

    def screen(self):
        """The emulator's screen now, as an Image."""
        reply = self.request("screen")
        return Image(reply["width"], reply["height"], base64.b64decode(reply["rgb"]))

    def fault(self, name, value=None, on=True):
        fields = {"name": name, "on": bool(on)}
        if value is not None:
            fields["value"] = value
        self.request("fault", **fields)

    def insert_card(self, inserted=True):
        self.request("card", inserted=bool(inserted))

    def remove_card(self):
        self.insert_card(False)

    def write_protect(self, on=True):
        self.request("write_protect", on=bool(on))

    def flash_page(self, page, data):
        self.request("flash_page", page=page, hex=bytes(data).hex())

    def card_register(self, data):
        self.request("card_register", hex=bytes(data).hex())

    def counters(self):
        """{"commands", "bytes_in", "bytes_out", "last_command"}."""
        reply = self.request("counters")
        reply.pop("ok", None)
        return reply

    def quit(self):
        self.request("quit")
