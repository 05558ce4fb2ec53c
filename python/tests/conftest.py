import fcntl
import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile

import pytest

import q7trellon

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))


def tool_folder():
    return q7trellon.link.tool_folder()


def demo_script():
    return os.path.join(tool_folder(), "Demo", "demo.Q7ScrpObj")


def run_pytest(args, cwd, env_extra=None, timeout=180):
    """pytest in a process of its own, with this package on its path."""
    env = dict(os.environ)
    package_root = os.path.dirname(os.path.dirname(os.path.abspath(q7trellon.__file__)))
    env["PYTHONPATH"] = package_root + os.pathsep + env.get("PYTHONPATH", "")
    env.pop("PYTEST_ADDOPTS", None)
    env.update(env_extra or {})
    return subprocess.run([sys.executable, "-m", "pytest", "-p", "no:cacheprovider", *args],
                          cwd=cwd, env=env, capture_output=True, text=True, timeout=timeout)


@pytest.fixture(scope="module")
def emulator():
    with q7trellon.Emulator(model="dv-128-k1") as emu:
        yield emu


@pytest.fixture(scope="module")
def link(emulator):
    with q7trellon.open(emulator.port, speed=115200) as lk:
        yield lk


@pytest.fixture(scope="module")
def card_emulator(tmp_path_factory):
    folder = tmp_path_factory.mktemp("card")
    with q7trellon.Emulator(model="vireon-240x320", card=folder / "card",
                            trace=folder / "trace.txt") as emu:
        yield emu


@pytest.fixture(scope="module")
def card_link(card_emulator):
    with q7trellon.open(card_emulator.port, speed=115200) as lk:
        yield lk


needs_control = pytest.mark.skipif(
    not q7trellon.emulator_has_control(),
    reason="this q7trellon-emu has no run-time control (--control)")

needs_ser2net = pytest.mark.skipif(shutil.which("ser2net") is None, reason="ser2net is not installed")


_port_locks = None
_held_ports = set()


def _bindable(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        try:
            s.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


def reserved_loopback_port():
    """A loopback port for a server a test starts (ser2net), as the C++ tests reserve
    theirs: outside the range the kernel hands out by itself, so no other socket takes
    it before the server binds it, and locked in the lock file all test processes share
    (the byte at offset N for port N) until this process ends."""
    global _port_locks
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        low, high = (int(v) for v in f.read().split())
    first, end = max(1024, low - 16384), low
    if end - first < 1024:
        first, end = high + 1, 65536
    if _port_locks is None:
        path = os.path.join(tempfile.gettempdir(), "q7e2e-loopback-ports.lock")
        _port_locks = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o666)
    span = end - first
    start = random.randrange(span)
    for i in range(span):
        port = first + (start + i) % span
        if port in _held_ports:
            continue
        try:
            fcntl.lockf(_port_locks, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, port, os.SEEK_SET)
        except OSError:
            continue  # another test process holds it
        if not _bindable(port):
            fcntl.lockf(_port_locks, fcntl.LOCK_UN, 1, port, os.SEEK_SET)
            continue
        _held_ports.add(port)
        return port
    raise RuntimeError("no free loopback port outside the kernel's range")
