#!/usr/bin/env python3
"""Records the golden replays anew, after a change that alters gameplay on purpose:
    python3 tests/replays/record.py build/brawler
Each hero fights the first mission to the same scripted input; the files land beside this script."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from replay_scripts import battle  # noqa: E402

ROUNDS = 5  # about 1200 frames


def main(brawler):
    for hero in (1, 2, 3):
        path = os.path.join(HERE, f"hero{hero}.replay")
        p = subprocess.run([brawler, "--headless", "--script", "-", "--battle", f"1:1:{hero}", "--record", path],
                           input=battle(ROUNDS), capture_output=True, text=True, timeout=300)
        if p.returncode != 0:
            sys.exit(f"hero {hero}: exit {p.returncode}: {p.stderr}")
        print(p.stdout.strip().splitlines()[-1])


if __name__ == "__main__":
    main(sys.argv[1])
