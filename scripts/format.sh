#!/usr/bin/env bash
# Formats the project's C and C++ sources with the repository's .clang-format;
# with --check, lists the files that differ and fails instead.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.c' '*.hpp' | while read -r f; do [[ -f "$f" ]] && echo "$f"; done)
[[ ${#files[@]} -eq 0 ]] && exit 0

if [[ "${1:-}" == "--check" ]]; then
  # One clang-format process for the whole tree: a process per file takes minutes on a busy machine.
  if ! report=$(clang-format --style=file --dry-run -Werror "${files[@]}" 2>&1); then
    printf 'not formatted (run make format):\n'
    grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /'
    exit 1
  fi
else
  clang-format --style=file -i "${files[@]}"
fi
