"""The Python package's figures, each next to what it is compared with:

- Grouper.group_json per request, next to CS_Process called from C (one
  thread), for the examples of every mode and for generated admitted-care
  spells;
- group_many on 1, 2, 4 and 8 threads, as a share of N times one thread
  (bound: at least 0.7);
- group_frame on 1,000,000 generated admitted-care episodes, rows/s, next
  to `hrg group --format csv --threads 1` on the same file, both on one core
  (bound: within 3 times the tool's time).

    /usr/bin/python3 bench/python/python_bench.py --build build-bench

`make bench` runs it after the C++ suites (`make bench-python` alone).
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(SOURCE_DIR / "python"), str(SOURCE_DIR / "python" / "tests")]

import generated  # noqa: E402  (the tests' generator of admitted-care episodes)

THREADS = (1, 2, 4, 8)
MANY_BOUND = 0.7
FRAME_BOUND = 3.0


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("--build", default="build-bench", help="the build directory")
    arguments.add_argument("--episodes", type=int, default=1_000_000,
                           help="episodes for group_frame (default 1,000,000)")
    arguments.add_argument("--rounds", type=int, default=5, help="rounds per timing")
    options = arguments.parse_args()
    build = Path(options.build).resolve()
    os.environ["HRG_LIBRARY"] = str(build / "libhrg.so")
    import hrg
    grouper = hrg.Grouper(build / "data" / "sample")
    with tempfile.TemporaryDirectory(prefix="hrg-python-bench-") as scratch:
        scratch = Path(scratch)
        examples = [line for path in sorted((SOURCE_DIR / "examples").glob("*.jsonl"))
                    for line in path.read_text().splitlines() if line.strip()]
        examples *= 20_000 // len(examples)  # rounds long enough to time
        spells = _spell_requests(grouper, 20_000)
        print("python: Grouper.group_json per request next to CS_Process from C, one thread "
              "(C with its heap kept; in brackets a fresh C process that gives it back)")
        for name, lines in (("examples of every mode", examples), ("admitted-care spells", spells)):
            python = _per_request(grouper, lines, options.rounds)
            kept = _c_per_request(build, scratch, lines, options.rounds, "keep-heap")
            fresh = _c_per_request(build, scratch, lines, options.rounds)
            print(f"  {name:26} {python / 1000:8.2f} us  C {kept / 1000:8.2f} us "
                  f"({fresh / 1000:.2f} us)  ratio {python / kept:5.2f}x")
        print(f"python: group_many, share of N x one thread (bound {MANY_BOUND})")
        long_spells = _spell_requests(grouper, 20_000, episodes_per_spell=20)
        for name, requests in (("texts", spells), ("dicts", [json.loads(s) for s in spells]),
                               ("texts, 20-episode spells", long_spells)):
            _scaling(grouper, name, requests)
        print(f"python: group_frame on {options.episodes:,} admitted-care episodes, one core "
              f"(bound {FRAME_BOUND}x the tool's time)")
        _frame(grouper, build, scratch, options.episodes)


def _spell_requests(grouper, episodes, episodes_per_spell=None):
    """Requests of generated spells, as group_frame makes them; with
    `episodes_per_spell`, the episodes are cut into spells of that many."""
    import pandas as pd
    from hrg import csvformat
    rows = generated.apc_rows(episodes, seed=3)
    frame = pd.DataFrame(rows, columns=generated.COLUMNS)
    if episodes_per_spell:
        frame["SpellId"] = [f"L{n // episodes_per_spell}" for n in range(len(frame))]
    fields = csvformat.mode_fields(grouper.schema(), "APC")
    layout = csvformat.InputLayout(list(frame.columns), "APC", fields)
    cells = list(frame.itertuples(index=False, name=None))
    return [json.dumps(csvformat.request(
        "APC", spell_id, [layout.episode(cells[p], k) for k, p in enumerate(positions, 1)]))
        for spell_id, positions, _ in layout.spells(cells)]


def _per_request(grouper, lines, rounds):
    best = None
    for _ in range(rounds + 1):
        start = time.perf_counter()
        for line in lines:
            grouper.group_json(line)
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    return best * 1e9 / len(lines)


def _c_per_request(build, scratch, lines, rounds, *heap):
    requests = scratch / "requests.jsonl"
    requests.write_text("\n".join(lines) + "\n")
    done = subprocess.run([build / "bench" / "python" / "hrg_process_loop",
                           f"{build / 'data' / 'sample'}/", requests, str(rounds), *heap],
                          capture_output=True, text=True, check=True)
    return float(done.stdout)


def _scaling(grouper, name, requests):
    rates = {}
    for threads in THREADS:
        best = None
        for _ in range(3):
            start = time.perf_counter()
            for _ in grouper.group_many(requests, threads=threads):
                pass
            seconds = time.perf_counter() - start
            best = seconds if best is None else min(best, seconds)
        rates[threads] = len(requests) / best
    line = "  ".join(f"{n} threads {rates[n] / (n * rates[1]):4.2f}" for n in THREADS)
    held = all(rates[n] >= MANY_BOUND * n * rates[1] for n in THREADS)
    print(f"  {name:26} {rates[1]:9,.0f} requests/s on one thread;  {line}  "
          f"{'held' if held else 'NOT HELD'}")


def _frame(grouper, build, scratch, episodes):
    import pandas as pd
    from hrg.pandas import group_frame
    path = scratch / "episodes.csv"
    generated.write_csv(path, generated.apc_rows(episodes, seed=5))
    core = min(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {core})  # this process and the tool it starts
    start = time.perf_counter()
    subprocess.run([build / "hrg", "group", path, "--mode", "APC", "--format", "csv", "-q",
                    "--threads", "1", "-o", scratch / "tool.csv"], check=True)
    tool = time.perf_counter() - start
    start = time.perf_counter()
    frame = pd.read_csv(path, dtype=str, keep_default_na=False)
    reading = time.perf_counter() - start
    start = time.perf_counter()
    group_frame(frame, "APC", grouper=grouper)
    python = time.perf_counter() - start
    ratio = python / tool
    print(f"  group_frame {episodes / python:10,.0f} rows/s ({python:.1f} s; read_csv before "
          f"it {reading:.1f} s)  hrg group {episodes / tool:10,.0f} rows/s ({tool:.1f} s)  "
          f"ratio {ratio:4.2f}x  {'held' if ratio <= FRAME_BOUND else 'NOT HELD'}")


if __name__ == "__main__":
    main()
