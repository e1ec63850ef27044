#!/usr/bin/env bash
# Builds Vossik and runs every test: the unit tests, then the end-to-end
# tests on the built binary (in a pseudo-terminal and through pipes).
#   tools/check.sh             a normal build in build/
#   tools/check.sh --sanitize  AddressSanitizer and UBSan, in build-asan/
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  build="$top/build-asan"
  flags=(-DCMAKE_BUILD_TYPE=Debug -DVOSSIK_SANITIZE=ON)
fi
jobs=$(nproc 2>/dev/null || echo 2)

"$top/tools/install-deps.sh"
# The source checks come first: they take a second and need no build.
python3 "$top/tools/check_layers.py" "$top"
find "$top/src" "$top/tests" \( -name '*.h' -o -name '*.cc' \) -print0 | xargs -0 clang-format --dry-run --Werror
cmake -S "$top" -B "$build" "${flags[@]}" -DVOSSIK_WERROR=ON -DBUILD_TESTING=ON -DVOSSIK_TESTS=ON
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -LE e2e -j "$jobs"
# The end-to-end tests time keys in a terminal: one at a time.
ctest --output-on-failure -L e2e
