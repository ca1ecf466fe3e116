#!/usr/bin/env bash
# Random play on a sanitizer build (ASan + UBSan): a few seeds on the desktop
# and phone schemes and an odd screen, side by side, about a minute in all.
# Exits non-zero when a run reports a broken invariant or a sanitizer finding.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${QUARRY_SANITIZE_BUILD_DIR:-build-sanitize}
seconds=${QUARRY_BOT_SECONDS:-90}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARRY_SANITIZE=ON
cmake --build "$build" --parallel --target quarrystead
export SDL_AUDIODRIVER=dummy UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A picture from the sanitizer-built game: LeakSanitizer fails the run if the GL
# driver's memory is reported lost at exit.
if ! "$build/quarrystead" --headless --frames 5 --screenshot "$build/shot.png" > "$build/shot.log" 2>&1; then
  echo "sanitizer-built screenshot run failed:"
  tail -n 40 "$build/shot.log"
  exit 1
fi
runs=("--seed 1" "--seed 2 --mobile" "--seed 3 --width 4000 --height 300")
pids=()
for i in "${!runs[@]}"; do
  # shellcheck disable=SC2086
  "$build/quarrystead" --bot "$seconds" ${runs[$i]} --log-level warning > "$build/bot-$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!runs[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "bot run '${runs[$i]}' failed:"
    tail -n 40 "$build/bot-$i.log"
    failed=1
  else
    grep "^\[bot\] done" "$build/bot-$i.log" || true
  fi
done
exit $failed
