#!/usr/bin/python3
"""The peer of BM_FmMoleculeGrid (bench/bench_finder.cpp): the same crystal of molecules of 11
atoms in P 21/c, its bonded contacts found by gemmi's NeighborSearch (2.7 A between heavy atoms,
1.2 A with hydrogen) and a walk over them that gathers the molecules, hydrogen atoms only as ends.
Prints the best of five timings (populate + searches + walk) and the molecules found.

Usage: /usr/bin/python3 bench/gemmi_molecules.py   (Debian: apt-get install python3-gemmi)
"""
import math
import time

import gemmi

from gemmi_neighbours import add_atom

ATOMS = ((0, 0, 0), (1.5, 0, 0), (3, 0, 0), (0, 1.5, 0), (1.5, 1.5, 0), (3, 1.5, 0),
         (0, 3, 0), (1.5, 3, 0), (3, 3, 0), (0, 0, -1), (3, 3, -1))


def structure(molecules):
    n = 1
    while n ** 3 < molecules:
        n += 1
    a = 2.0 * n * 6.0
    b, c = 2.0 * a, n * 6.0
    st = gemmi.Structure()
    st.cell = gemmi.UnitCell(a, b, c, 90, 90, 90)
    st.spacegroup_hm = "P 1 21/c 1"
    model = gemmi.Model("1")
    chain = gemmi.Chain("A")
    serial = 0
    for m in range(molecules):
        site = (m % n, m // n % n, m // (n * n))
        origin = ((site[0] + 0.3) / (2 * n), (site[1] + 0.2) / (4 * n), (site[2] + 0.3) / n)
        for k, d in enumerate(ATOMS):
            serial += 1
            add_atom(st, chain, serial, "C" if k < 9 else "H",
                     (origin[0] + d[0] / a, origin[1] + d[1] / b, origin[2] + d[2] / c))
    model.add_chain(chain)
    st.add_model(model)
    st.setup_cell_images()
    return st


def molecules_of(st):
    model = st[0]
    ns = gemmi.NeighborSearch(model, st.cell, 5).populate()
    residues = model[0]
    hydrogen = [res[0].element.name == "H" for res in residues]
    bonded = [[] for _ in residues]
    for i, res in enumerate(residues):
        if hydrogen[i]:
            continue
        pos = res[0].pos
        for mark in ns.find_atoms(pos, "\0", radius=2.7):
            j = mark.residue_idx
            limit = 1.2 if hydrogen[i] or hydrogen[j] else 2.7
            d = math.dist((mark.x, mark.y, mark.z), (pos.x, pos.y, pos.z))
            if 0 < d <= limit:
                bonded[i].append(j)
    seen = [False] * len(residues)
    found = 0
    for first in range(len(residues)):
        if seen[first] or hydrogen[first]:
            continue
        found += 1
        seen[first] = True
        stack = [first]
        while stack:
            i = stack.pop()
            for j in bonded[i]:
                if not seen[j]:
                    seen[j] = True
                    if not hydrogen[j]:
                        stack.append(j)
    return found


def main():
    for molecules in (10, 40, 160):
        st = structure(molecules)
        best = math.inf
        for _ in range(5):
            start = time.perf_counter()
            found = molecules_of(st)
            best = min(best, time.perf_counter() - start)
        print(f"gemmi neighbours + walk, {molecules * 11:5d} atoms: {best * 1000:8.2f} ms, "
              f"{found} molecules")


if __name__ == "__main__":
    main()
