#!/usr/bin/env python3
"""Reads a CTest JUnit report and sorts its failed tests: the known wine
start-up death (the test process ended at once, under a second, having written
nothing) may be run once more; any other failure may not.

Prints a CTest -R expression naming the start-up deaths and exits 0 when every
failure is one; exits 1, naming the other failures, otherwise."""

import re
import sys
import xml.etree.ElementTree as ET

DUREE_MAX = 1.0  # seconds


def main():
    morts, autres = [], []
    for cas in ET.parse(sys.argv[1]).getroot().iter("testcase"):
        if cas.get("status") != "fail":
            continue
        sortie = (cas.findtext("system-out") or "").strip()
        duree = float(cas.get("time") or 0)
        (morts if not sortie and duree < DUREE_MAX else autres).append(cas.get("name"))
    if autres:
        print("failures other than a wine start-up death: " + ", ".join(autres), file=sys.stderr)
        return 1
    if not morts:
        print("the test run failed without a failed test", file=sys.stderr)
        return 1
    print("^(" + "|".join(re.escape(n) for n in morts) + ")$")
    return 0


if __name__ == "__main__":
    sys.exit(main())
