"""Waits on the line, against a module that has stopped answering: failed commands,
strict links, other threads running meanwhile, and Ctrl-C."""

import os
import signal
import threading

import pytest

import q7trellon
from q7trellon import cmd


@pytest.fixture(scope="module")
def link():
    # Answers the opening's commands, then nothing more.
    with q7trellon.Emulator(args=["--drop-after", "3"]) as emu:
        with q7trellon.open(emu.port, speed=115200) as lk:
            yield lk


def test_a_command_without_its_answer_fails(link):
    t = link.send(cmd.get_touch(mode=0), timeout_ms=50)
    assert t.outcome == "No response" and t.failed
    link.strict = True
    try:
        with pytest.raises(q7trellon.CommandFailed) as failed:
            link.send(cmd.get_touch(mode=0), timeout_ms=50)
    finally:
        link.strict = False
    assert failed.value.transaction.outcome == "No response"


def test_the_interpreter_runs_while_a_link_waits(link):
    ticks = []
    stop = threading.Event()

    def tick():
        while not stop.is_set():
            ticks.append(1)
            stop.wait(0.005)

    ticker = threading.Thread(target=tick)
    ticker.start()
    try:
        # The other thread ticks on while this one waits.
        link.send(cmd.get_touch(mode=0), timeout_ms=300)
        during = len(ticks)
    finally:
        stop.set()
        ticker.join()
    assert during > 5


def test_ctrl_c_stops_the_wait_and_the_link_goes_on(link):
    timer = threading.Timer(0.2, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            link.send(cmd.get_touch(mode=0), timeout_ms=60000)
    finally:
        timer.cancel()
    # The link goes on: the next command is sent and waited for again.
    t = link.send_hex("45", timeout_ms=20)
    assert t.outcome == "No response" and t.log_line.endswith("[45] <No response>")


def test_ctrl_c_stops_a_script_before_its_next_command(link):
    script = q7trellon.assemble("0x07 ms=60000\nE\n0x0C\n")
    timer = threading.Timer(0.2, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    link.clear_log()
    try:
        with pytest.raises(KeyboardInterrupt):
            link.run_script(script)
    finally:
        timer.cancel()
    assert link.log[0].startswith("Delay") and len(link.log) == 1, link.log
