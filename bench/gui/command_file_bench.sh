#!/usr/bin/env bash
# A command file of 10 000 short commands, run by the console program and by the desktop program
# (offscreen platform unless a display is given) side by side; the desktop program should take
# at most 3 times the console program's time.
# Usage: bench/gui/command_file_bench.sh [build dir] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
default_runs=3
source "$here/best_of.sh"
/usr/bin/python3 - <<'PY'
cmds = ["ndlg", "t 'benchmark'", "echo 'x'", "sh 0.3", "bsn 3", "sw 7", "pst", "oi"]
with open("many.lxf", "w") as f:
    for i in range(10000):
        f.write(cmds[i % len(cmds)] + "\n")
    f.write("end\n")
PY
console=$(best "$build/latix-console" many.lxf)
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export XDG_CONFIG_HOME="$work/config"
desktop=$(best "$build/latix" many.lxf)
empty=$(printf 'end\n' > empty.lxf; best "$build/latix" empty.lxf)
echo "console program:  10000 commands in ${console} ms"
echo "desktop program:  10000 commands in ${desktop} ms (start and end alone: ${empty} ms)"
echo "ratio desktop/console: $(echo "scale=2; $desktop / ($console + 0.001)" | bc) (target <= 3)"
echo "ratio without the window's start: $(echo "scale=2; ($desktop - $empty) / ($console + 0.001)" | bc)"
