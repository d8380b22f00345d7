#!/usr/bin/python3
"""Loading, saving, CIF import and the distance table beside gemmi, in one run.

Runs build/bench/bench_io (each command timed inside the program: GET and PUTC of a structure
file of 9997 atoms, LCIF of 500 / 5000 / 9997 anisotropic sites, ATAB of a P1 structure of
9997 atoms with its output) and gemmi on the files it leaves behind, and prints medians of five
rounds of each side by side (wall clock; CPU time of ours in brackets).

Usage (Debian: apt-get install python3-gemmi; configure with -DLATIX_BENCH=ON):
    /usr/bin/python3 bench/io_bench.py [build dir [build dir of an earlier version]]
With a second build directory its bench_io runs too, and its figures stand beside ours.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import gemmi

ROUNDS = 5
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
before = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
work = tempfile.mkdtemp(prefix="latix-io-bench-")
os.chdir(work)


def bench_io(build_dir):
    """Medians of bench_io's figures (wall and CPU ms) by benchmark name."""
    result = subprocess.run(
        [os.path.join(build_dir, "bench", "bench_io"), "--benchmark_format=json",
         "--benchmark_repetitions=%d" % ROUNDS, "--benchmark_report_aggregates_only=true"],
        check=True, capture_output=True, text=True)
    medians = {}
    for b in json.loads(result.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"].replace("/manual_time", "")] = (b["real_time"], b["cpu_time"])
    return medians


earlier = bench_io(before) if before else {}
ours = bench_io(build)


def median_ms(work_fn):
    times = []
    for _ in range(ROUNDS):
        t = time.perf_counter()
        work_fn()
        times.append((time.perf_counter() - t) * 1000)
    return statistics.median(times)


def small_structure(name):
    block = gemmi.cif.read(name).sole_block()
    return gemmi.make_small_structure_from_block(block)


# the structure file's counterpart: the same 9997 sites as a CIF document
doc = gemmi.cif.read("bench_io_short.cif")
doc.write_file("bench_io_peer.cif")
p1 = small_structure("bench_io_p1.cif")


def neighbours():
    st = gemmi.Structure()
    st.cell = p1.cell
    st.spacegroup_hm = "P 1"
    model = gemmi.Model("1")
    chain = gemmi.Chain("A")
    res = gemmi.Residue()
    res.name = "X"
    for site in p1.sites:
        atom = gemmi.Atom()
        atom.name = "C"
        atom.element = gemmi.Element("C")
        atom.pos = p1.cell.orthogonalize(site.fract)
        res.add_atom(atom)
    chain.add_residue(res)
    model.add_chain(chain)
    st.add_model(model)
    st.setup_cell_images()
    ns = gemmi.NeighborSearch(st[0], st.cell, 5).populate()
    for atom in st[0]["A"][0]:
        ns.find_atoms(atom.pos, "\0", radius=3.0)


rows = [
    ("GET of a 9997-atom structure file", "BM_Get9997", "gemmi CIF read",
     lambda: median_ms(lambda: gemmi.cif.read("bench_io_peer.cif"))),
    ("PUTC of it", "BM_Putc9997", "gemmi CIF write",
     lambda: median_ms(lambda: doc.write_file("bench_io_peer_out.cif"))),
]
for n in (500, 5000, 9997):
    rows.append(("LCIF of %d anisotropic sites" % n, "BM_Lcif/%d" % n,
                 "gemmi read + small structure",
                 lambda n=n: median_ms(lambda: small_structure("bench_io_%d.cif" % n))))
rows.append(("ATAB P1 9997 atoms, with its output", "BM_AtabP1/9997",
             "gemmi NeighborSearch (set-up + search)", lambda: median_ms(neighbours)))

print("%-36s %18s %18s %9s  %-38s %6s" %
      ("work", "before ms (cpu)", "ours ms (cpu)", "peer ms", "peer", "ratio"))
for what, key, peer_name, peer in rows:
    wall, cpu = ours[key]
    was = "%8.1f (%6.1f)" % earlier[key] if key in earlier else "-"
    peer_ms = peer()
    print("%-36s %18s %8.1f (%6.1f) %9.1f  %-38s %6.2f" %
          (what, was, wall, cpu, peer_ms, peer_name, wall / peer_ms))
