#!/usr/bin/env bash
# Installs or uninstalls Vantrel: the VST3 and LV2 plug-ins, the Standalone app,
# vantrel-render and the manual. The same script serves `make install` (from the
# build tree) and the release tarball (from the folder it was unpacked into).
#
# Where things go:
#   for the current user (the default), where hosts look by default:
#     ~/.vst3/Vantrel.vst3, ~/.lv2/Vantrel.lv2, ~/.local/bin/vantrel (Standalone),
#     ~/.local/bin/vantrel-render, ~/.local/share/doc/vantrel (manual, licence, changes)
#   --prefix DIR:
#     DIR/lib/vst3/Vantrel.vst3, DIR/lib/lv2/Vantrel.lv2, DIR/bin/vantrel, DIR/bin/vantrel-render,
#     DIR/share/doc/vantrel
#   --system: as --prefix /usr/local (as root)
#
# install also writes a record of what it put there, including every folder it
# had to create (~/.local/share/vantrel/installed.txt, or DIR/share/vantrel/installed.txt);
# --uninstall removes exactly those items, the record, and those folders when they are empty.
#
# --build-dir BUILD_DIR takes the files from a build tree (make install does;
# CONFIG picks the build configuration's artefacts, default Release) instead of
# from the folder this script is in.

set -euo pipefail

usage() {
    cat <<'EOF'
Usage: ./install.sh [--system | --prefix DIR] [--uninstall]

Installs the Vantrel plug-ins (VST3, LV2), the Standalone app (vantrel),
vantrel-render and the manual.

  (no option)     for the current user: ~/.vst3, ~/.lv2, ~/.local/bin, ~/.local/share/doc/vantrel
  --system        for every user: /usr/local/lib/vst3, /usr/local/lib/lv2, /usr/local/bin,
                  /usr/local/share/doc/vantrel (run as root: sudo ./install.sh --system)
  --prefix DIR    into DIR/lib/vst3, DIR/lib/lv2, DIR/bin, DIR/share/doc/vantrel
  --uninstall     remove exactly what an install with the same choice put there
  --build-dir DIR take the files from a build tree (make install does) instead of this folder
  --help          show this text
EOF
}

fail() { echo "install: $*" >&2; exit 1; }

