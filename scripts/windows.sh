#!/usr/bin/env bash
# make windows: cross-builds the Windows VST3, the Standalone app (Vantrel.exe),
# vantrel-render.exe and the programs the Wine tests run, with MinGW-w64 into
# BUILD_DIR, and writes OUTDIR/vantrel-VERSION-windows-x64.zip.
#
#   scripts/windows.sh [BUILD_DIR [OUTDIR]]   (defaults: build-windows, dist)
#
# The codec libraries come from scripts/windows-deps.sh (built once, kept outside
# the tree); the compiler's cache is the project's ccache folder, as for Linux.
# WERROR=1 turns warnings in the project's own code into errors, as on Linux.
set -euo pipefail

fail() { echo "windows: $*" >&2; exit 1; }

root=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m -- "${1:-$root/build-windows}")
out=$(realpath -m -- "${2:-$root/dist}")
jobs=${JOBS:-$(nproc)}
werror=OFF
[[ ${WERROR:-0} =~ ^(1|ON|on|yes)$ ]] && werror=ON

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-strip cmake ninja zip; do
    command -v "$tool" >/dev/null || fail "'$tool' is missing; make setup installs the Debian packages it comes in"
done

deps=$(bash "$root/scripts/windows-deps.sh")

if [[ ! -f $build/build.ninja ]] || ! grep -q "^VANTREL_WERROR:BOOL=$werror$" "$build/CMakeCache.txt" \
    || ! grep -q "^VANTREL_WINDOWS_DEPS:PATH=$deps$" "$build/CMakeCache.txt"; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DVANTREL_WINDOWS_DEPS="$deps" -DVANTREL_WERROR=$werror >/dev/null
fi
cmake --build "$build" -j "$jobs" --target Vantrel_VST3 Vantrel_Standalone vantrel-render vantrel-wine-host

# Statically linked: each program needs only Windows' own DLLs, none of MinGW's
# (libstdc++, libgcc, libwinpthread) nor a codec's.
artefacts=$build/plugin/Vantrel_artefacts/Release
for binary in "$artefacts/VST3/Vantrel.vst3/Contents/x86_64-win/Vantrel.vst3" "$artefacts/Standalone/Vantrel.exe" \
    "$build/tools/vantrel-render.exe"; do
    foreign=$(x86_64-w64-mingw32-objdump -p "$binary" | awk '/DLL Name:/ { print $3 }' |
        grep -iE '^lib|zlib|png|jpeg|flac|ogg|vorbis' || true)
    [[ -z $foreign ]] || fail "$binary needs DLLs that Windows does not have: $foreign"
done

# --- The zip ----------------------------------------------------------------------------
# shellcheck source=/dev/null
source "$build/package-identity.sh"
version=$VANTREL_VERSION
name=vantrel-$version-windows-x64
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export TZ=UTC LC_ALL=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-windows.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
top=$work/$name
mkdir -p "$top/docs"

cp -R "$artefacts/VST3/Vantrel.vst3" "$top/"
cp "$artefacts/Standalone/Vantrel.exe" "$build/tools/vantrel-render.exe" "$top/"
find "$top" \( -name '*.exe' -o -name '*.vst3' \) -type f | while read -r binary; do
    x86_64-w64-mingw32-strip --strip-unneeded "$binary"
done

# The licence, the changes and the manual with every picture it shows.
cp "$root/LICENSE" "$root/CHANGELOG.md" "$top/"
cp "$root/docs/manual.md" "$top/docs/"
grep -oE '(\]\(|src=")[^")# ]+\.png' "$root/docs/manual.md" | sed -E 's/^(\]\(|src=")//' | sort -u |
    while read -r image; do
        [[ -f $root/docs/$image ]] || fail "docs/manual.md shows '$image', which is not in docs/"
        mkdir -p "$top/docs/$(dirname -- "$image")"
        cp "$root/docs/$image" "$top/docs/$image"
    done

year=$(date --date="@$SOURCE_DATE_EPOCH" +%Y)
sed 's/$/\r/' >"$top/README.txt" <<EOF
$VANTREL_NAME $version for Windows (64-bit), by $VANTREL_COMPANY ($VANTREL_WEBSITE)

A compressor as a VST3 plug-in, a Standalone app and a command-line renderer.
They need nothing but 64-bit Windows (made for Windows 10 and 11).

Vantrel.vst3
  Copy this folder into C:\\Program Files\\Common Files\\VST3 (administrator rights
  needed), then let your host scan for plug-ins again.

Vantrel.exe
  The Standalone app: the compressor in a window of its own, playing through your
  audio interface (Options > Audio/MIDI Settings). Run it from anywhere. It keeps
  its settings in %APPDATA%\\Vantrel\\Vantrel.settings.

vantrel-render.exe
  Runs audio files through the compressor from a command prompt, exactly as a host
  would. For example:
    vantrel-render.exe mix.wav mix-compressed.wav --preset "Vocal / Up Front"
    vantrel-render.exe --help
  Put it in a folder on your PATH to run it from anywhere.

The manual is docs\\manual.md; the changes are in CHANGELOG.md.
Report bugs to $VANTREL_EMAIL.

Copyright $year $VANTREL_COMPANY. Distributed under the GNU General Public License,
version 3 or (at your option) any later version: see LICENSE.
EOF

find "$top" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
mkdir -p "$out"
rm -f -- "$out/$name.zip"
(cd "$work" && find "$name" -print | sort | zip -q -X -9 -@ "$out/$name.zip")
echo "windows: $out/$name.zip"
