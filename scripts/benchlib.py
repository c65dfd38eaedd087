"""The rules every benchmark group in scripts/bench.d follows, in one place.

A group prints one `name: value` line per figure. scripts/bench folds what
the groups print (`python3 scripts/benchlib.py fold`):

- A name printed more than once is a figure taken in several fresh processes
  (or fresh browser pages): it is printed once, as the median of its values,
  followed by its spread, `<stem>_spread_pct`: (max - min) / median, in
  percent, where the stem is the name without its unit (`_ms`, `_us`, `_ns`,
  `_mb_s`). Every "cold" or "first" figure, and every figure a process or page
  can take only once, is taken in FRESH_RUNS of them.
- A figure whose name gives a plan size (`_10k`, `_100k`) was taken on a plan
  of exactly that many tasks; groups check it with `check_tasks`.

A smoke run (`scripts/bench --smoke`, part of `make test`) sets
VENDRIX_BENCH_SMOKE=1: every group runs once with the fewest repetitions, so
each is built and run on every change; its figures are not judged.

The helpers below run core_bench (Google Benchmark) for the groups written in
Python.
"""

from __future__ import annotations

import json
import os
import re
import statistics
import subprocess
import sys
from dataclasses import dataclass, field

SMOKE = os.environ.get("VENDRIX_BENCH_SMOKE", "") not in ("", "0")

# Fresh processes (or pages) behind each cold or first figure.
FRESH_RUNS = 1 if SMOKE else 5

_LINE = re.compile(r"^([a-z0-9_]+): (-?[0-9]+(?:\.[0-9]+)?)$")
_UNIT = re.compile(r"_(ms|us|ns|mb_s)$")
_SIZE = re.compile(r"(?:^|_)(\d+)k(?:_|$)")


def repetitions(wanted: int) -> int:
    """Repetitions of a warm benchmark: one in a smoke run."""
    return 1 if SMOKE else wanted


# ----------------------------------------------------------------- figures


def spread_name(name: str) -> str:
    return _UNIT.sub("", name) + "_spread_pct"


def decimals_of(text: str) -> int:
    return len(text.split(".", 1)[1]) if "." in text else 0


def fold(lines: list[str]) -> tuple[list[str], list[str]]:
    """Folds repeated figures into their median (and spread); answers the
    folded lines and the lines that are not figures."""
    values: dict[str, list[float]] = {}
    digits: dict[str, int] = {}
    order: list[str] = []
    strays: list[str] = []
    for line in lines:
        match = _LINE.match(line.strip())
        if not match:
            if line.strip():
                strays.append(line)
            continue
        name, text = match.groups()
        if name not in values:
            values[name] = []
            order.append(name)
        values[name].append(float(text))
        digits[name] = max(digits.get(name, 0), decimals_of(text))
    out = []
    for name in order:
        taken = values[name]
        middle = statistics.median(taken)
        out.append(f"{name}: {middle:.{digits[name]}f}")
        if len(taken) > 1:
            spread = (max(taken) - min(taken)) / middle * 100 if middle else 0.0
            out.append(f"{spread_name(name)}: {spread:.0f}")
    return out, strays


def check_tasks(name: str, tasks: float | None) -> None:
    """Fails the group when a figure named for a plan size ran on another."""
    match = _SIZE.search(name)
    if not match:
        return
    expected = int(match.group(1)) * 1000
    if tasks is None or int(tasks) != expected:
        raise SystemExit(f"bench: {name} ran on {tasks} tasks, not {expected}")


# ------------------------------------------------------- Google Benchmark


@dataclass
class Run:
    """One benchmark's result: its time per iteration and its counters."""

    name: str
    ms: float
    counters: dict[str, float] = field(default_factory=dict)

    def __getitem__(self, counter: str) -> float:
        return self.counters[counter]


_SCALE = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
_NOT_COUNTERS = {
    "name",
    "run_name",
    "run_type",
    "family_index",
    "per_family_instance_index",
    "repetitions",
    "repetition_index",
    "threads",
    "iterations",
    "real_time",
    "cpu_time",
    "time_unit",
    "aggregate_name",
    "aggregate_unit",
    "label",
    "error_occurred",
    "error_message",
}


