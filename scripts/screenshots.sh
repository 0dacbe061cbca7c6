#!/usr/bin/env bash
# make screenshots: the pictures in docs/, all made by the project's own programs.
#   - the editor and its panel in several states, and the labelled editor of the
#     manual (vantrel-screenshots);
#   - the static curve of each ratio on a chart of its own, all ratios on one chart,
#     and the step response (vantrel-render, at the Default preset).
# Usage: scripts/screenshots.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: scripts/screenshots.sh BUILD_DIR}
render="$build/tools/vantrel-render"

"$build/tools/vantrel-screenshots" docs

# One chart per ratio choice, named after its button ("ALL" as all).
for ratio in 4 8 12 20 ALL; do
    name=$(echo "$ratio" | tr '[:upper:]' '[:lower:]')
    "$render" --curve "docs/curve-ratio-$name.png" --set "ratio=$ratio"
done

"$render" --curve docs/curve-ratios.png --curve-compare ratio
"$render" --step docs/step-response.png
