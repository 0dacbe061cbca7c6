"""Prints the panel benchmark's figures of this run beside a release's, with the
ratio now / then: the median milliseconds of painting and of opening the editor,
and the megabytes that the decoded pictures and open editors hold.

Usage: panel_table.py PANEL_JSON RELEASE_FIGURES
  PANEL_JSON       Google Benchmark's JSON output of build/bench/panel_bench
  RELEASE_FIGURES  lines "name counter value", e.g. bench/panel-figures-0.9.1.txt
"""

import json
import os
import sys

# The counters shown, per benchmark: time first, then memory.
COUNTERS = ("median_ms", "images_MB", "held_MB", "each_further_MB")


def run_name(name):
    """editorOpen/first/2/min_time:2.000/manual_time -> editorOpen/first/2"""
    return "/".join(part for part in name.split("/")
                    if not part.startswith(("min_time:", "iterations:", "manual_time")))


def figures_of_run(path):
    """(name, counter) -> value, in the order the benchmarks ran."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    figures = {}
    for run in data["benchmarks"]:
        for counter in COUNTERS:
            if counter in run:
                figures[(run_name(run["name"]), counter)] = float(run[counter])
    return figures


def read_release(path):
    figures = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if len(fields) == 3:
                figures[(fields[0], fields[1])] = float(fields[2])
    return figures


def main(run_json, release_path):
    now = figures_of_run(run_json)
    then = read_release(release_path)
    label = os.path.splitext(os.path.basename(release_path))[0].rsplit("-", 1)[-1]

    print(f"{'':28} {'':15} {'now':>9} {label:>9} {'ratio':>6}")
    for (name, counter), value in now.items():
        old = then.get((name, counter))
        old_text = f"{old:9.2f}" if old is not None else f"{'-':>9}"
        ratio = f"{value / old:6.2f}" if old else f"{'-':>6}"
        print(f"{name:28} {counter:15} {value:9.2f} {old_text} {ratio}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
