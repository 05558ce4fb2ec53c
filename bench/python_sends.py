#!/usr/bin/python3
"""1000 sends from Python against 1000 sends from C++, each on one link to the emulator.

    /usr/bin/python3 bench/python_sends.py [BUILD]      (BUILD: build/ by default)

Python: q7trellon.Link.send_hex("45") ("Erase Screen") 1000 times, after 50 to warm up.
C++: bench_link's BM_EraseTransactionsAgainstEmulator, the same command through the same
engine at the same speed. The goal: Python within 1.5x of C++.
"""

import json
import os
import subprocess
import sys
import time

SENDS = 1000
ROUNDS = 3


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    sys.path.insert(0, os.path.join(build, "python"))
    import q7trellon

    python_us = []
    with q7trellon.Emulator(model="dv-128-k1") as emu:
        with q7trellon.open(emu.port, speed=115200) as link:
            for _ in range(50):
                link.send_hex("45")
            for _ in range(ROUNDS):
                start = time.perf_counter()
                for _ in range(SENDS):
                    link.send_hex("45")
                python_us.append((time.perf_counter() - start) / SENDS * 1e6)
                link.clear_log()

    bench = os.path.join(build, "bin", "bench_link")
    done = subprocess.run(
        [bench, "--benchmark_filter=BM_EraseTransactionsAgainstEmulator",
         "--benchmark_format=json", f"--benchmark_repetitions={ROUNDS}"],
        capture_output=True, text=True, check=True)
    runs = [b for b in json.loads(done.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    cpp_us = [b["real_time"] for b in runs]  # microseconds a transaction

    py, cpp = min(python_us), min(cpp_us)
    print(f"python: {py:8.1f} us a send (best of {ROUNDS} x {SENDS})")
    print(f"c++:    {cpp:8.1f} us a send (best of {ROUNDS} repetitions)")
    print(f"ratio:  {py / cpp:8.2f} (goal: at most 1.5)")


if __name__ == "__main__":
    main()