uninstall=0
system=0
prefix=
build=
while [[ $# -gt 0 ]]; do
    case $1 in
        --help | -h) usage; exit 0 ;;
        --uninstall) uninstall=1 ;;
        --system) system=1 ;;
        --prefix)
            [[ $# -ge 2 && -n $2 ]] || fail "--prefix needs a folder (see --help)"
            prefix=$2
            shift
            ;;
        --prefix=*)
            prefix=${1#--prefix=}
            [[ -n $prefix ]] || fail "--prefix needs a folder (see --help)"
            ;;
        --build-dir)
            [[ $# -ge 2 && -n $2 ]] || fail "--build-dir needs a folder (see --help)"
            build=$2
            shift
            ;;
        *) usage >&2; fail "unknown argument '$1'" ;;
    esac
    shift
done
[[ $system == 0 || -z $prefix ]] || fail "--system and --prefix exclude each other (--system is --prefix /usr/local)"
if [[ $system == 1 ]]; then
    prefix=/usr/local
    if [[ $(id -u) -ne 0 ]]; then
        if [[ $uninstall == 1 ]]; then
            fail "--system removes files from /usr/local, which needs root: run 'sudo $0 --system --uninstall'"
        fi
        fail "--system installs into /usr/local, which needs root: run 'sudo $0 --system', or '$0' alone to install for yourself"
    fi
fi

if [[ -z $prefix ]]; then
    vst3_dir=$HOME/.vst3
    lv2_dir=$HOME/.lv2
    bin_dir=$HOME/.local/bin
    doc_dir=$HOME/.local/share/doc/vantrel
    record=$HOME/.local/share/vantrel/installed.txt
else
    prefix=$(realpath -m -- "$prefix")
    vst3_dir=$prefix/lib/vst3
    lv2_dir=$prefix/lib/lv2
    bin_dir=$prefix/bin
    doc_dir=$prefix/share/doc/vantrel
    record=$prefix/share/vantrel/installed.txt
fi

here=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
if [[ -n $build ]]; then
    # The build tree: the artefacts where CMake puts them, the documents from the source tree.
    artefacts=$build/plugin/Vantrel_artefacts/${CONFIG:-Release}
    sources=("$artefacts/VST3/Vantrel.vst3" "$artefacts/LV2/Vantrel.lv2" "$artefacts/Standalone/Vantrel"
        "$build/tools/vantrel-render")
    docs_root=$(dirname -- "$here")
else
    # The unpacked release: everything beside this script.
    sources=("$here/Vantrel.vst3" "$here/Vantrel.lv2" "$here/bin/vantrel" "$here/bin/vantrel-render")
    docs_root=$here
fi

# destination <- source, one pair per item
items=(
    "$vst3_dir/Vantrel.vst3" "${sources[0]}"
    "$lv2_dir/Vantrel.lv2" "${sources[1]}"
    "$bin_dir/vantrel" "${sources[2]}"
    "$bin_dir/vantrel-render" "${sources[3]}"
    "$doc_dir" ""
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

# The documents, relative to docs_root: the licence, the list of changes when there
# is one, and the manual with every picture it shows (local links to .png files).
documents() {
    local name image
    for name in LICENSE CHANGELOG.md docs/manual.md; do
        [[ -f $docs_root/$name ]] && echo "$name"
    done
    [[ -f $docs_root/docs/manual.md ]] || return 0
    { grep -oE '(\]\(|src=")[^")# ]+\.png' "$docs_root/docs/manual.md" || true; } | sed -E 's/^(\]\(|src=")//' | sort -u |
        while read -r image; do
            [[ $image == *://* || $image == /* ]] && continue
            if [[ -f $docs_root/docs/$image ]]; then
                echo "docs/$image"
            else
                echo "install: warning: docs/manual.md shows '$image', which is not in $docs_root/docs" >&2
            fi
        done
}

# The documents folder, filled from scratch: LICENSE and CHANGELOG.md at its top,
# the manual and its pictures in docs/ (the manual's links stay as they are).
install_documents() {
    local name
    rm -rf -- "$doc_dir"
    mkdir -p -- "$doc_dir"
    documents | while read -r name; do
        mkdir -p -- "$(dirname -- "$doc_dir/$name")"
        install -m 644 -- "$docs_root/$name" "$doc_dir/$name"
    done
}

install_all() {
    local i dest source
    for ((i = 0; i < ${#items[@]}; i += 2)); do
        source=${items[i + 1]}
        [[ -z $source || -e $source ]] ||
            fail "'$source' is missing; $([[ -n $build ]] && echo "build it first (make install builds what it needs)" || echo "run install.sh from the whole unpacked release (in a source tree: make install)")"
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
        if [[ -z $source ]]; then
            install_documents
            continue
        fi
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
    echo "Manual:     $doc_dir/docs/manual.md"
    if [[ -z $prefix ]] && [[ ":$PATH:" != *":$bin_dir:"* ]]; then
        echo "note: $bin_dir is not on your PATH"
    fi
}

# The Standalone app keeps its audio settings in the home folder of whoever runs
# it; uninstalling leaves that file alone and says so.
settings_note() {
    if [[ $system == 1 ]]; then
        echo "note: each user's own settings of the Standalone app (~/.config/Vantrel.settings) stay;"
        echo "      a user who wants them gone runs: rm ~/.config/Vantrel.settings"
    elif [[ -e $HOME/.config/Vantrel.settings ]]; then
        echo "note: the Standalone app's settings stay in $HOME/.config/Vantrel.settings;"
        echo "      to remove them too: rm '$HOME/.config/Vantrel.settings'"
    fi
}

uninstall_all() {
    if [[ ! -f $record ]]; then
        echo "uninstall: nothing to remove (no record at $record)"
        settings_note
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
    settings_note
}

if [[ $uninstall == 1 ]]; then uninstall_all; else install_all; fi