class GoogleBench:
    """A Google Benchmark program, run with a filter; results by run name."""

    def __init__(self, path: str):
        if not os.access(path, os.X_OK):
            raise SystemExit(f"bench: {path} is not built")
        self.path = path

    def run(self, pattern: str, repeat: int = 1) -> dict[str, Run]:
        """Runs the benchmarks matching `pattern` in one process; with
        `repeat` > 1 each figure is the median of that many repetitions."""
        args = [self.path, f"--benchmark_filter={pattern}", "--benchmark_format=json"]
        repeat = repetitions(repeat)
        if SMOKE:
            args.append("--benchmark_min_time=0.001")
        if repeat > 1:
            args += [f"--benchmark_repetitions={repeat}", "--benchmark_report_aggregates_only=true"]
        done = subprocess.run(args, check=True, stdout=subprocess.PIPE, text=True)
        runs: dict[str, Run] = {}
        for b in json.loads(done.stdout)["benchmarks"]:
            if b.get("error_occurred"):
                raise SystemExit(f"bench: {b['name']}: {b.get('error_message')}")
            if b.get("aggregate_name", "median") != "median":
                continue
            name = b.get("run_name", b["name"])
            counters = {k: v for k, v in b.items() if k not in _NOT_COUNTERS and isinstance(v, (int, float))}
            runs[name] = Run(name, b["real_time"] * _SCALE[b["time_unit"]], counters)
        if not runs:
            raise SystemExit(f"bench: nothing in {self.path} matches {pattern}")
        return runs

    def fresh(self, pattern: str) -> list[dict[str, Run]]:
        """Runs the benchmarks matching `pattern` in FRESH_RUNS processes of
        their own, one after another: one result set per process."""
        return [self.run(pattern) for _ in range(FRESH_RUNS)]


def find(runs: dict[str, Run], prefix: str) -> Run:
    """The run whose name starts with `prefix` (Google Benchmark appends
    /iterations:N and the like)."""
    for name, run in runs.items():
        if name == prefix or name.startswith(prefix + "/"):
            return run
    raise SystemExit(f"bench: no result for {prefix}")


def figure(name: str, value: float, digits: int = 2, run: Run | None = None) -> None:
    """Prints one figure, checking the plan size its name gives against the
    run's task count when it has one."""
    if run is not None and _SIZE.search(name):
        check_tasks(name, run.counters.get("tasks"))
    print(f"{name}: {value:.{digits}f}", flush=True)


# --------------------------------------------------------- generated files

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLAN_FILES = {"plan-10k.xml": 10000, "plan-100k.xml": 100000}


def generated_plans(build: str | None = None) -> str:
    """The folder of generated Project XML plans shared by the page groups
    (plan-10k.xml and plan-100k.xml, of exactly 10,000 and 100,000 tasks),
    in the build folder, never in the repository. They are made again when
    the generator, the probe or the core library is newer than they are."""
    build = os.path.join(ROOT, build or os.environ.get("BUILD", "build"))
    folder = os.path.join(build, "bench-xml")
    os.makedirs(folder, exist_ok=True)
    sources = [
        os.path.join(ROOT, "core", "tests", "support", "plan_generator.h"),
        os.path.join(ROOT, "scripts", "probe.cpp"),
        os.path.join(build, "core", "libvendrix_core.a"),
    ]
    newest = max(os.path.getmtime(p) for p in sources if os.path.exists(p))
    for name, tasks in PLAN_FILES.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path) or os.path.getsize(path) == 0 or os.path.getmtime(path) < newest:
            # Written beside it and moved in whole: a benchmark of another
            # group may be reading the old file at this moment.
            env = dict(os.environ, BUILD=build)
            partial = f"{path}.{os.getpid()}.part"
            probe = [os.path.join(ROOT, "scripts", "probe"), "--generate", str(tasks), partial]
            try:
                subprocess.run(probe, check=True, env=env, stdout=sys.stderr)
                os.replace(partial, path)
            finally:
                if os.path.exists(partial):
                    os.remove(partial)
    return folder


def core_gen() -> str | None:
    """The folder of the core's WebAssembly module the page benchmarks load:
    web/gen (None), unless WASM_BUILD names a build folder that keeps its own
    module (configured with -DVENDRIX_WASM_OUTPUT_DIR=FOLDER/gen)."""
    wasm_build = os.environ.get("WASM_BUILD")
    if not wasm_build:
        return None
    gen = os.path.join(ROOT, wasm_build, "gen")
    return gen if os.path.exists(os.path.join(gen, "schedule-core.wasm")) else None


# ------------------------------------------------------------------ main


def main(argv: list[str]) -> int:
    if argv[1:] == ["plans"]:
        print(generated_plans())
        return 0
    if argv[1:] == ["fresh-runs"]:
        print(FRESH_RUNS)
        return 0
    if argv[1:] == ["core-gen"]:
        print(core_gen() or "")
        return 0
    if argv[1:] == ["fold"]:
        folded, strays = fold(sys.stdin.read().splitlines())
        for line in strays:
            print(f"bench: not a figure: {line}", file=sys.stderr)
        print("\n".join(folded))
        return 1 if strays or not folded else 0
    print("usage: benchlib.py fold        (folds the figures on standard input)\n"
          "       benchlib.py plans       (makes the generated plans; prints their folder)\n"
          "       benchlib.py fresh-runs  (prints how many fresh processes a cold figure takes)\n"
          "       benchlib.py core-gen    (prints the core module's folder for the page, if not web/gen)", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
