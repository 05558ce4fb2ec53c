"""q7trellon-emu started and ended around a block of work."""

import functools
import os
import select
import shutil
import socket
import subprocess
import tempfile
import time
import weakref

from .control import EmulatorControl, EmulatorError


def emulator_program():
    from .link import tool_folder

    beside = os.path.join(tool_folder(), "q7trellon-emu")
    if os.access(beside, os.X_OK):
        return beside
    found = shutil.which("q7trellon-emu")
    if not found:
        raise EmulatorError("q7trellon-emu was found neither beside the package nor on PATH")
    return found


@functools.lru_cache(maxsize=None)
def _help_text(program):
    try:
        done = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return ""
    return done.stdout + done.stderr


def emulator_has_control(program=None):
    """True when this emulator serves run-time control (--control)."""
    return "--control" in _help_text(program or emulator_program())


def _end(process):
    """Ends an emulator that was never stopped (its owner was dropped, or the
    interpreter is exiting), so that none outlives the test run."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def free_loopback_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Emulator:
    """Starts q7trellon-emu on a pseudo-terminal; `port` is the path to open.

    model: one of `q7trellon-emu --help`'s models. card: a folder that keeps the card
    between runs, or False for no card. pace: the terminal as slow as the line. faults:
    {"WHAT": ARG} or ["WHAT=ARG", "silent", ...] (--fault WHAT=ARG and the line faults
    --silent, --nak, --garbage). listen: a TCP port (or True for a free one) to serve the
    module on as well, `tcp_port`. The run-time control (touch, joystick, faults, card,
    screenshot) is there as methods when the emulator offers it (`has_control`)."""

    def __init__(self, model="dv-128-k1", card=None, pace=False, faults=(), listen=None,
                 trace=None, args=(), program=None, start_timeout=10.0):
        self.model = model
        self.card = card
        self.pace = pace
        self.faults = faults
        self.listen = listen
        self.trace = trace
        self.args = list(args)
        self.program = program or emulator_program()
        self.start_timeout = start_timeout
        self.port = None
        self.tcp_port = None
        self.control = None
        self._process = None
        self._folder = None

    @property
    def has_control(self):
        return emulator_has_control(self.program)

    def _command(self):
        command = [self.program, "--model", self.model]
        if self.card is False:
            command.append("--no-card")
        elif self.card:
            command += ["--card", os.fspath(self.card)]
        if self.pace:
            command.append("--pace")
        faults = self.faults.items() if isinstance(self.faults, dict) else self.faults
        for fault in faults:
            if isinstance(fault, tuple):
                name, value = fault
                # {"silent": True} is the line fault --silent.
                fault = name if value is None or value is True else f"{name}={value}"
            if "=" in fault:
                command += ["--fault", fault]
            else:
                command.append("--" + fault)
        if self.listen:
            self.tcp_port = free_loopback_port() if self.listen is True else int(self.listen)
            command += ["--listen", str(self.tcp_port)]
        if self.trace:
            command += ["--trace", os.fspath(self.trace)]
        if self.has_control:
            self._control_path = os.path.join(self._folder, "control.sock")
            command += ["--control", self._control_path]
        return command + self.args

    def start(self):
        if self._process is not None:
            return self
        self._folder = tempfile.mkdtemp(prefix="q7trellon-emu-")
        self._stderr = open(os.path.join(self._folder, "stderr.txt"), "w+b")
        command = self._command()
        self._process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.PIPE, stderr=self._stderr)
        self._finalizer = weakref.finalize(self, _end, self._process)
        # The emulator prints its terminal's path once it serves.
        deadline = time.monotonic() + self.start_timeout
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self._process.stdout], [], [], max(left, 0))
            if not ready:
                break
            chunk = os.read(self._process.stdout.fileno(), 4096)
            if not chunk:
                break
            line += chunk
        if not line.endswith(b"\n"):
            why = self._stop_and_tell()
            raise EmulatorError(f"q7trellon-emu did not start: {why}")
        self.port = line.decode().strip()
        if self.has_control:
            while not os.path.exists(self._control_path):
                if time.monotonic() > deadline or self._process.poll() is not None:
                    why = self._stop_and_tell()
                    raise EmulatorError(f"q7trellon-emu made no control socket: {why}")
                time.sleep(0.01)
            self.control = EmulatorControl(self._control_path)
        return self

    def _stop_and_tell(self):
        self.stop()
        return self.stderr_text().strip() or "no message"

    def stderr_text(self):
        if self._folder is None:
            return ""
        try:
            with open(os.path.join(self._folder, "stderr.txt"), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def stop(self):
        """Ends the emulator (SIGTERM, then SIGKILL after 5 s)."""
        if self.control is not None:
            self.control.close()
            self.control = None
        if self._process is not None:
            self._finalizer.detach()
            _end(self._process)
            self._process.stdout.close()
            self._stderr.close()
            self._process = None
        return self

    def running(self):
        return self._process is not None and self._process.poll() is None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        if self._folder:
            shutil.rmtree(self._folder, ignore_errors=True)
        return False

    def _control(self):
        if self.control is None:
            raise EmulatorError("this emulator has no run-time control (no --control option)")
        return self.control

    def touch(self, x, y):
        self._control().touch(x, y)

    def touch_down(self, x, y):
        self._control().touch_down(x, y)

    def touch_move(self, x, y):
        self._control().touch_move(x, y)

    def touch_up(self):
        self._control().touch_up()

    def joystick(self, key):
        self._control().joystick(key)

    def screenshot(self, png):
        return self._control().screenshot(png)

    def screen(self):
        return self._control().screen()

    def fault(self, name, value=None, on=True):
        self._control().fault(name, value, on)

    def insert_card(self, inserted=True):
        self._control().insert_card(inserted)

    def remove_card(self):
        self._control().remove_card()

    def write_protect(self, on=True):
        self._control().write_protect(on)

    def flash_page(self, page, data):
        self._control().flash_page(page, data)

    def card_register(self, data):
        self._control().card_register(data)

    def counters(self):
        return self._control().counters()

    def quit(self, timeout=5):
        """Asks the emulator to end through its control socket, waits for it and returns
        its exit status."""
        self._control().quit()
        try:
            return self._process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise EmulatorError(f"the emulator did not end within {timeout} s of quit") from None
