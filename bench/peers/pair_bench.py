#!/usr/bin/python3
"""Times two commands in turn (A B A B ...) as whole processes and gives each figure's median and the ratio
A/B taken pair by pair, so a ratio holds while a shared machine's speed drifts.

  pair_bench.py [-n RUNS] [--warmup N] [--json FILE] NAME 'COMMAND A' 'COMMAND B'
  pair_bench.py --table FILE

A run's user and system seconds and its peak memory are the kernel's accounting of the finished child
(wait4); wall seconds are a monotonic clock around it. A command that prints its own timing line
("model X s, save Y s" or "read N cells in X s") also gets an in-process wall figure, and one that prints
"work cpu X s" the CPU time of its work without its runtime's start (JVM, node, python); for one that does
not, the work's CPU time is the whole process's. With --json the result is appended to FILE as one line;
--table prints every result of FILE as one table of ratios."""
import argparse
import json
import os
import re
import shlex
import statistics
import subprocess
import sys
import time

WRITE_LINE = re.compile(r"model ([0-9.]+) s, save ([0-9.]+) s")
READ_LINE = re.compile(r"read [0-9]+ cells in ([0-9.]+) s")
WORK_CPU = re.compile(r"work cpu ([0-9.]+) s")
FIGURES = ("wall", "cpu", "work_cpu", "peak_mib", "inproc")


def in_process_seconds(output):
    """The work's own time as the program printed it: building and saving, or opening."""
    match = WRITE_LINE.search(output)
    if match:
        return float(match.group(1)) + float(match.group(2))
    match = READ_LINE.search(output)
    return float(match.group(1)) if match else None


def run_once(argv):
    start = time.monotonic()
    child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = child.stdout.read().decode("utf-8", "replace")
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    child.stdout.close()
    if child.returncode != 0:
        sys.exit("%s failed with exit code %d:\n%s" % (shlex.join(argv), child.returncode, output[-2000:]))
    cpu = usage.ru_utime + usage.ru_stime
    work_cpu = WORK_CPU.search(output)
    return {
        "wall": wall,
        "cpu": cpu,
        "work_cpu": float(work_cpu.group(1)) if work_cpu else cpu,
        "peak_mib": usage.ru_maxrss / 1024.0,  # Linux gives kilobytes
        "inproc": in_process_seconds(output),
        "output": output.strip().splitlines()[-1] if output.strip() else "",
    }


def median_of(runs, figure):
    values = [run[figure] for run in runs if run[figure] is not None]
    return statistics.median(values) if values else None


def measure(name, command_a, command_b, runs, warmup):
    argv_a, argv_b = shlex.split(command_a), shlex.split(command_b)
    for _ in range(warmup):
        run_once(argv_a)
        run_once(argv_b)
    pairs = []
    for index in range(runs):
        pairs.append((run_once(argv_a), run_once(argv_b)))
        print("  %s: run %d of %d done" % (name, index + 1, runs), file=sys.stderr, flush=True)
    result = {"name": name, "a": command_a, "b": command_b, "runs": runs}
    for figure in FIGURES:
        a_runs = [a for a, _ in pairs]
        b_runs = [b for _, b in pairs]
        ratios = [a[figure] / b[figure] for a, b in pairs if a[figure] is not None and b[figure]]
        result[figure] = {
            "a": median_of(a_runs, figure),
            "b": median_of(b_runs, figure),
            "a_range": [min(r[figure] for r in a_runs), max(r[figure] for r in a_runs)]
            if a_runs[0][figure] is not None else None,
            "b_range": [min(r[figure] for r in b_runs), max(r[figure] for r in b_runs)]
            if b_runs[0][figure] is not None else None,
            "ratio": statistics.median(ratios) if ratios else None,
            "ratio_range": [min(ratios), max(ratios)] if ratios else None,
        }
    result["a_says"] = pairs[-1][0]["output"]
    result["b_says"] = pairs[-1][1]["output"]
    return result


def text(value, form):
    return "-" if value is None else form % value


def print_result(result):
    print("%s  (%d pairs, medians; ratio A/B pair by pair: median [min-max])" % (result["name"], result["runs"]))
    print("  A: %s\n  B: %s" % (result["a"], result["b"]))
    for figure, unit in (("wall", "s"), ("cpu", "s"), ("work_cpu", "s"), ("peak_mib", "MiB"), ("inproc", "s")):
        f = result[figure]
        if f["a"] is None and f["b"] is None:
            continue
        spread = text(f["ratio_range"] and f["ratio_range"][0], "%.2f") + "-" + \
            text(f["ratio_range"] and f["ratio_range"][1], "%.2f")
        print("  %-9s A %9s %-3s  B %9s %-3s  A/B %6s [%s]" % (
            figure, text(f["a"], "%.3f"), unit, text(f["b"], "%.3f"), unit, text(f["ratio"], "%.3f"), spread))
    print("  A says: %s\n  B says: %s" % (result["a_says"], result["b_says"]), flush=True)


def print_table(path):
    with open(path, encoding="utf-8") as lines:
        results = [json.loads(line) for line in lines if line.strip()]
    columns = (("cpu", "a", "A cpu s", "%.2f"), ("cpu", "b", "B cpu s", "%.2f"), ("cpu", "ratio", "cpu A/B", "%.3f"),
               ("work_cpu", "ratio", "work A/B", "%.3f"), ("wall", "ratio", "wall A/B", "%.3f"),
               ("peak_mib", "a", "A MiB", "%.1f"), ("peak_mib", "b", "B MiB", "%.1f"),
               ("peak_mib", "ratio", "peak A/B", "%.3f"))
    header = "%-30s" % "pair (A vs B)" + "".join(" %9s" % title for _, _, title, _ in columns)
    print(header)
    print("-" * len(header))
    for r in results:
        print("%-30s" % r["name"] + "".join(
            " %9s" % text(r.get(figure, {}).get(key), form) for figure, key, _, form in columns))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-n", "--runs", type=int, default=3)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--json")
    parser.add_argument("--table")
    parser.add_argument("name", nargs="?")
    parser.add_argument("command_a", nargs="?")
    parser.add_argument("command_b", nargs="?")
    args = parser.parse_args()
    if args.table:
        print_table(args.table)
        return
    if not (args.name and args.command_a and args.command_b) or args.runs < 1 or args.warmup < 0:
        parser.error("give NAME, COMMAND A and COMMAND B, at least one run and no negative warm-up")
    result = measure(args.name, args.command_a, args.command_b, args.runs, args.warmup)
    print_result(result)
    if args.json:
        with open(args.json, "a", encoding="utf-8") as out:
            out.write(json.dumps(result, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
