#!/usr/bin/env bash
# FM on crystals of 110, 440 and 1760 atoms (BM_FmMoleculeGrid) beside the peer, gemmi's
# neighbour search and a walk over the contacts on the same crystals (bench/gemmi_molecules.py).
# Usage: bench/finder_vs_gemmi.sh [build dir]   (Debian: apt-get install python3-gemmi)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
"$build/bench/bench_finder" --benchmark_filter=BM_FmMoleculeGrid --benchmark_min_time=0.5 \
  --benchmark_format=console 2>/dev/null | grep BM_
/usr/bin/python3 "$here/gemmi_molecules.py"
