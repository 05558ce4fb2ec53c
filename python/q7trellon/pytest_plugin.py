"""pytest plugin of q7trellon (entry point pytest11).

Options:
  --q7-port PORT          the module to test (a device, rfc2217://, tcp://); without it
                          an emulator is started per session (per xdist worker)
  --q7-speed SPEED        the link's speed (9600 by default)
  --q7-emulator MODEL     the emulator's model when no port is given (dv-128-k1)
  --q7-update-goldens     write (or replace) golden screens instead of comparing

Fixtures:
  q7_emulator   the session's emulator (skips the test when --q7-port names a module)
  q7_link       one link for the whole session (with xdist: per worker)
  q7_goldens    golden screens beside the test file (goldens/NAME.png): a missing
                golden fails unless updating
  q7_emulator_options   extra Emulator() arguments; override it in a conftest.py
"""

import os

import pytest


def pytest_addoption(parser):
    group = parser.getgroup("q7trellon", "display modules through q7trellon")
    group.addoption("--q7-port", default=None, help="the module's port (device, rfc2217://, tcp://)")
    group.addoption("--q7-speed", default="9600", help="the link's speed (default 9600)")
    group.addoption("--q7-emulator", default=None, metavar="MODEL",
                    help="the emulator's model when no port is given (default dv-128-k1)")
    group.addoption("--q7-update-goldens", action="store_true", default=False,
                    help="write golden screens instead of comparing with them")


@pytest.fixture(scope="session")
def q7_emulator_options():
    """Extra keyword arguments of the session's Emulator (card, faults, pace, trace ...)."""
    return {}


@pytest.fixture(scope="session")
def q7_emulator(request, q7_emulator_options):
    import q7trellon

    if request.config.getoption("--q7-port") and not request.config.getoption("--q7-emulator"):
        pytest.skip("--q7-port names a module: no emulator")
    model = request.config.getoption("--q7-emulator") or "dv-128-k1"
    with q7trellon.Emulator(model=model, **q7_emulator_options) as emulator:
        yield emulator


@pytest.fixture(scope="session")
def q7_link(request):
    import q7trellon

    port = request.config.getoption("--q7-port")
    if not port:
        port = request.getfixturevalue("q7_emulator").port
    with q7trellon.open(port, speed=request.config.getoption("--q7-speed")) as link:
        yield link


class GoldenScreens:
    """Golden screens of one test file: `check(name)` compares the link's panel (or
    `image`) with goldens/NAME.png beside the test."""

    def __init__(self, folder, update, link_getter):
        self.folder = folder
        self.update = update
        self._link = link_getter

    def path(self, name):
        return os.path.join(self.folder, name if name.endswith(".png") else name + ".png")

    def check(self, name, image=None, tolerance=0, mask=(), max_diff_pixels=0):
        import q7trellon

        if image is None:
            image = self._link().panel()
        q7trellon.expect_screen(image, self.path(name), tolerance=tolerance, mask=mask,
                                max_diff_pixels=max_diff_pixels, update=self.update)


@pytest.fixture
def q7_goldens(request):
    folder = os.path.join(os.path.dirname(str(request.node.fspath)), "goldens")
    return GoldenScreens(folder, request.config.getoption("--q7-update-goldens"),
                         lambda: request.getfixturevalue("q7_link"))
