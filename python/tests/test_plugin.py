"""The pytest plugin, in pytest runs of their own: the README's example as written, golden
screens, and four xdist workers each with a module of their own."""

import os
import re
import textwrap

import pytest

from conftest import SOURCE, run_pytest


def readme_example():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    found = re.search(r"<!-- pytest example -->\s*```python\n(.*?)```", text, re.S)
    assert found, "the README's pytest example is marked <!-- pytest example -->"
    return found.group(1)


def test_the_readme_example_runs_with_goldens_missing_taken_and_compared(tmp_path):
    (tmp_path / "test_display.py").write_text(readme_example())
    first = run_pytest(["-q", "--q7-emulator", "dv-128-k1"], tmp_path)
    assert first.returncode == 1, first.stdout + first.stderr
    assert "no golden screen" in first.stdout
    taken = run_pytest(["-q", "--q7-emulator", "dv-128-k1", "--q7-update-goldens"], tmp_path)
    assert taken.returncode == 0, taken.stdout + taken.stderr
    assert (tmp_path / "goldens" / "circle.png").exists()
    again = run_pytest(["-q", "--q7-emulator", "dv-128-k1"], tmp_path)
    assert again.returncode == 0, again.stdout + again.stderr


def test_a_screen_mismatch_names_the_diff_image(tmp_path):
    (tmp_path / "test_screen.py").write_text(textwrap.dedent("""\
        from q7trellon import cmd

        def test_screen(q7_link, q7_goldens):
            q7_link.send(cmd.erase())
            q7_link.send(cmd.put_pixel(x=3, y=3, color=0xFFFFFF))
            q7_goldens.check("dot")
        """))
    (tmp_path / "goldens").mkdir()
    import q7trellon

    q7trellon.Image(128, 128, bytes(128 * 128 * 3)).save_png(tmp_path / "goldens" / "dot.png")
    done = run_pytest(["-q", "--q7-emulator", "dv-128-k1"], tmp_path)
    assert done.returncode == 1
    assert os.path.join("goldens", "dot.diff.png") in done.stdout
    assert "1 pixels differ" in done.stdout


WORKER_TEST = """\
import os

from q7trellon import cmd


def test_my_module_sees_my_traffic(q7_link, worker_id):
    for _ in range(3):
        assert q7_link.send(cmd.string("from " + worker_id)).outcome == "Ack"
"""

WORKER_CONFTEST = """\
import os

import pytest


@pytest.fixture(scope="session")
def q7_emulator_options(worker_id):
    return {"trace": os.path.join(os.environ["Q7_TRACE_DIR"], worker_id + ".trace")}
"""


def test_four_xdist_workers_each_see_only_their_own_modules_traffic(tmp_path):
    tests = tmp_path / "tests"
    tests.mkdir()
    traces = tmp_path / "traces"
    traces.mkdir()
    (tests / "conftest.py").write_text(WORKER_CONFTEST)
    # Enough tests that every worker gets some.
    for i in range(8):
        (tests / f"test_worker_{i}.py").write_text(WORKER_TEST)
    done = run_pytest(["-q", "-n", "4", "--q7-emulator", "dv-128-k1"], tests,
                      env_extra={"Q7_TRACE_DIR": str(traces)})
    assert done.returncode == 0, done.stdout + done.stderr
    workers = sorted(p.stem for p in traces.glob("*.trace"))
    assert workers == ["gw0", "gw1", "gw2", "gw3"]
    for worker in workers:
        trace = (traces / f"{worker}.trace").read_text().replace(" ", "").lower()
        for other in workers:
            marker = ("from " + other).encode().hex()
            assert (marker in trace) == (other == worker), (worker, other)
