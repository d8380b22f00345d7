#!/usr/bin/python3
"""gemmi's NeighborSearch on the structures of bench/bench_distances.cpp: every atom as a
centre, atoms within 3.0 A. Prints the best of five timings (populate + searches)
and the number of contacts, to set beside the table search's figures.

Usage: /usr/bin/python3 bench/gemmi_neighbours.py   (Debian: apt-get install python3-gemmi)
"""
import math
import time

import gemmi

STEPS = (0.7548776662466927, 0.5698402909980532, 0.4301597090019468)


def position(n, atoms):
    """Site n - 1 of a cubic grid with at least `atoms` sites, moved by up to 0.15 of a spacing
    along each axis."""
    m = math.ceil(atoms ** (1.0 / 3.0) - 1e-9)
    site = ((n - 1) // (m * m), (n - 1) // m % m, (n - 1) % m)
    return [(site[i] + 0.5 + 0.3 * (n * STEPS[i] - math.floor(n * STEPS[i])) - 0.15) / m
            for i in range(3)]


def add_atom(st, chain, serial, element, fractional):
    """Appends an atom of `element` at `fractional` to `chain`, as residue `serial` of its own."""
    res = gemmi.Residue()
    res.name = "X"
    res.seqid = gemmi.SeqId(serial, " ")
    atom = gemmi.Atom()
    atom.name = element
    atom.element = gemmi.Element(element)
    atom.pos = st.cell.orthogonalize(gemmi.Fractional(*fractional))
    res.add_atom(atom)
    chain.add_residue(res)


def structure(atoms, group):
    ops = gemmi.find_spacegroup_by_name(group).operations()
    a = (18.0 * atoms * len(ops)) ** (1.0 / 3.0)
    st = gemmi.Structure()
    st.cell = gemmi.UnitCell(a, a, a, 90, 90, 90)
    st.spacegroup_hm = group
    model = gemmi.Model("1")
    chain = gemmi.Chain("A")
    for n in range(1, atoms + 1):
        add_atom(st, chain, n, "C", position(n, atoms))
    model.add_chain(chain)
    st.add_model(model)
    st.setup_cell_images()
    return st


def table(st):
    """Populates the search and asks for the atoms around every atom; returns the number of
    marks found besides the centres themselves."""
    model = st[0]
    ns = gemmi.NeighborSearch(model, st.cell, 5).populate()
    found = 0
    for res in model[0]:
        found += len(ns.find_atoms(res[0].pos, "\0", radius=3.0)) - 1
    return found


def main():
    for group, sizes in (("P 1", (500, 2000, 5000, 9997)),
                         ("F d -3 m:2", (125, 250, 500, 1000, 2000))):
        for atoms in sizes:
            st = structure(atoms, group)
            best = math.inf
            for _ in range(5):
                start = time.perf_counter()
                contacts = table(st)
                best = min(best, time.perf_counter() - start)
            print(f"{group:12s} {atoms:5d} atoms: {best * 1000:9.2f} ms, {contacts} contacts")


if __name__ == "__main__":
    main()
