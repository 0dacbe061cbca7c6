"""Prints the benchmark table of scripts/bench.sh: ns and instructions per stereo
frame of this run beside the recorded baseline, with the ratios, and writes this
run's figures in the baseline's format. Further figure files in the same format
(a release's figures) add a column and a ratio each, named after the file:
bench/figures-0.9.1.txt is "0.9.1".

Usage: bench_table.py BASELINE FIGURES_OUT ENGINE_JSON PROCESSOR_JSON INSTRUCTIONS [FIGURES...]
"""

import json
import os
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


def label_of(path):
    """The column name for a figure file: figures-0.9.1.txt -> 0.9.1."""
    name = os.path.splitext(os.path.basename(path))[0]
    return name[len("figures-"):] if name.startswith("figures-") else name


def main(baseline_path, figures_path, engine_json, processor_json, instructions_path, *reference_paths):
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
    references = [(label_of(path), read_figures(path)) for path in reference_paths]

    def ratio(now, then):
        return f"{now / then:.2f}" if then else "-"

    def reference_columns(kind, width):
        """A column and a ratio per release: "ns 0.9.1  ratio"."""
        return "".join(f" {kind + ' ' + label:>{width}} {'ratio':>6}" for label, _ in references)

    def reference_values(name, now, index, width):
        """The releases' figures for `name` (index 0: ns, 1: instructions) and now / each."""
        text = ""
        for _, figures in references:
            then = figures.get(name, (0.0, 0.0))[index]
            text += f" {then:{width}.1f} {ratio(now, then):>6}"
        return text

    header = (f"{'':24} {'ns now':>8} {'ns then':>8} {'ratio':>6}{reference_columns('ns', 9)}   "
              f"{'instr now':>9} {'instr then':>10} {'ratio':>6}{reference_columns('instr', 11)}")
    print(header)
    for name in names:
        ns, ins = times[name], instructions[name]
        ns_then, ins_then = baseline.get(name, (0.0, 0.0))
        print(f"{name:24} {ns:8.1f} {ns_then:8.1f} {ratio(ns, ns_then):>6}{reference_values(name, ns, 0, 9)}   "
              f"{ins:9.1f} {ins_then:10.1f} {ratio(ins, ins_then):>6}{reference_values(name, ins, 1, 11)}")


if __name__ == "__main__":
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
