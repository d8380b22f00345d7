#!/usr/bin/env bash
# The desktop program's start beside a minimal Qt 6 window's (bench/gui/minimal_window.cpp): the
# best wall time of a start that ends at once (a command file of "end"), offscreen unless a
# platform is given. Goal: at most 1.3 times the minimal window.
# Usage: bench/gui/start_bench.sh [build dir] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
default_runs=10
source "$here/best_of.sh"
printf 'end\n' > empty.lxf
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export XDG_CONFIG_HOME="$work/config"
ours=$(best "$build/latix" empty.lxf)
peer=$(best "$build/bench/gui/minimal_window")
echo "desktop start and end:     ${ours} ms"
echo "minimal Qt 6 window:       ${peer} ms"
echo "ratio: $(echo "scale=2; $ours / ($peer + 0.001)" | bc) (goal <= 1.3)"
