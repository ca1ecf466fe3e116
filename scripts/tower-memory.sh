#!/usr/bin/env bash
# Long demolition, measured from outside: a 40-block tower is built, loses its
# foot to a hold and falls, N times over; prints the run's peak resident memory
# for 1 cycle and for N cycles (default 200). The two should differ by well
# under 2 MB: nothing of a destroyed block stays once it is gone.
# Usage: scripts/tower-memory.sh [CYCLES] (after a build in build/).
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${QUARRY_BUILD_DIR:-build}/quarrystead
cycles=${1:-200}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

scenario() {
  echo "teleport 0 1 -2"
  echo "look 0 12"  # the eye stands 2.1 up: this aims at the foot
  for ((c = 0; c < $1; c++)); do
    for ((y = 1; y <= 40; y++)); do echo "place Stone 0 $y 3"; done
    echo "frames 3"
    echo "hold 640 360 1.2"
    echo "wait 6"
  done
  echo "dump $dir/end.json"
}

peak() {
  scenario "$1" > "$dir/run.txt"
  /usr/bin/time -f "%M" -o "$dir/rss" "$exe" --headless --script "$dir/run.txt" > /dev/null 2>&1
  grep -Eq '"blocks": *\[ *\]' "$dir/end.json" || { echo "blocks are left standing after $1 cycles" >&2; exit 1; }
  cat "$dir/rss"
}

one=$(peak 1)
many=$(peak "$cycles")
echo "peak resident memory: 1 cycle ${one} KB, $cycles cycles ${many} KB ($((many - one)) KB more)"
