#!/usr/bin/env python3
"""Sums a build folder's .ninja_log step durations by kind of step.

Usage: scripts/build-times.py BUILD_DIR [--top N]
Build with CCACHE_DISABLE=1 into an empty folder first: cached steps measure the cache, not the
compiler. Each step counts its wall seconds; on an unloaded machine with J cores the build takes
about the total / J (under load the figures grow with the load).
"""
import argparse
import collections
import os
import re


def kind(out):
    name = os.path.basename(out)
    in_tests = out.startswith("tests/")
    if out.endswith(".o"):
        if "/qmlcache/" in out:
            return "qmlcache C++"
        if name == "mocs_compilation.cpp.o":
            return "moc C++" + (" (tests)" if in_tests else "")
        if "/.rcc/" in out:
            return "rcc C++"
        if "qmltyperegistrations" in name or "_autogen/" in out or "/.qt/" in out:
            return "QML registration C++"
        return "test sources" if in_tests else "sources"
    if name == "timestamp" and "_autogen" in out:
        return "automoc" + (" (tests)" if in_tests else "")
    if out.endswith(".cpp") and "/qmlcache/" in out:
        return "qmlcachegen"
    if name.endswith(".a") or name.endswith(".so"):
        return "static libs"
    if name.endswith((".qml", ".js", ".svg", ".png", "qmldir")):
        return "qml copies"
    if name.endswith((".qmltypes", "_qmltyperegistrations.cpp")) or "qmltypes" in name:
        return "qmltyperegistrar"
    if "." not in name:
        return "links (executables)"
    return "other"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--top", type=int, default=0, help="also list the N slowest steps")
    args = ap.parse_args()
    steps = {}
    with open(os.path.join(args.build, ".ninja_log")) as f:
        for line in f:
            if line.startswith("#"):
                continue
            start, end, _, out, h = line.rstrip("\n").split("\t")
            if out.startswith("/"):
                continue  # the same edge again under its absolute name
            # One edge writes one line per output; the last run of an output wins.
            steps[out] = (int(start), int(end), h)
    edges = {}
    for out, (start, end, h) in steps.items():
        edges.setdefault((start, end, h), out)
    totals = collections.Counter()
    counts = collections.Counter()
    for (start, end, _), out in edges.items():
        k = kind(out)
        totals[k] += (end - start) / 1000.0
        counts[k] += 1
    print(f"{'kind':28} {'steps':>6} {'step-s':>9}")
    for k, s in totals.most_common():
        print(f"{k:28} {counts[k]:6d} {s:9.0f}")
    print(f"{'total':28} {sum(counts.values()):6d} {sum(totals.values()):9.0f}")
    if args.top:
        slow = sorted(edges.items(), key=lambda e: e[0][0] - e[0][1])[: args.top]
        for (start, end, _), out in slow:
            print(f"{(end - start) / 1000.0:8.1f}  {out}")


if __name__ == "__main__":
    main()
