#!/usr/bin/env bash
# Formats the project's C and C++ sources with the repository's .clang-format;
# with --check, lists the files that differ and fails instead.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.c' '*.hpp' | while read -r f; do [[ -f "$f" ]] && echo "$f"; done)
[[ ${#files[@]} -eq 0 ]] && exit 0

if [[ "${1:-}" == "--check" ]]; then
  bad=()
  for f in "${files[@]}"; do
    clang-format --style=file "$f" | cmp -s - "$f" || bad+=("$f")
  done
  if [[ ${#bad[@]} -gt 0 ]]; then
    printf 'not formatted (run make format):\n'; printf '  %s\n' "${bad[@]}"
    exit 1
  fi
else
  clang-format --style=file -i "${files[@]}"
fi
