#!/usr/bin/env python3
"""Helpers for the end-to-end scripts: run brawler headless and look into its dumps."""
import json
import subprocess
import sys


def run(brawler, script, *flags, expect_rc=0):
    p = subprocess.run([brawler, "--headless", "--script", "-", *flags], input=script,
                       capture_output=True, text=True, timeout=120)
    if p.returncode != expect_rc:
        sys.exit(f"exit {p.returncode} (wanted {expect_rc})\nstdout:\n{p.stdout}\nstderr:\n{p.stderr}")
    return [json.loads(line) for line in p.stdout.splitlines() if line.strip()], p.stderr


def walk(node):
    yield node
    for c in node.get("children", []):
        yield from walk(c)


def find(tree, **want):
    return [n for n in walk(tree) if all(n.get(k) == v for k, v in want.items())]


def check(cond, what):
    if not cond:
        sys.exit("FAILED: " + what)
