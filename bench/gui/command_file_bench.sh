#!/usr/bin/env bash
# A command file of 10 000 short commands, run by the console program and by the desktop program
# (offscreen platform unless a display is given) side by side; the desktop program should take
# at most 3 times the console program's time.
# Usage: bench/gui/command_file_bench.sh [build dir] [runs]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
runs="${2:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
/usr/bin/python3 - <<'PY'
cmds = ["ndlg", "t 'benchmark'", "echo 'x'", "sh 0.3", "bsn 3", "sw 7", "pst", "oi"]
with open("many.lxf", "w") as f:
    for i in range(10000):
        f.write(cmds[i % len(cmds)] + "\n")
    f.write("end\n")
PY
best() {  # best wall time of $runs runs, in ms
  local b=999999 s e ms
  for _ in $(seq "$runs"); do
    s=$(date +%s%N); "$@" > /dev/null 2>&1 < /dev/null; e=$(date +%s%N)
    ms=$(( (e - s) / 1000000 )); [ "$ms" -lt "$b" ] && b=$ms
  done
  echo "$b"
}
console=$(best "$build/latix-console" many.lxf)
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export XDG_CONFIG_HOME="$work/config"
desktop=$(best "$build/latix" many.lxf)
empty=$(printf 'end\n' > empty.lxf; best "$build/latix" empty.lxf)
echo "console program:  10000 commands in ${console} ms"
echo "desktop program:  10000 commands in ${desktop} ms (start and end alone: ${empty} ms)"
echo "ratio desktop/console: $(echo "scale=2; $desktop / ($console + 0.001)" | bc) (target <= 3)"
echo "ratio without the window's start: $(echo "scale=2; ($desktop - $empty) / ($console + 0.001)" | bc)"
