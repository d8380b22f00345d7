#!/usr/bin/env bash
# Console program: command-file throughput, time to the first prompt, peak memory.
# Usage: bench/console_bench.sh [build dir]   (targets: >= 500000 lines/s, < 20 ms, < 30 MB)
set -euo pipefail
build="${1:-build}"
bin="$(cd "$build" && pwd)/latix-console"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
/usr/bin/python3 - <<'PY'
cmds = ["ndlg", "t 'benchmark'", "echo 'x'", "sh 0.3", "bsn 3", "sw 7", "pst", "oi"]
with open("many.lxf", "w") as f:
    for i in range(200000):
        f.write(cmds[i % len(cmds)] + "\n")
PY
lines=200000
start=$(date +%s.%N)
"$bin" many.lxf < /dev/null > /dev/null
end=$(date +%s.%N)
rate=$(echo "$lines / ($end - $start)" | bc)
echo "command file: $lines lines in $(echo "$end - $start" | bc) s = $rate lines/s (target >= 500000)"

# time to the first prompt: the program ends at once on end of input after its first prompt
best=999
for i in 1 2 3 4 5 6 7 8 9 10; do
  s=$(date +%s%N); "$bin" < /dev/null > /dev/null; e=$(date +%s%N)
  ms=$(( (e - s) / 1000000 )); [ $ms -lt $best ] && best=$ms
done
echo "start to first prompt and exit: ${best} ms (target < 20 ms)"
rss=$( { /usr/bin/time -f "%M" "$bin" many.lxf < /dev/null > /dev/null; } 2>&1 | tail -1)
echo "peak resident memory: $((rss / 1024)) MB (target < 30 MB)"
