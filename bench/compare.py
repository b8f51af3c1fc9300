#!/usr/bin/python3
"""Compares two builds on the benchmark's figures, alternating them round by round.

  bench/compare.py suites A/bench/hrg_bench B/bench/hrg_bench [--rounds 16] [--core 5]
      the paired admitted-care suites (ratio to the JSON floor; lower is faster)
  bench/compare.py group A/hrg B/hrg --data DIR [--rounds 40] [--threads 8]
      hrg group's episodes per second on the benchmark's batch (higher is faster);
      DIR is written by `HRG_BENCH_WRITE_DATA=DIR build-bench/bench/hrg_bench`

The rounds run A B, B A, A B, ...; each prints B/A, and the summary gives the
median of the rounds' B/A with its range. On a shared machine single rounds
spread by several per cent: judge a change by the median of many.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys

SUITE_FIGURES = {
    "single": r"APC_single / JSON floor\s+([\d.]+)x",
    "multi": r"APC_multi per episode / JSON floor\s+([\d.]+)x",
}
GROUP_RATE = r"time: [\d.]+ s, [\d.]+ cases/s, ([\d.]+) episodes/s"


def run(command, env=None):
    result = subprocess.run(command, env=env, capture_output=True, text=True, check=False)
    return result.stdout + result.stderr


def suites(binary, core):
    env = dict(os.environ, HRG_BENCH_ONLY_SUITES="1")
    out = run(["taskset", "-c", str(core), binary, "--benchmark_filter=Paired/APC"], env)
    return {name: float(re.search(pattern, out).group(1)) for name, pattern in SUITE_FIGURES.items()}


def group(binary, data, threads):
    data = os.path.join(data, "")
    out = run([binary, "group", "--refdata", data, "--threads", str(threads), "-o", os.devnull,
               data + "batch.jsonl"])
    return {"episodes/s": float(re.search(GROUP_RATE, out).group(1))}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("what", choices=["suites", "group"])
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("--rounds", type=int)
    parser.add_argument("--core", type=int, default=5)
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--data")
    args = parser.parse_args()
    if args.what == "group" and not args.data:
        parser.error("group needs --data")
    rounds = args.rounds or (16 if args.what == "suites" else 40)
    measure = (lambda binary: suites(binary, args.core)) if args.what == "suites" else (
        lambda binary: group(binary, args.data, args.threads))

    figures = {"a": [], "b": []}
    for number in range(rounds):
        for side in ("a", "b") if number % 2 == 0 else ("b", "a"):
            figures[side].append(measure(getattr(args, side)))
        ratios = "  ".join(f"{name} {figures['b'][-1][name] / figures['a'][-1][name]:.3f}"
                           for name in figures["a"][-1])
        print(f"round {number + 1}: B/A {ratios}", flush=True)
    for name in figures["a"][0]:
        a = [round_[name] for round_ in figures["a"]]
        b = [round_[name] for round_ in figures["b"]]
        ratios = [y / x for x, y in zip(a, b)]
        print(f"{name}: A {statistics.median(a):.4g} [{min(a):.4g}-{max(a):.4g}]  "
              f"B {statistics.median(b):.4g} [{min(b):.4g}-{max(b):.4g}]  "
              f"B/A median {statistics.median(ratios):.4f} [{min(ratios):.3f}-{max(ratios):.3f}]")
    return 0


if __name__ == "__main__":
    sys.exit(main())
