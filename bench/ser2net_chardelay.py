#!/usr/bin/python3
"""A command's time through ser2net (RFC 2217) with its default settings and with
"chardelay: false", against the emulator on the loopback.

    /usr/bin/python3 bench/ser2net_chardelay.py [BUILD]      (BUILD: build/ by default)
"""

import os
import socket
import subprocess
import sys
import tempfile
import time

SENDS = 300


def per_command_ms(q7trellon, options):
    from q7trellon.emulator import free_loopback_port

    with q7trellon.Emulator() as emu, tempfile.TemporaryDirectory() as folder:
        port = free_loopback_port()
        config = os.path.join(folder, "ser2net.yaml")
        with open(config, "w") as f:
            f.write("connection: &module\n"
                    f"  accepter: telnet(rfc2217),tcp,127.0.0.1,{port}\n"
                    f"  connector: serialdev,{emu.port},115200n81,local\n" + options)
        ser2net = subprocess.Popen(["ser2net", "-n", "-d", "-c", config],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(100):
                try:
                    socket.create_connection(("127.0.0.1", port), 0.2).close()
                    break
                except OSError:
                    time.sleep(0.05)
            with q7trellon.open(f"rfc2217://127.0.0.1:{port}", speed=115200) as link:
                for _ in range(20):
                    link.send_hex("45")
                start = time.perf_counter()
                for _ in range(SENDS):
                    link.send_hex("45")
                return (time.perf_counter() - start) / SENDS * 1000
        finally:
            ser2net.terminate()
            ser2net.wait()


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    sys.path.insert(0, os.path.join(build, "python"))
    import q7trellon

    fast = "  options:\n    chardelay: false\n"
    print(f"ser2net defaults:  {per_command_ms(q7trellon, ''):6.2f} ms a command")
    print(f"chardelay: false:  {per_command_ms(q7trellon, fast):6.2f} ms a command")


if __name__ == "__main__":
    main()
