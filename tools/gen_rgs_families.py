#!/usr/bin/python3
"""Families of disguised settings for the space-group determination, from cctbx's 530 settings.

Run with Debian's interpreter, which carries python3-cctbx:

    /usr/bin/python3 tools/gen_rgs_families.py                 # tests/data/rgs_families_sample.txt
    /usr/bin/python3 tools/gen_rgs_families.py --all OUT       # every family of every setting
                                                               # (OUT and OUT-skewed)

Each setting (a cell of volume 1000 that suits it, all its operations) is disguised in these
ways, one case each:

  grid      origin shift on the grid of twelfths
  offgrid   origin shift off that grid
  basis     unimodular change of basis (the cell follows)
  shuffle   operations in random order, translations offset by whole cells
  noise     noise of up to 1e-4 on every translation
  dropped   one operation left out (the rest still generate the group)
  skewed    a random unimodular change of basis with entries up to 2 (a sheared, acute or
            nearly flat cell) and noise of up to 1e-4 on every translation
  primitive a centred setting in its Niggli-reduced primitive cell (cctbx), whose operations
            carry the centring as fractional translations along skewed axes; settings
            without centring get the skewed disguise

The first six families are sampled into tests/data/rgs_families_sample.txt, skewed and
primitive into tests/data/rgs_skewed_sample.txt (each with a seed of its own).

A case is written like the cross-check data (SETTING, CELL, OP ..., STD ..., END) with the
family after the symbol; STD lists the standard setting the determination must reach (unique
axis b, cell choice 1, origin choice 2, rhombohedral axes). The sample keeps a fixed-seed
selection of cases for the unit tests; the full run is checked by bench/bench_spacegroup.
"""
import argparse
import math
import os
import random
from fractions import Fraction

from cctbx import sgtbx

from gen_rgs_crosscheck import standard_info

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_SAMPLE = os.path.join(ROOT, "tests", "data", "rgs_families_sample.txt")
FAMILIES = ["grid", "offgrid", "basis", "shuffle", "noise", "dropped"]
# Later families, sampled into a file of their own so that the first sample stays as it was.
SKEWED_FAMILIES = ["skewed", "primitive"]
OUT_SKEWED = os.path.join(ROOT, "tests", "data", "rgs_skewed_sample.txt")
SKEWED_SEED = 20261218
SAMPLE_SEED = 20261215
SAMPLE_EVERY = 5  # the sample keeps one case in this many
# Unimodular changes of basis (columns: new axes in terms of the old), all right-handed.
BASES = [
    ((1, 0, 0), (1, 1, 0), (0, 0, 1)),
    ((1, 0, 1), (0, 1, 0), (0, 0, 1)),
    ((1, 0, 0), (0, 1, 0), (1, 1, 1)),
    ((0, 1, 0), (0, 0, 1), (1, 0, 0)),
    ((1, 1, 0), (0, 1, 1), (0, 0, 1)),
    ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
]


def ops_of(group):
    """(W, t) with W rows of ints and t Fractions in [0, 1)."""
    out = []
    for op in group.all_ops():
        op = op.mod_positive()
        r = op.r().num()
        t = [Fraction(x, op.t().den()) for x in op.t().num()]
        out.append(([list(r[0:3]), list(r[3:6]), list(r[6:9])], list(t)))
    return out


def fmt_term(coef, var):
    if coef == 0:
        return ""
    sign = "-" if coef < 0 else "+"
    mag = abs(coef)
    return sign + (var if mag == 1 else "%d%s" % (mag, var))


def op_text(w, t):
    """x,y,z text with decimal translations (non-negative, so the reader takes them)."""
    parts = []
    for r in range(3):
        s = "".join(fmt_term(w[r][c], "xyz"[c]) for c in range(3))
        s = s[1:] if s.startswith("+") else s
        x = float(t[r])
        if abs(x) > 1e-12:
            s += "+%.6f" % x
        parts.append(s)
    return ",".join(parts)


def matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def matvec(a, v):
    return [sum(a[i][k] * v[k] for k in range(3)) for i in range(3)]


def inverse(m):
    a = [[Fraction(x) for x in row] for row in m]
    det = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    cof = [[(a[(j + 1) % 3][(i + 1) % 3] * a[(j + 2) % 3][(i + 2) % 3] -
             a[(j + 1) % 3][(i + 2) % 3] * a[(j + 2) % 3][(i + 1) % 3]) for j in range(3)]
           for i in range(3)]
    return [[cof[i][j] / det for j in range(3)] for i in range(3)]


def shifted(ops, s):
    """Origin shift s: t' = t + W s - s."""
    out = []
    for w, t in ops:
        ws = matvec(w, s)
        out.append((w, [(t[i] + ws[i] - s[i]) % 1 for i in range(3)]))
    return out


def new_cell(cell, p):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    g = [[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca],
         [a * c * cb, b * c * ca, c * c]]
    h = [[sum(p[k][i] * g[k][l] * p[l][j] for k in range(3) for l in range(3))
          for j in range(3)] for i in range(3)]
    ln = [math.sqrt(h[i][i]) for i in range(3)]
    ang = lambda i, j: math.degrees(math.acos(h[i][j] / (ln[i] * ln[j])))
    return (ln[0], ln[1], ln[2], ang(1, 2), ang(0, 2), ang(0, 1))


def skew_matrix(rng):
    """A right-handed unimodular matrix with entries in -2..2, not the identity."""
    while True:
        m = [[rng.randint(-2, 2) for _ in range(3)] for _ in range(3)]
        det = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))
        if det == 1 and m != [[1, 0, 0], [0, 1, 0], [0, 0, 1]]:
            return m


