#!/usr/bin/env bash
# Builds the codec libraries the Windows build links statically (libpng, libjpeg-turbo,
# libogg, libvorbis, FLAC) with MinGW-w64, from Debian's own source packages, into a
# prefix outside the work tree, and prints that prefix. Built once: a prefix whose
# versions and recipe match is reused as it is. zlib is Debian's libz-mingw-w64-dev.
#
#   scripts/windows-deps.sh [CACHE_DIR]     (default: ~/.cache/vantrel-windows-deps)
#
# The sources come from deb.debian.org's bookworm source
# index, read through an apt configuration of this script's own, so the system's
# apt sources are neither needed nor touched. Each package is pinned to a version;
# if the archive no longer serves it, the version the index offers now is taken and
# the log says so.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
cache="${1:-${HOME}/.cache/vantrel-windows-deps}"
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"

# source package, pinned version
pins=(
    "libpng1.6 1.6.39-2+deb12u5"
    "libjpeg-turbo 1:2.1.5-2"
    "libogg 1.3.5-3"
    "libvorbis 1.3.7-1"
    "flac 1.4.2+ds-2"
)

log() { echo "windows-deps: $*" >&2; }

for tool in x86_64-w64-mingw32-gcc-posix cmake ninja apt-get dpkg-source; do
    command -v "$tool" >/dev/null || { log "needs $tool (make setup installs it)"; exit 1; }
done
zlib=/usr/x86_64-w64-mingw32/lib/libz.a
[[ -f $zlib ]] || { log "needs $zlib (Debian package libz-mingw-w64-dev)"; exit 1; }

# The prefix is named after the pins and this recipe, so that a change to either builds anew.
stamp=$( { printf '%s\n' "${pins[@]}"; cat "$0" "$toolchain"; } | sha256sum | cut -c1-12)
prefix="$cache/prefix-$stamp"
if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi

work="$cache/work-$stamp"
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src" "$prefix"

keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$work/apt/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
EOF
apt_options=(
    -o "Dir::Etc::SourceList=$work/apt/sources.list"
    -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$work/apt/lists"
    -o "Dir::Cache=$work/apt/cache"
    -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=$(id -un)"
    -qq
)
log "reading Debian's source index"
apt-get "${apt_options[@]}" update

fetch() {
    local package=$1 version=$2
    (
        cd "$work/src"
        if ! apt-get "${apt_options[@]}" source --download-only "$package=$version" >/dev/null 2>&1; then
            log "$package $version is not served any more; taking the version the index offers"
            apt-get "${apt_options[@]}" source --download-only "$package" >/dev/null
        fi
        dsc=$(ls -t ./*.dsc | head -1)
        dpkg-source --no-check -x "$dsc" "$package" >/dev/null
        rm -f ./*.dsc ./*.tar.* ./*.diff.*
    )
    log "$package: $(cd "$work/src/$package" && dpkg-parsechangelog -S Version)"
}

# Every library: static, no programs, no tests, no documents; built with the same
# toolchain as the plug-in and installed into the prefix.
build() {
    local name=$1
    shift
    cmake -S "$work/src/$name" -B "$work/build/$name" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVANTREL_WINDOWS_DEPS="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >"$work/build-$name.log" 2>&1 \
        || { log "configuring $name failed; see $work/build-$name.log"; exit 1; }
    cmake --build "$work/build/$name" --target install >>"$work/build-$name.log" 2>&1 \
        || { log "building $name failed; see $work/build-$name.log"; exit 1; }
    log "$name built"
}

for pin in "${pins[@]}"; do
    read -r package version <<<"$pin"
    fetch "$package" "$version"
done

zlib_options=(-DZLIB_LIBRARY="$zlib" -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include)

build libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF "${zlib_options[@]}"

# JUCE reads JPEGs through the library's internal interface (JPEG_INTERNALS), so
# jpegint.h is installed too.
build libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
cp "$work/src/libjpeg-turbo/jpegint.h" "$prefix/include/"
# JUCE includes jpeglib.h inside a namespace of its own, after windows.h, and takes
# `boolean` from that namespace: declare it there too (the same type, unsigned char).
perl -0pi -e 's/#ifndef __RPCNDR_H__[^\n]*\n(typedef unsigned char boolean;)\n#endif/$1/' "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h" || { log "jconfig.h: unexpected boolean declaration"; exit 1; }

build libogg -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
build libvorbis -DBUILD_TESTING=OFF
# FLAC__NO_DLL: the static library's symbols carry no dllimport. Without stack
# protection, as MinGW's would need libssp at run time.
build flac -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DBUILD_CXXLIBS=OFF \
    -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF \
    -DCMAKE_C_FLAGS="-DFLAC__NO_DLL"

rm -rf "$work"
touch "$prefix/.complete"
log "codecs ready in $prefix"
echo "$prefix"
