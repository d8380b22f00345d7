#!/usr/bin/python3
"""gemmi reading the CIF of bench/bench_import.cpp (5000 atom sites with anisotropic
parameters): the document and the small structure with its sites, best of five timings, to set
beside the figure of BM_Lcif5000AnisotropicSites.

Usage (in the directory where bench_import ran, which leaves bench_import_5000.cif there):
    build/bench/bench_import && /usr/bin/python3 bench/gemmi_cif_read.py
"""
import sys
import time

import gemmi

NAME = sys.argv[1] if len(sys.argv) > 1 else "bench_import_5000.cif"


def read():
    block = gemmi.cif.read(NAME).sole_block()
    st = gemmi.make_small_structure_from_block(block)
    return len(st.sites), sum(1 for s in st.sites if s.aniso.nonzero())


best = None
for _ in range(5):
    t = time.perf_counter()
    sites, aniso = read()
    t = time.perf_counter() - t
    best = t if best is None else min(best, t)
print("gemmi: %d sites, %d anisotropic, best of 5: %.1f ms" % (sites, aniso, best * 1000))
