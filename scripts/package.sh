#!/usr/bin/env bash
# Builds the release packages from a build tree (make package builds what they hold first):
#
#   OUTDIR/vantrel-VERSION-linux-PROCESSOR.tar.gz  the bundles, the Standalone app, vantrel-render,
#       the manual, LICENSE and CHANGELOG.md in one folder, with install.sh (scripts/install.sh)
#   OUTDIR/vantrel_VERSION_ARCH.deb  the same for Debian: /usr/lib/vst3, /usr/lib/lv2, /usr/bin,
#       /usr/share/doc/vantrel; checked with lintian, which must report no errors
#
# Usage: scripts/package.sh BUILD_DIR [OUTDIR]   (OUTDIR defaults to dist/ in the source tree)
#
# The name, version and maker come from BUILD_DIR/package-identity.sh, which CMake
# writes. File order, owners and times are fixed (times from SOURCE_DATE_EPOCH,
# by default the last commit's), so that the same tree gives the same packages.

set -euo pipefail

fail() { echo "package: $*" >&2; exit 1; }

[[ $# -ge 1 && $# -le 2 ]] || fail "usage: scripts/package.sh BUILD_DIR [OUTDIR]"
root=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -- "$1")
out=$(realpath -m -- "${2:-$root/dist}")

identity=$build/package-identity.sh
[[ -f $identity ]] || fail "$identity is missing: configure the build first (make package does)"
# shellcheck source=/dev/null
source "$identity"

for tool in dpkg-deb dpkg-shlibdeps dpkg lintian strip readelf tar gzip; do
    command -v "$tool" >/dev/null || fail "'$tool' is missing; scripts/setup.sh installs the Debian packages it comes in"
done

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C.UTF-8

package=vantrel
version=$VANTREL_VERSION
arch=$(dpkg --print-architecture)
tar_name=$package-$version-linux-$VANTREL_PROCESSOR
deb_name=${package}_${version}_$arch.deb

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-package.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

# --- What a user's install holds, through the same install.sh users run ---------------
stage=$work/stage
if ! CONFIG=${VANTREL_CONFIG:-Release} bash "$root/scripts/install.sh" --build-dir "$build" --prefix "$stage" \
    >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    fail "scripts/install.sh could not collect the files"
fi
if grep -q "warning:" "$work/install.log"; then
    cat "$work/install.log" >&2
    fail "a release holds everything the manual shows: fix the warnings above (make screenshots renders the pictures)"
fi
rm -rf -- "$stage/share/vantrel" # install.sh's record of this install

# Stripped as Debian's dh_strip does: shared objects down to what linking needs,
# programs of their symbol tables; both lose the .comment and .note sections.
is_elf() { [[ $(head -c 4 -- "$1" | od -An -c | tr -d ' ') == 177ELF ]]; }
elf_files=()
while IFS= read -r -d '' file; do
    is_elf "$file" && elf_files+=("$file")
done < <(find "$stage" -type f -print0 | sort -z)
[[ ${#elf_files[@]} -ge 4 ]] || fail "expected the plug-ins' and the programs' binaries in $stage, found ${#elf_files[@]}"
for file in "${elf_files[@]}"; do
    if [[ $file == *.so ]]; then
        strip --remove-section=.comment --remove-section=.note --strip-unneeded -- "$file"
    else
        strip --remove-section=.comment --remove-section=.note -- "$file"
    fi
done

# Modes as Debian wants them: folders and programs 755, everything else (shared objects too) 644.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$stage/bin/"*

touch_all() { find "$1" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +; }

# --- The tarball ------------------------------------------------------------------------
year=$(date --date="@$SOURCE_DATE_EPOCH" +%Y)
top=$work/tar/$tar_name
mkdir -p "$top/bin"
cp -R "$stage/lib/vst3/Vantrel.vst3" "$stage/lib/lv2/Vantrel.lv2" "$top/"
cp "$stage/bin/vantrel" "$stage/bin/vantrel-render" "$top/bin/"
cp -R "$stage/share/doc/vantrel/." "$top/"
install -m 755 "$root/scripts/install.sh" "$top/install.sh"
cat > "$top/README" <<EOF
$VANTREL_NAME $version for Linux ($VANTREL_PROCESSOR), by $VANTREL_COMPANY ($VANTREL_WEBSITE)

A compressor as VST3 and LV2 plug-ins (Vantrel.vst3, Vantrel.lv2), a Standalone
app (bin/vantrel) and a command-line renderer (bin/vantrel-render).

Install from this folder:
  ./install.sh                      for yourself: ~/.vst3, ~/.lv2, ~/.local/bin
  sudo ./install.sh --system        for every user: /usr/local/lib/vst3, /usr/local/lib/lv2, /usr/local/bin
  ./install.sh --prefix DIR         into DIR/lib/vst3, DIR/lib/lv2, DIR/bin
Remove again with the same choice and --uninstall, e.g. ./install.sh --uninstall.
./install.sh --help says more.

The manual is docs/manual.md; the changes are in CHANGELOG.md.
Report bugs to $VANTREL_EMAIL.

Copyright $year $VANTREL_COMPANY. Distributed under the GNU General Public License,
version 3 or (at your option) any later version: see LICENSE.
EOF
chmod 644 "$top/README"
touch_all "$work/tar"
mkdir -p "$out"
tar --sort=name --owner=0 --group=0 --numeric-owner --format=gnu -C "$work/tar" -cf - "$tar_name" |
    gzip -9 -n > "$out/$tar_name.tar.gz"

# --- The Debian package -------------------------------------------------------------------
deb=$work/deb
doc=$deb/usr/share/doc/$package
mkdir -p "$deb/DEBIAN" "$deb/usr/lib/vst3" "$deb/usr/lib/lv2" "$doc"
cp -R "$stage/lib/vst3/Vantrel.vst3" "$deb/usr/lib/vst3/"
cp -R "$stage/lib/lv2/Vantrel.lv2" "$deb/usr/lib/lv2/"
cp -R "$stage/bin" "$deb/usr/bin"
# The manual and its pictures (the manual's links name them relative to it).
cp -R "$stage/share/doc/vantrel/docs/." "$doc/"

cat > "$doc/copyright" <<EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: $VANTREL_NAME
Upstream-Contact: $VANTREL_COMPANY <$VANTREL_EMAIL>
Source: $VANTREL_WEBSITE
Comment: The binaries are built with JUCE (Raw Material Software Limited) and
 the VST3 SDK (Steinberg Media Technologies GmbH), each used under the terms
 of the GNU General Public License version 3.

Files: *
Copyright: $year $VANTREL_COMPANY
License: GPL-3+

License: GPL-3+
 This program is free software: you can redistribute it and/or modify
 it under the terms of the GNU General Public License as published by
 the Free Software Foundation, either version 3 of the License, or
 (at your option) any later version.
 .
 This program is distributed in the hope that it will be useful,
 but WITHOUT ANY WARRANTY; without even the implied warranty of
 MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the
 GNU General Public License for more details.
 .
 On Debian systems, the complete text of the GNU General Public License
 version 3 can be found in "/usr/share/common-licenses/GPL-3".
EOF

# The package's own changelog, in Debian's format: one entry for this version,
# pointing to the project's list of changes (shipped beside it when there is one).
{
    echo "$package ($version) unstable; urgency=medium"
    echo
    echo "  * Release $version of $VANTREL_NAME."
    if [[ -f $stage/share/doc/vantrel/CHANGELOG.md ]]; then
        echo "    What changed: /usr/share/doc/$package/CHANGELOG.md.gz"
    fi
    echo
    echo " -- $VANTREL_COMPANY <$VANTREL_EMAIL>  $(date -R --date="@$SOURCE_DATE_EPOCH")"
} | gzip -9 -n > "$doc/changelog.gz"
if [[ -f $stage/share/doc/vantrel/CHANGELOG.md ]]; then
    gzip -9 -n < "$stage/share/doc/vantrel/CHANGELOG.md" > "$doc/CHANGELOG.md.gz"
fi

# Depends: the libraries the binaries link, as Debian's own packages declare them.
mkdir -p "$work/shlibs/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" > "$work/shlibs/debian/control"
deb_elves=()
while IFS= read -r -d '' file; do
    is_elf "$file" && deb_elves+=("$file")
done < <(find "$deb/usr" -type f -print0 | sort -z)
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "${deb_elves[@]}" 2>"$work/shlibdeps.log") ||
    { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps failed"; }
depends=$(sed -n 's/^shlibs:Depends=//p' <<<"$depends")
[[ -n $depends ]] || fail "dpkg-shlibdeps found no dependencies"

find "$deb" -type d -exec chmod 755 {} +
(cd "$deb" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$deb/DEBIAN/md5sums"
chmod 644 "$deb/DEBIAN/md5sums"

# Installed-Size as dpkg-gencontrol counts it: KiB per file, rounded up, and one per folder.
installed_size=$(find "$deb/usr" \( -type f -printf '%s\n' \) -o \( -type d -printf '1024\n' \) |
    awk '{ total += int(($1 + 1023) / 1024) } END { print total }')

cat > "$deb/DEBIAN/control" <<EOF
Package: $package
Version: $version
Architecture: $arch
Maintainer: $VANTREL_COMPANY <$VANTREL_EMAIL>
Installed-Size: $installed_size
Depends: $depends
Suggests: jackd
Section: sound
Priority: optional
Homepage: $VANTREL_WEBSITE
Description: compressor plug-in (VST3, LV2) with a Standalone app
 $VANTREL_NAME is a feedback compressor with a fixed threshold, four ratios and
 an "ALL" setting, attack and release controls, a parallel MIX, a CLEAN switch
 and a gain-reduction meter, with thirteen presets.
 .
 This package holds the VST3 plug-in (/usr/lib/vst3), the LV2 plug-in
 (/usr/lib/lv2), the Standalone app "vantrel", which plays through JACK or ALSA,
 and "vantrel-render", which renders audio files through the compressor
 offline. The manual is in /usr/share/doc/$package.
EOF
chmod 644 "$deb/DEBIAN/control"

touch_all "$deb"
dpkg-deb --root-owner-group -Zxz --build "$deb" "$out/$deb_name" >/dev/null

# --- lintian: no errors ------------------------------------------------------------------
echo "lintian $out/$deb_name:"
lintian_output=$(lintian --tag-display-limit 0 "$out/$deb_name" 2>&1) || true
echo "${lintian_output:-(nothing to report)}"
if grep -q '^E: ' <<<"$lintian_output"; then
    rm -f -- "$out/$deb_name"
    fail "lintian reports errors in the Debian package (above)"
fi

echo "$out/$tar_name.tar.gz"
echo "$out/$deb_name"
