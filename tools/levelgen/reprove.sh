#!/usr/bin/env bash
# Proves again the levels too big for the test run: every level in content/levels/PROOFS
# whose recorded search went over a million states (all of them with --all) is solved by
# the level tool, and its optimum must equal the recorded one.
#   tools/levelgen/reprove.sh [BUILD_DIR] [--all]
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
min=1000000
[[ "${2:-}" == "--all" || "${1:-}" == "--all" ]] && min=0
[[ "$build" == "--all" ]] && build=build
tool="$build/tools/leveltool"
faults=0
while read -r id optimum states seconds; do
  [[ -z "$id" || "$id" == \#* ]] && continue
  (( states > min )) || continue
  start=$(date +%s%N)
  got=$("$tool" solve "content/levels/$id.lev" --max-states $((states * 2 + 1000)) 2>/dev/null | head -n 1)
  took=$(( ($(date +%s%N) - start) / 1000000 ))
  if [[ "$got" == "optimal $optimum" ]]; then
    echo "$id optimal $optimum (${took} ms)"
  else
    echo "$id: expected optimal $optimum, got '$got'"
    faults=$((faults + 1))
  fi
done < content/levels/PROOFS
exit $((faults > 0))
