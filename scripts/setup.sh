#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/debian-packages.txt.
# Idempotent: when everything is present it only checks and returns;
# it runs `apt-get update` only when something is missing.
#
# Only on Debian and the systems built on it (Ubuntu, ...), with apt-get and
# dpkg-query at hand. Elsewhere it installs nothing: it lists what the build
# and the tests need, under Debian's package names, and returns successfully;
# CMake then reports whatever the build cannot find.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

wanted=$(grep -v -E '^\s*(#|$)' "$here/debian-packages.txt")

# ID and ID_LIKE from os-release name the system and the ones it derives from.
debian_like() {
    local release=/etc/os-release ids
    [[ -r $release ]] || release=/usr/lib/os-release
    [[ -r $release ]] || return 1
    ids=$(. "$release" && echo " ${ID:-} ${ID_LIKE:-} ")
    [[ $ids == *" debian "* || $ids == *" ubuntu "* ]] || return 1
    command -v apt-get >/dev/null && command -v dpkg-query >/dev/null
}

if ! debian_like; then
    echo "setup: not a Debian-based system with apt-get and dpkg-query: installing nothing."
    echo "setup: install the equivalents of these Debian packages (scripts/debian-packages.txt):"
    echo "$wanted" | sort -u | fmt -w 96 | sed 's/^/setup:   /'
    echo "setup: the build reports what it cannot find; the host tests name the tools they miss."
    exit 0
fi

missing=()
for pkg in $wanted; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if [[ ${#missing[@]} -eq 0 ]]; then
    echo "setup: all $(echo "$wanted" | wc -w) packages present"
    exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
