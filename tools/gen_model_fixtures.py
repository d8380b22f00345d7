#!/usr/bin/python3
"""Writes the cross-check fixtures of the cell and symmetry code from cctbx.

Run with Debian's interpreter, which has python3-cctbx:
    /usr/bin/python3 tools/gen_model_fixtures.py
Outputs (committed):
    tests/data/cells.txt         random valid cells with basis matrix, metric, reciprocal
                                 constants and volume
    tests/data/symop_texts.txt   operation texts in several spellings with their twelve numbers
                                 and the symbolic form the writer must give
    tests/data/settings.txt      the 530 space-group settings: order, a small generator set
                                 and every operation
"""
import os
import random

from cctbx import sgtbx, uctbx

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")


def valid_cell(rng):
    while True:
        a, b, c = (rng.uniform(2.0, 30.0) for _ in range(3))
        al, be, ga = (rng.uniform(40.0, 140.0) for _ in range(3))
        if al + be + ga > 355.0:
            continue
        if al - be - ga > -5 or be - al - ga > -5 or ga - al - be > -5:
            continue
        # Round to what a user types, so both sides start from the same numbers.
        return [round(a, 4), round(b, 4), round(c, 4), round(al, 3), round(be, 3), round(ga, 3)]


def write_cells():
    rng = random.Random(20240603)
    with open(os.path.join(OUT, "cells.txt"), "w") as f:
        f.write("# a b c alpha beta gamma | M (row by row) | G11 G22 G33 G12 G13 G23 |"
                " a* b* c* alpha* beta* gamma* | V\n")
        for _ in range(200):
            p = valid_cell(rng)
            uc = uctbx.unit_cell(p)
            fields = [p, uc.orthogonalization_matrix(), uc.metrical_matrix(),
                      uc.reciprocal_parameters(), [uc.volume()]]
            f.write(" | ".join(" ".join("%.9g" % x for x in grp) for grp in fields) + "\n")


def twelfths(op):
    return all(abs(t * 12 - round(t * 12)) < 1e-9 for t in op.as_double_array()[9:])


def numbers(op):
    r = op.as_double_array()
    t = r[9:]
    return [t[0], r[0], r[1], r[2], t[1], r[3], r[4], r[5], t[2], r[6], r[7], r[8]]


def spellings(op, rng):
    """A few ways a user may type the operation."""
    plain = op.as_xyz()
    yield plain
    yield op.as_xyz(False, True, "XYZ", ",")
    yield op.as_xyz(False, False, "xyz", " , ")
    yield op.as_xyz(True, rng.random() < 0.5, "xyz", ",")


def write_texts():
    rng = random.Random(7)
    seen = set()
    with open(os.path.join(OUT, "symop_texts.txt"), "w") as f:
        f.write("# text | t1 s11 s12 s13 t2 s21 s22 s23 t3 s31 s32 s33 | written form\n")
        for sym in sgtbx.space_group_symbol_iterator():
            g = sgtbx.space_group(sym.hall())
            for op in g.all_ops():
                op = op.mod_positive()
                key = op.as_xyz()
                if key in seen or not twelfths(op):
                    continue
                seen.add(key)
                written = op.as_xyz(False, True, "XYZ", ", ")
                nums = " ".join("%.9g" % x for x in numbers(op))
                for text in spellings(op, rng):
                    f.write("%s | %s | %s\n" % (text, nums, written))


def generators(group):
    """A small generator set: operations in listing order that the ones taken so far do not
    generate."""
    ops = [op.mod_positive() for op in group.all_ops()]
    gens = []
    sub = sgtbx.space_group()
    for op in ops:
        if sub.order_z() == group.order_z():
            break
        if op.is_unit_mx():
            continue
        known = set(o.mod_positive().as_xyz() for o in sub.all_ops())
        if op.as_xyz() in known:
            continue
        gens.append(op)
        sub.expand_smx(op)
    assert sub.order_z() == group.order_z()
    return gens


def write_settings():
    with open(os.path.join(OUT, "settings.txt"), "w") as f:
        f.write("# setting <symbol> <order>, then gen <xyz> lines, then op <xyz> lines\n")
        for sym in sgtbx.space_group_symbol_iterator():
            g = sgtbx.space_group(sym.hall())
            f.write("setting %s %d\n" % (sym.universal_hermann_mauguin().replace(" ", ""),
                                         g.order_z()))
            for op in generators(g):
                f.write("gen %s\n" % op.as_xyz())
            for op in g.all_ops():
                f.write("op %s\n" % " ".join("%.9g" % x for x in numbers(op.mod_positive())))


if __name__ == "__main__":
    write_cells()
    write_texts()
    write_settings()
