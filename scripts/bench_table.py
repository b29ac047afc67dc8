#!/usr/bin/env python3
"""Prints the benchmark table: each event beside its floor.

    bench_table.py TIMES.json CALLGRIND_DUMP...   the full table (times, allocations, instructions)
    bench_table.py CALLGRIND_DUMP...              instruction counts only

TIMES.json is holvane-bench's --benchmark_out with every repetition; its time per event is the
fastest repetition, which is the least disturbed by other work on the machine. Each callgrind dump
of `holvane-bench --instructions N` holds N events of one scenario.
"""
import json
import re
import sys
from collections import defaultdict

EVENTS = {
    "view-switch": "view switch",
    "weapon-state": "weapon-state change",
    "save-load-no-file": "save/load, no settings file",
    "save-load-file": "save/load, settings file",
    "log-call": "Log call",
}
OUTCOMES = {
    "patched": "patched",
    "already-equal": "already equal",
    "early-exit": "early exit",
    "one-error-line": "one error line",
}
LOGGING = {"logging-off": "off", "logging-on": "on"}
LINE_WRITE = "line-write/fwrite-fflush/bare"
FAULTS = set()  # scenarios that did not run as they should


def read_times(path):
    """name -> (fastest ns per event, counters of the first repetition)"""
    with open(path) as file:
        runs = json.load(file)["benchmarks"]
    times = defaultdict(list)
    counters = {}
    for run in runs:
        if run.get("error_occurred"):
            FAULTS.add(f"{run['run_name']}: {run.get('error_message', 'failed')}")
            continue
        if run.get("run_type", "iteration") != "iteration":
            continue
        name = run["run_name"].removesuffix("/real_time")
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[run["time_unit"]]
        times[name].append(run["real_time"] * scale)
        counters.setdefault(name, run)
    return {name: (min(values), counters[name]) for name, values in times.items()}


def read_instructions(paths):
    """name -> instructions per event"""
    counts = {}
    for path in paths:
        name = events = total = None
        with open(path, errors="replace") as file:
            for line in file:
                if line.startswith("desc: Trigger: Client Request: "):
                    name = line.split(": ", 3)[3].strip()
                elif line.startswith("cmd:"):
                    match = re.search(r"--instructions\s+(\d+)", line)
                    events = int(match.group(1)) if match else 200
                elif line.startswith("summary:") or line.startswith("totals:"):
                    total = int(line.split()[1])
        if name and total is not None:
            counts[name] = total / events
    return counts


def floor_of(name):
    event, outcome, _ = name.split("/")
    return f"{event}/{outcome}/floor"


def number(value, digits=0):
    if value is None:
        return "-"
    if digits == 0:
        return f"{value:,.0f}"
    return f"{value:,.{digits}f}"


def print_table(rows, header):
    widths = [max(len(str(row[i])) for row in [header] + rows) for i in range(len(header))]
    right = [False, False, False] + [True] * (len(header) - 3)

    def line(cells):
        return "  ".join(str(c).rjust(w) if r else str(c).ljust(w)
                         for c, w, r in zip(cells, widths, right)).rstrip()

    print(line(header))
    print(line(["-" * w for w in widths]))
    for row in rows:
        print(line(row))


def main(argv):
    times = {}
    if argv and argv[0].endswith(".json"):
        times = read_times(argv[0])
        argv = argv[1:]
    instructions = read_instructions(argv)
    names = [n for n in (times or instructions) if n.split("/")[-1] in LOGGING]
    order = {key: i for i, key in enumerate(list(EVENTS) + list(OUTCOMES) + list(LOGGING))}
    names.sort(key=lambda n: [order.get(part, 99) for part in n.split("/")])

    rows = []
    for name in names:
        event, outcome, logging = name.split("/")
        floor = floor_of(name)
        ns, run = times.get(name, (None, {}))
        floor_ns, floor_run = times.get(floor, (None, {}))
        ratio = f"{ns / floor_ns:.2f}" if ns and floor_ns else "-"
        allocs = run.get("allocs")
        floor_allocs = floor_run.get("allocs")
        instr = instructions.get(name)
        floor_instr = instructions.get(floor)
        instr_ratio = f"{instr / floor_instr:.2f}" if instr and floor_instr else "-"
        rows.append([EVENTS[event], OUTCOMES[outcome], LOGGING[logging],
                     number(ns, 1), number(floor_ns, 1), ratio,
                     f"{number(allocs, 0)} ({number(floor_allocs, 0)})",
                     f"{number(instr)} ({number(floor_instr)})", instr_ratio])
    header = ["event", "outcome", "logging", "ns/event", "floor ns", "ratio",
              "allocs (floor)", "instructions (floor)", "ratio"]
    if not times:
        header, rows = header[:3] + header[7:], [row[:3] + row[7:] for row in rows]
    print_table(rows, header)

    # What a Log call and a settings file cost, from the rows above.
    def get(table, name, index=None):
        value = table.get(name)
        return value[index] if index is not None and value else value

    print()
    on_ns, off_ns = get(times, "log-call/one-error-line/logging-on", 0), \
        get(times, "log-call/one-error-line/logging-off", 0)
    write_ns = get(times, LINE_WRITE, 0)
    on_i, off_i = instructions.get("log-call/one-error-line/logging-on"), \
        instructions.get("log-call/one-error-line/logging-off")
    write_i = instructions.get(LINE_WRITE)
    if on_i and off_i:
        text = f"One Log call, logging on: {number(on_i - off_i)} instructions"
        if on_ns and off_ns:
            text += f", {number(on_ns - off_ns)} ns"
        text += " over logging off (where it is one byte comparison)."
        print(text)
    if write_ns and on_ns and off_ns:
        print(f"  Its line written to the file and standard output and the file flushed, alone: "
              f"{number(write_ns)} ns ({100 * write_ns / (on_ns - off_ns):.0f}% of the call; "
              f"{number(write_i)} instructions, the rest is in the kernel).")
    with_file = get(times, "save-load-file/already-equal/floor", 0)
    without_file = get(times, "save-load-no-file/already-equal/floor", 0)
    if with_file and without_file:
        print(f"Reading the settings file, in the floor of a save/load: "
              f"{number(with_file - without_file)} ns per event.")
    run = get(times, "save-load-file/already-equal/logging-off", 1)
    if run:
        print(f"  The plugin tests for the file {number(run.get('tests'))} times and opens it "
              f"{number(run.get('opens'))} times per save/load (1 + 4 tests, 4 reads: "
              f"each key is read afresh).")
    for fault in sorted(FAULTS):
        print(f"FAILED {fault}", file=sys.stderr)
    return 1 if FAULTS else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
