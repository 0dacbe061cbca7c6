#!/usr/bin/env bash
# Installs or uninstalls the built plug-ins, the Standalone app and vantrel-render.
#
# Usage: scripts/install.sh install|uninstall BUILD_DIR [PREFIX]
#
# Without PREFIX, for the current user, where hosts look by default:
#   ~/.vst3/Vantrel.vst3, ~/.lv2/Vantrel.lv2, ~/.local/bin/vantrel (Standalone), ~/.local/bin/vantrel-render
# With PREFIX:
#   PREFIX/lib/vst3/Vantrel.vst3, PREFIX/lib/lv2/Vantrel.lv2, PREFIX/bin/vantrel, PREFIX/bin/vantrel-render
#
# install also writes a record of what it put there, including every folder it
# had to create (~/.local/share/vantrel/installed.txt, or PREFIX/share/vantrel/installed.txt);
# uninstall removes exactly those items, the record, and those folders when they are empty.
# CONFIG picks the build configuration's artefacts (default Release).

set -euo pipefail

fail() { echo "install: $*" >&2; exit 1; }

[[ $# -ge 2 && $# -le 3 ]] || fail "usage: scripts/install.sh install|uninstall BUILD_DIR [PREFIX]"
mode=$1
build=$2
prefix=${3:-}
config=${CONFIG:-Release}
[[ $mode == install || $mode == uninstall ]] || fail "unknown mode '$mode' (install or uninstall)"

if [[ -z $prefix ]]; then
    vst3_dir=$HOME/.vst3
    lv2_dir=$HOME/.lv2
    bin_dir=$HOME/.local/bin
    record=$HOME/.local/share/vantrel/installed.txt
else
    prefix=$(realpath -m -- "$prefix")
    vst3_dir=$prefix/lib/vst3
    lv2_dir=$prefix/lib/lv2
    bin_dir=$prefix/bin
    record=$prefix/share/vantrel/installed.txt
fi

artefacts=$build/plugin/Vantrel_artefacts/$config
# destination <- source, one pair per item
items=(
    "$vst3_dir/Vantrel.vst3" "$artefacts/VST3/Vantrel.vst3"
    "$lv2_dir/Vantrel.lv2" "$artefacts/LV2/Vantrel.lv2"
    "$bin_dir/vantrel" "$artefacts/Standalone/Vantrel"
    "$bin_dir/vantrel-render" "$build/tools/vantrel-render"
)

is_expected_item() {
    local i
    for ((i = 0; i < ${#items[@]}; i += 2)); do [[ $1 == "${items[i]}" ]] && return 0; done
    return 1
}

# A folder that install may have created: an ancestor of an item or of the record.
is_expected_dir() {
    local i
    for ((i = 0; i < ${#items[@]}; i += 2)); do [[ ${items[i]} == "$1"/* ]] && return 0; done
    [[ $record == "$1"/* ]]
}

created_dirs=()
# Like mkdir -p, remembering every folder it creates (outermost first).
make_dir() {
    local dir=$1 missing=()
    while [[ ! -d $dir ]]; do
        missing=("$dir" "${missing[@]+"${missing[@]}"}")
        dir=$(dirname -- "$dir")
    done
    for dir in "${missing[@]+"${missing[@]}"}"; do
        mkdir -- "$dir"
        created_dirs+=("$dir")
    done
}

install_all() {
    local i dest source
    for ((i = 0; i < ${#items[@]}; i += 2)); do
        [[ -e ${items[i + 1]} ]] || fail "'${items[i + 1]}' is missing; build it first (make install builds what it needs)"
    done

    # Folders created by an earlier install stay on the record.
    if [[ -f $record ]]; then
        while read -r kind path; do
            [[ $kind == dir ]] && is_expected_dir "$path" && created_dirs+=("$path")
        done < "$record"
    fi

    make_dir "$(dirname -- "$record")" || fail "cannot create $(dirname -- "$record")"
    for ((i = 0; i < ${#items[@]}; i += 2)); do
        dest=${items[i]}
        source=${items[i + 1]}
        make_dir "$(dirname -- "$dest")"
        rm -rf -- "$dest"
        if [[ -d $source ]]; then
            cp -R -- "$source" "$dest"
        else
            install -m 755 -- "$source" "$dest"
        fi
    done

    {
        for dir in "${created_dirs[@]+"${created_dirs[@]}"}"; do echo "dir $dir"; done
        for ((i = 0; i < ${#items[@]}; i += 2)); do echo "item ${items[i]}"; done
    } > "$record"

    echo "VST3:       $vst3_dir/Vantrel.vst3"
    echo "LV2:        $lv2_dir/Vantrel.lv2"
    echo "Standalone: $bin_dir/vantrel"
    echo "Renderer:   $bin_dir/vantrel-render"
    if [[ -z $prefix ]] && [[ ":$PATH:" != *":$bin_dir:"* ]]; then
        echo "note: $bin_dir is not on your PATH"
    fi
}

uninstall_all() {
    if [[ ! -f $record ]]; then
        echo "uninstall: nothing to remove (no record at $record)"
        return
    fi

    local kind path dirs=() removed=0
    while read -r kind path; do
        case $kind in
            item)
                is_expected_item "$path" || fail "record $record names '$path', which install never writes; not touching it"
                if [[ -e $path || -L $path ]]; then
                    rm -rf -- "$path"
                    echo "removed $path"
                    removed=$((removed + 1))
                fi
                ;;
            dir)
                is_expected_dir "$path" || fail "record $record names folder '$path', which install never creates; not touching it"
                dirs+=("$path")
                ;;
            *) fail "record $record has an unreadable line: $kind $path" ;;
        esac
    done < "$record"
    rm -f -- "$record"

    # Innermost first; a folder that holds anything else stays.
    local i
    for ((i = ${#dirs[@]} - 1; i >= 0; i--)); do
        rmdir -- "${dirs[i]}" 2>/dev/null || true
    done
    echo "uninstall: removed $removed item(s)"
}

if [[ $mode == install ]]; then install_all; else uninstall_all; fi