def rebased(cell, ops, p):
    """Operations and cell in the new axes p (columns in terms of the old), closed over the old
    lattice translations that fall inside the new cell."""
    pi = inverse(p)
    out = {}
    lattice = [[Fraction(0)] * 3]
    for i in range(-3, 4):
        for j in range(-3, 4):
            for k in range(-3, 4):
                f = matvec(pi, [i, j, k])
                if all(0 <= x < 1 for x in f):
                    lattice.append(f)
    for w, t in ops:
        w2 = matmul(matmul(pi, w), p)
        if any(x.denominator != 1 for row in w2 for x in map(Fraction, row)):
            raise ValueError("not a lattice basis")
        w2 = [[int(x) for x in row] for row in w2]
        t2 = matvec(pi, t)
        for l in lattice:
            tt = tuple((t2[i] + l[i]) % 1 for i in range(3))
            out[(tuple(map(tuple, w2)), tt)] = (w2, list(tt))
    return new_cell(cell, p), list(out.values())


def noisy(ops, rng):
    return [(w, [x + Fraction(round(rng.uniform(0, 1e-4), 7)).limit_denominator(10**7)
                 for x in t]) for w, t in ops]


def disguise(family, cell, ops, rng, info=None):
    if family == "primitive" and info is not None and info.group().n_ltr() > 1:
        prim = info.change_of_basis_op_to_primitive_setting()
        uc = info.any_compatible_unit_cell(volume=1000)
        # New axes in terms of the old (as TZ takes them): the inverse of cctbx's change of basis.
        m = prim.c_inv().r().as_rational()
        p = [[Fraction(m[3 * r + c].numerator(), m[3 * r + c].denominator()) for c in range(3)]
             for r in range(3)]
        cell2, ops2 = rebased(cell, ops, p)
        # and a Niggli reduction of the primitive cell, as a further unimodular change
        puc = uc.change_basis(prim)
        red = puc.niggli_reduction().r_inv()
        q = [[int(red[3 * r + c]) for c in range(3)] for r in range(3)]
        if (q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
                q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
                q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0])) < 0:
            q = [[-x for x in row] for row in q]
        cell3, ops3 = rebased(cell2, ops2, q)
        return cell3, noisy(ops3, rng)
    if family in ("skewed", "primitive"):
        for _ in range(50):
            p = skew_matrix(rng)
            c = new_cell(cell, p)
            if min(c[3:]) > 15 and max(c[3:]) < 165 and sum(c[3:]) < 355:
                break
        cell2, ops2 = rebased(cell, ops, p)
        return cell2, noisy(ops2, rng)
    if family == "grid":
        s = [Fraction(rng.randrange(12), 12) for _ in range(3)]
        return cell, shifted(ops, s)
    if family == "offgrid":
        s = [Fraction(round(rng.uniform(0.0, 1.0), 4)).limit_denominator(10000) for _ in range(3)]
        return cell, shifted(ops, s)
    if family == "basis":
        cols = rng.choice(BASES)
        p = [[cols[c][r] for c in range(3)] for r in range(3)]
        pi = inverse(p)
        out = []
        for w, t in ops:
            w2 = matmul(matmul(pi, w), p)
            out.append(([[int(x) for x in row] for row in w2], [x % 1 for x in matvec(pi, t)]))
        return new_cell(cell, p), out
    if family == "shuffle":
        out = [(w, [x + rng.randrange(3) for x in t]) for w, t in ops]
        rng.shuffle(out)
        return cell, out
    if family == "noise":
        return cell, [(w, [x + Fraction(round(rng.uniform(0, 1e-4), 7)).limit_denominator(10**7)
                           for x in t]) for w, t in ops]
    if family == "dropped":
        out = list(ops)
        if len(out) > 2:
            del out[rng.randrange(1, len(out))]
        return cell, out
    raise ValueError(family)


def cases(rng, families=FAMILIES):
    index = 0
    for symbol in sgtbx.space_group_symbol_iterator():
        index += 1
        info = sgtbx.space_group_info(symbol=symbol.universal_hermann_mauguin())
        group = info.group()
        number = info.type().number()
        uc = info.any_compatible_unit_cell(volume=1000).parameters()
        std = standard_info(number).group()
        std_ops = [op.mod_positive().as_xyz() for op in std.all_ops()]
        name = info.type().lookup_symbol().replace(" ", "")
        for family in families:
            cell, ops = disguise(family, uc, ops_of(group), rng, info)
            yield index, number, name, family, cell, ops, std_ops


def write(path, keep, families=FAMILIES, seed=SAMPLE_SEED):
    rng = random.Random(seed)
    lines = ["# Generated by tools/gen_rgs_families.py from cctbx; do not edit."]
    k = 0
    for index, number, name, family, cell, ops, std_ops in cases(rng, families):
        k += 1
        if not keep(k):
            continue
        lines.append("SETTING %d %d %s %s" % (index, number, name, family))
        lines.append("CELL " + " ".join("%.5f" % x for x in cell))
        lines.extend("OP " + op_text(w, t) for w, t in ops)
        lines.extend("STD " + s for s in std_ops)
        lines.append("END")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--all", metavar="OUT", help="write every case to OUT")
    args = ap.parse_args()
    if args.all:
        write(args.all, lambda k: True)
        root, ext = os.path.splitext(args.all)
        write(root + "-skewed" + ext, lambda k: True, SKEWED_FAMILIES, SKEWED_SEED)
    else:
        write(OUT_SAMPLE, lambda k: k % SAMPLE_EVERY == 1)
        write(OUT_SKEWED, lambda k: k % SAMPLE_EVERY == 1, SKEWED_FAMILIES, SKEWED_SEED)


if __name__ == "__main__":
    main()
