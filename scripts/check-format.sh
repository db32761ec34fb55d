#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of a formatted folder does not
# follow .clang-format. The folders not formatted yet are listed in
# `unformatted` below: the list only shrinks.
# To format a folder and take it off the list:
#   git ls-files -z 'core/*.h' 'core/*.cpp' | xargs -0 clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."

unformatted=(
  modeller/
  scan/
)

if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

files=()
while IFS= read -r -d '' f; do
  skip=0
  for u in "${unformatted[@]}"; do
    case "$f" in "$u"*) skip=1 ;; esac
  done
  [ "$skip" -eq 0 ] && files+=("$f")
done < <(git ls-files -z '*.h' '*.cpp')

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
