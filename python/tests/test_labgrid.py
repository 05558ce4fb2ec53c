"""The labgrid driver, through labgrid's own environment loading: the emulator's
pseudo-terminal (RawSerialPort), ser2net in front of it (NetworkSerialPort, RFC 2217) and
the emulator's --listen (NetworkSerialPort, raw)."""

import os
import socket
import subprocess
import time

import pytest

pytest.importorskip("labgrid")
from labgrid import Environment  # noqa: E402

import q7trellon  # noqa: E402
from conftest import SOURCE, needs_ser2net, reserved_loopback_port, run_pytest  # noqa: E402


def environment_file(tmp_path, resource):
    config = tmp_path / "env.yaml"
    lines = ["targets:", "  main:", "    resources:"]
    lines += ["      " + line for line in resource]
    lines += ["    drivers:", "      Q7TrellonDriver:", "        strict: true",
              "imports:", "  - q7trellon.labgrid_driver", ""]
    config.write_text("\n".join(lines))
    return config


def environment(tmp_path, resource):
    return Environment(str(environment_file(tmp_path, resource)))


def drive(env):
    target = env.get_target("main")
    driver = target.get_driver("Q7TrellonDriver")
    try:
        assert driver.link.info.connected
        assert driver.send_hex("45").outcome == "Ack"
        assert driver.link.send(q7trellon.cmd.circle()).outcome == "Ack"
    finally:
        target.deactivate(driver)


def test_the_example_environment_loads():
    env = Environment(os.path.join(SOURCE, "python", "examples", "lab-env.yaml"))
    target = env.get_target("main")
    assert target.get_resource("RawSerialPort").port == "/dev/ttyUSB0"


def test_a_raw_serial_port(tmp_path):
    with q7trellon.Emulator() as emu:
        drive(environment(tmp_path, ["RawSerialPort:", f"  port: {emu.port}", "  speed: 115200"]))


def wait_for_port(port, process, deadline=10.0):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if process is not None and process.poll() is not None:
            return False
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return True
        except OSError:
            time.sleep(0.05)
    return False


@needs_ser2net
def test_a_network_serial_port_through_ser2net(tmp_path):
    with q7trellon.Emulator() as emu:
        port = reserved_loopback_port()
        config = tmp_path / "ser2net.yaml"
        config.write_text(
            "connection: &module\n"
            f"  accepter: telnet(rfc2217),tcp,127.0.0.1,{port}\n"
            f"  connector: serialdev,{emu.port},115200n81,local\n"
            "  options:\n"
            "    chardelay: false\n")
        ser2net = subprocess.Popen(["ser2net", "-n", "-d", "-c", str(config)],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            assert wait_for_port(port, ser2net), "ser2net did not listen"
            drive(environment(tmp_path, [
                "NetworkSerialPort:", "  host: 127.0.0.1", f"  port: {port}", "  speed: 115200",
                "  protocol: rfc2217"]))
        finally:
            ser2net.terminate()
            ser2net.wait(5)
            ser2net.stderr.close()


def test_a_network_serial_port_on_the_emulators_listen(tmp_path):
    # The emulator listens before it names its terminal, and serves one host at a time.
    with q7trellon.Emulator(listen=True) as emu:
        drive(environment(tmp_path, [
            "NetworkSerialPort:", "  host: 127.0.0.1", f"  port: {emu.tcp_port}",
            "  speed: 115200", "  protocol: raw"]))


def test_labgrids_pytest_plugin_hands_the_driver_to_a_test(tmp_path):
    with q7trellon.Emulator() as emu:
        config = environment_file(tmp_path, ["RawSerialPort:", f"  port: {emu.port}",
                                             "  speed: 115200"])
        (tmp_path / "test_lab.py").write_text(
            "def test_erase(target):\n"
            "    link = target.get_driver('Q7TrellonDriver').link\n"
            "    assert link.send_hex('45').outcome == 'Ack'\n")
        done = run_pytest(["-q", "--lg-env", str(config)], tmp_path)
    assert done.returncode == 0, done.stdout + done.stderr
