#!/usr/bin/env bash
# The demonstration that `make demo` runs after building: writes a synthesised
# drum-and-bass loop, renders it through a few factory presets with a level plot
# each, draws the compressor's static curves and step response (all into demo/,
# which git ignores), installs the plug-ins into the user's plug-in folders (as
# `make install` does), and says where everything is.
#
# Usage: scripts/demo.sh [BUILD_DIR]     (default: build; CONFIG=Debug etc. if not Release)

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
[[ $build = /* ]] || build=$root/$build
config=${CONFIG:-Release}

fail() { echo "demo: $*" >&2; exit 1; }

[[ -d $build ]] || fail "build directory '$build' does not exist; run 'make build' first"

render=$build/tools/vantrel-render
democlip=$build/tools/vantrel-democlip
for tool in "$render" "$democlip"; do
    [[ -x $tool ]] || fail "'$tool' is missing; build it with 'cmake --build $build --target $(basename "$tool")'"
done

demo=$root/demo
mkdir -p "$demo"
clip=$demo/drums-and-bass.wav

echo "== Demonstration clip"
"$democlip" "$clip"
echo "$clip  (8 s drum loop with bass, stereo 48 kHz)"

presets=("Default" "Drums / Smash Parallel" "Bass / Growl" "Vocal / Clean Leveler")
renders=()

for preset in "${presets[@]}"; do
    # "Drums / Smash Parallel" -> "drums-smash-parallel"
    slug=$(printf '%s' "$preset" | tr '[:upper:]' '[:lower:]' | tr -cs 'a-z0-9' '-' | sed 's/^-//; s/-$//')
    echo
    echo "== $preset"
    "$render" "$clip" "$demo/$slug.wav" --preset "$preset" --plot "$demo/$slug.png"
    renders+=("$demo/$slug.wav" "$demo/$slug.png")
done

echo
echo "== Pictures of the compressor"
curves=$demo/curve-ratios.png
step=$demo/step-response.png
"$render" --curve "$curves" --curve-compare ratio --quiet
"$render" --step "$step" --quiet
echo "$curves  (static curves of the five ratios)"
echo "$step  (gain reduction for a level step: attack and release)"

# Install for this user, where hosts look for plug-ins (the same as `make install`).
echo
echo "== Installing for $(id -un) (remove with 'make uninstall')"
bash "$root/scripts/install.sh" --build-dir "$build"

echo
echo "== Where everything is"
echo "clip:     $clip"
for ((i = 0; i < ${#renders[@]}; i += 2)); do
    echo "render:   ${renders[i]}"
    echo "plot:     ${renders[i + 1]}"
done
echo "curves:   $curves"
echo "step:     $step"
echo "renderer: $render --help"
