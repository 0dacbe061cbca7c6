"""Prints the benchmark table of scripts/bench.sh: ns and instructions per stereo
frame of this run beside the recorded baseline, with the ratios, and writes this
run's figures in the baseline's format.

Usage: bench_table.py BASELINE FIGURES_OUT ENGINE_JSON PROCESSOR_JSON INSTRUCTIONS
"""

import json
import sys


def read_figures(path):
    """name -> (ns, instructions) from a baseline-format file."""
    figures = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if len(fields) == 3:
                figures[fields[0]] = (float(fields[1]), float(fields[2]))
    return figures


def fastest_times(path):
    """name -> the fastest repetition's ns_per_frame from Google Benchmark's JSON output."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    times = {}
    for run in data["benchmarks"]:
        if run.get("aggregate_name") == "min":
            times[run["run_name"]] = float(run["ns_per_frame"])
    return times


def main(baseline_path, figures_path, engine_json, processor_json, instructions_path):
    times = {**fastest_times(engine_json), **fastest_times(processor_json)}
    instructions = {}
    with open(instructions_path, encoding="utf-8") as f:
        for line in f:
            name, value = line.split()
            instructions[name] = float(value)

    names = [name for name in instructions if name in times]
    with open(figures_path, "w", encoding="utf-8") as f:
        f.write("# name  ns_per_frame  instructions_per_frame\n")
        for name in names:
            f.write(f"{name} {times[name]:.2f} {instructions[name]:.1f}\n")

    baseline = read_figures(baseline_path)

    def ratio(now, then):
        return f"{now / then:.2f}" if then else "-"

    header = f"{'':24} {'ns now':>8} {'ns then':>8} {'ratio':>6}   {'instr now':>9} {'instr then':>10} {'ratio':>6}"
    print(header)
    for name in names:
        ns, ins = times[name], instructions[name]
        ns_then, ins_then = baseline.get(name, (0.0, 0.0))
        print(f"{name:24} {ns:8.1f} {ns_then:8.1f} {ratio(ns, ns_then):>6}   "
              f"{ins:9.1f} {ins_then:10.1f} {ratio(ins, ins_then):>6}")


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
