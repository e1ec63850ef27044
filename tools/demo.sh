#!/usr/bin/env bash
# Builds Vossik (the program only: the demo needs no test tools), makes the
# example board with the board maker in a scratch folder, creates its roster
# with "/1" and runs the daily event on it, then shows what the run did.
#   tools/demo.sh [SCRATCH-FOLDER]     (default: scratch/demo)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
scratch=${1:-"$top/scratch/demo"}

"$top/tools/install-deps.sh" --demo
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$(nproc 2>/dev/null || echo 2)" --target vossik >/dev/null

rm -rf "$scratch"
mkdir -p "$scratch"
python3 "$top/tools/make_board.py" "$scratch" --users 40 --seed 1 --relative
cd "$scratch"
echo "== vossik /1 (create the roster) in $scratch"
"$top/build/vossik" /1 </dev/null
echo "== vossik (the daily event)"
"$top/build/vossik" </dev/null
echo "== members.dat: $(( $(stat -c %s members.dat) / 139 )) members"
echo "== vossik.log"
cat vossik.log
