#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of the tree does not follow
# .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

mapfile -d '' -t files < <(git ls-files -z '*.h' '*.cpp')

bad=()
if [ ${#files[@]} -gt 0 ]; then
  mapfile -t bad < <(printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P "$(nproc)" sh -c \
    'for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' _ | sort)
fi

if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: ${#bad[@]} file(s) do not follow .clang-format:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "format them with: clang-format -i FILE..." >&2
  exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
