#!/usr/bin/env bash
# Installs what building Vossik and running its tests need, from Debian's
# packages: as root directly, otherwise through sudo when it asks no
# password; without either it only checks and says what is missing.
#   tools/install-deps.sh          everything tools/check.sh uses
#   tools/install-deps.sh --demo   only what tools/demo.sh uses: a compiler,
#                                  CMake and Python for the board maker
set -euo pipefail

build=(cmake make g++)
if [ "${1:-}" = "--demo" ]; then
  packages=("${build[@]}" python3)
else
  # GoogleTest for the unit tests; pyte, faketime, tmux and dosbox for the
  # end-to-end tests, strace for the one that counts system calls; man-db for
  # the manual page; dpkg-dev, file and lintian to make and check the Debian
  # package; clang-format for the source checks.
  packages=("${build[@]}" googletest libgtest-dev python3 python3-pyte faketime tmux dosbox strace man-db dpkg-dev
    file lintian clang-format)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  run=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  run=(sudo)
else
  echo "install-deps: please install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${run[@]}" apt-get update -qq
"${run[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
