"""The control client's side of the JSON lines, against a small scripted server: what it
sends, replies that arrive in pieces or together, refusals, and a server that goes away."""

import base64
import json
import os
import socket
import threading

import pytest

import q7trellon


class ScriptedServer:
    """Answers each request line with the next of `replies` (bytes, sent as given)."""

    def __init__(self, path, replies):
        self.requests = []
        self._replies = list(replies)
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(path)
        self._listener.listen(1)
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        conn, _ = self._listener.accept()
        with conn:
            buffer = b""
            while self._replies:
                while b"\n" not in buffer:
                    chunk = conn.recv(4096)
                    if not chunk:
                        return
                    buffer += chunk
                line, buffer = buffer.split(b"\n", 1)
                self.requests.append(json.loads(line))
                reply = self._replies.pop(0)
                if reply is None:
                    return  # hang up without answering
                for piece in reply:
                    conn.sendall(piece)

    def close(self):
        self._thread.join(5)
        self._listener.close()


@pytest.fixture
def server(tmp_path):
    servers = []

    def start(*replies):
        s = ScriptedServer(str(tmp_path / "control.sock"), replies)
        servers.append(s)
        return s, q7trellon.EmulatorControl(tmp_path / "control.sock", timeout=5)

    yield start
    for s in servers:
        s.close()


def test_requests_are_one_json_line_each_and_replies_may_come_in_pieces(server):
    rgb = bytes(range(2 * 1 * 3))
    s, control = server(
        [b'{"ok":', b"true}\n"],
        [('{"ok":true,"width":2,"height":1,"rgb":"%s"}\n' % base64.b64encode(rgb).decode()).encode()],
        [b'{"ok":true,"commands":3,"bytes_in":9,"bytes_out":4,"last_command":"E"}\n'],
    )
    with control:
        control.touch(10, 20)
        image = control.screen()
        counters = control.counters()
    assert s.requests[0] == {"op": "touch", "x": 10, "y": 20}
    assert (image.width, image.height, image.rgb) == (2, 1, rgb)
    assert counters == {"commands": 3, "bytes_in": 9, "bytes_out": 4, "last_command": "E"}


def test_fields_of_the_other_requests(server, tmp_path):
    s, control = server(*([[b'{"ok":true}\n']] * 5))
    with control:
        control.fault("silent", on=True)
        control.fault("delay", value=250, on=False)
        control.remove_card()
        control.flash_page(3, b"\x01\xab")
        control.joystick("press")
    assert s.requests == [
        {"op": "fault", "name": "silent", "on": True},
        {"op": "fault", "name": "delay", "on": False, "value": 250},
        {"op": "card", "inserted": False},
        {"op": "flash_page", "page": 3, "hex": "01ab"},
        {"op": "joystick", "key": "press"},
    ]


@pytest.mark.parametrize("reply, message", [
    pytest.param([b'{"ok":false,"error":"x out of the panel"}\n'], "touch: x out of the panel",
                 id="refused"),
    pytest.param([b"not json\n"], "no JSON", id="not-json"),
    pytest.param(None, "closed its control socket", id="hung-up"),
])
def test_a_failed_request_raises_with_the_reason(server, reply, message):
    _, control = server(reply)
    with control, pytest.raises(q7trellon.EmulatorError, match=message):
        control.touch(999, 0)


def test_no_socket_is_a_clear_error(tmp_path):
    control = q7trellon.EmulatorControl(tmp_path / "missing.sock")
    with pytest.raises(q7trellon.EmulatorError, match="missing.sock"):
        control.counters()
    assert not os.path.exists(tmp_path / "missing.sock")
