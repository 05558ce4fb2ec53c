import os
import shutil
import subprocess
import sys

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
