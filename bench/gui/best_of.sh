# Sourced by the start and command-file benchmarks, with their arguments [build dir] [runs]:
# sets `build` and `runs` (default $default_runs), works in a temporary directory that goes
# at the end, and defines best <command...>: the best wall time of $runs runs, in ms (output
# and input discarded).
build="$(cd "${1:-build}" && pwd)"
runs="${2:-$default_runs}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
best() {
  local b=999999 s e ms
  for _ in $(seq "$runs"); do
    s=$(date +%s%N); "$@" > /dev/null 2>&1 < /dev/null; e=$(date +%s%N)
    ms=$(( (e - s) / 1000000 )); [ "$ms" -lt "$b" ] && b=$ms
  done
  echo "$b"
}
