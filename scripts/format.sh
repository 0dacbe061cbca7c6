#!/usr/bin/env bash
# Formats the project's own C++ sources with clang-format (.clang-format), or,
# with "check", lists every file that differs from its formatted form and fails.
#   scripts/format.sh          format the tree in place
#   scripts/format.sh check    change nothing; exit 1 naming each unformatted file
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
    echo "format: clang-format is not installed (Debian: apt-get install clang-format)" >&2
    exit 1
fi

# Every C++ file under version control, or on disk outside the build folders when
# this is not a git checkout.
list_sources() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h'
    else
        find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0
    fi
}

if [[ "${1:-}" == "check" ]]; then
    unformatted=()
    while IFS= read -r -d '' file; do
        [[ -f "$file" ]] || continue
        clang-format --style=file "$file" | cmp -s - "$file" || unformatted+=("$file")
    done < <(list_sources)
    if [[ ${#unformatted[@]} -gt 0 ]]; then
        echo "format: these files are not formatted (run make format):" >&2
        printf '  %s\n' "${unformatted[@]}" >&2
        exit 1
    fi
    echo "format: every C++ source is formatted"
else
    list_sources | xargs -0 -r clang-format -i --style=file
fi
