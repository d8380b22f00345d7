#!/usr/bin/python3
"""Generates the maximal-subgroup table and the Wyckoff table.

Run with Debian's interpreter, which carries python3-cctbx:

    /usr/bin/python3 tools/gen_subgroup_tables.py            # rewrite the outputs
    /usr/bin/python3 tools/gen_subgroup_tables.py --check    # compare, exit 1 on a difference
    /usr/bin/python3 tools/gen_subgroup_tables.py --gap      # also enumerate with GAP (cryst)

Sources (../shared/data/sources, see ../shared/data/README.md):
    pyxtal_wyckoff_list.csv           Wyckoff orbits of the reference settings, in the order of
                                      International Tables (general position first)
    pyxtal_t_subgroup.json            maximal translationengleiche subgroups, every conjugate
    pyxtal_k_subgroup_4ef3396.json    maximal klassengleiche subgroups (IIa, IIb, IIc), every
                                      conjugate

Letters and multiplicities come from cctbx's wyckoff_table; the representative of each letter is
the one the orbit list gives for the orbit that holds cctbx's position (the two sources name the
orbits of Pn-3m i and j the other way round; the group's operations decide). Each maximal
subgroup is checked with cctbx: the subgroup's operations carried into the group's frame by the
transformation and origin shift lie in the group, with the stated index. Conjugate subgroups are
merged into one entry per class of conjugacy in the group; isomorphic subgroups (IIc) and the
enantiomorphic partner of a subgroup already listed are dropped. With --gap the classes are
compared with GAP's MaximalSubgroupClassReps (package cryst) for every group, and the result is
written as the fixture tests/data/maximal_subgroup_classes.txt.

Outputs (committed):
    src/spacegroup/subgroup_data.cpp       the two tables
    tests/data/wyckoff_sites.txt           sample sites with cctbx's letter and multiplicity
    tests/data/maximal_subgroup_classes.txt (with --gap) GAP's classes per group
"""
import argparse
import ast
import csv
import json
import os
import random
import re
import subprocess
import sys
import tempfile
from fractions import Fraction as F

from cctbx import sgtbx

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_spacegroup_tables as gst  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCES = os.path.join(ROOT, "..", "shared", "data", "sources")
OUT_CPP = os.path.join(ROOT, "src", "spacegroup", "subgroup_data.cpp")
OUT_SITES = os.path.join(ROOT, "tests", "data", "wyckoff_sites.txt")
OUT_GAP = os.path.join(ROOT, "tests", "data", "maximal_subgroup_classes.txt")

R_GROUPS = gst.R_GROUPS
LETTERS = "abcdefghijklmnopqrstuvwxyzA"
# Enantiomorphic pairs of space-group types.
ENANTIOMORPHS = {76: 78, 91: 95, 92: 96, 144: 145, 151: 153, 152: 154, 169: 170, 171: 172,
                 178: 179, 180: 181, 212: 213}
ENANTIOMORPHS.update({v: k for k, v in list(ENANTIOMORPHS.items())})

problems = []


def report(text):
    problems.append(text)
    print(text, file=sys.stderr)


# ---------------------------------------------------------------------------------------------
# Exact affine algebra: matrices as 9-tuples (rows), vectors as 3-tuples of Fractions.

mat_mul, mat_vec, det, invert = gst.mat_mul, gst.mat_vec, gst.det, gst.invert


def mod1(v):
    return tuple(x - (x.numerator // x.denominator) for x in v)


def vadd(a, b):
    return tuple(x + y for x, y in zip(a, b))


def vsub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def to_frac_matrix(m):
    return tuple(F(x) for x in m)


def conj_op(op, p, pinv, shift):
    """An operation of the frame with basis p and origin `shift` (x_old = p x_new + shift),
    written in the old frame."""
    w, t = op
    w_old = mat_mul(p, mat_mul(w, pinv))
    t_old = vsub(vadd(mat_vec(p, t), shift), mat_vec(w_old, shift))
    return w_old, t_old


# ---------------------------------------------------------------------------------------------
# Settings: the reference setting of each number (the frame of the source lists: unique axis b,
# cell choice 1, origin choice 2, hexagonal axes), and the table's codes.

SETTINGS = gst.load_settings()
BY_CODE = {s.code: s for s in SETTINGS}
BY_NUMBER = {}
for _s in SETTINGS:
    BY_NUMBER.setdefault(_s.number, []).append(_s)


def reference(number):
    for s in BY_NUMBER[number]:
        if s.qualifier in ("", "b", "b1") and s.ext in ("", "2", "H"):
            return s
    raise KeyError(number)


def rhombohedral(number):
    return [s for s in BY_NUMBER[number] if s.ext == "R"][0]


def display_symbol(s):
    """The 8-character symbol printed for a setting: the short monoclinic symbol, no choice."""
    sym = gst.short_monoclinic(s) if 3 <= s.number <= 15 and s.setting == 2 else s.symbol
    assert len(sym) <= 8, sym
    return sym


def cb_affine(src, dst):
    """(A, a) with x_dst = A x_src + a, from cctbx's changes of basis to the reference setting."""
    c1 = sgtbx.space_group_info(group=sgtbx.space_group(src.hall)).change_of_basis_op_to_reference_setting()
    c2 = sgtbx.space_group_info(group=sgtbx.space_group(dst.hall)).change_of_basis_op_to_reference_setting()
    total = (c2.inverse() * c1).c()
    rden, tden = total.r().den(), total.t().den()
    a = tuple(F(int(x), rden) for x in total.r().num())
    t = tuple(F(int(x), tden) for x in total.t().num())
    moved = set()
    ainv = invert(a)
    for op in src.ops:
        # x_dst = A x_src + t: an operation of src written in dst's frame
        w, tt = conj_op(op, a, ainv, t)
        moved.add((tuple(int(x) for x in w), mod1(tt)))
    assert moved <= dst.ops, (src.full, dst.full)
    return a, t


# ---------------------------------------------------------------------------------------------
# Wyckoff positions.

def parse_affine(text):
    """'x+1/2, -y, z' -> rows (coefficients of x, y, z; constant) as Fractions."""
    rows = []
    for part in text.replace(" ", "").split(","):
        coef = [F(0)] * 3
        const = F(0)
        for sign, num, var in re.findall(r"([+-]?)(\d+(?:/\d+)?)?\*?([xyz]?)", part):
            if not num and not var:
                continue
            value = F(num) if num else F(1)
            if sign == "-":
                value = -value
            if var:
                coef["xyz".index(var)] += value
            else:
                const += value
        rows.append((tuple(coef), const))
    assert len(rows) == 3, text
    return rows


def eval_affine(rows, params):
    return tuple(sum(c * p for c, p in zip(coef, params)) + const for coef, const in rows)


def load_orbits():
    out = {}
    with open(os.path.join(SOURCES, "pyxtal_wyckoff_list.csv")) as f:
        for row in csv.reader(f):
            if row and row[0].isdigit() and len(row) > 1 and row[1]:
                out[int(row[0])] = [[parse_affine(t) for t in orbit] for orbit in ast.literal_eval(row[1])]
    assert len(out) == 230
    return out


def locus(rows):
    """The locus of an affine representative as (constant point, basis of directions)."""
    const = tuple(c for _, c in rows)
    dirs = [tuple(rows[i][0][j] for i in range(3)) for j in range(3)]
    basis = []
    for d in dirs:
        if any(d) and rank(basis + [d]) > len(basis):
            basis.append(d)
    return const, basis


def rank(vectors):
    m = [list(v) for v in vectors]
    r = 0
    for c in range(len(m[0]) if m else 0):
        piv = next((i for i in range(r, len(m)) if m[i][c] != 0), None)
        if piv is None:
            continue
        m[r], m[piv] = m[piv], m[r]
        for i in range(len(m)):
            if i != r and m[i][c] != 0:
                f = m[i][c] / m[r][c]
                m[i] = [a - f * b for a, b in zip(m[i], m[r])]
        r += 1
    return r


def coordinate_form(point, basis):
    """The locus written with coordinates as variables: for each coordinate either
    ('free',) or (coefficients over the free coordinates, constant). None when the free
    coordinates cannot be chosen among the first ones."""
    k = len(basis)
    # choose the first k coordinates whose projections of the basis are independent
    free = []
    for i in range(3):
        cand = free + [i]
        sub = [[b[j] for j in cand] for b in basis]
        if rank([tuple(r) for r in zip(*sub)]) == len(cand):
            free = cand
        if len(free) == k:
            break
    # solve: point on locus = const + sum u_j basis_j; free coordinates are the parameters.
    # coordinate i = const_i + sum_j basis_j[i] u_j, and u = S^-1 (x_free - const_free)
    if k == 0:
        return free, [((F(0),) * 3, point[i]) for i in range(3)]
    s = [[basis[j][i] for j in range(k)] for i in free]  # k x k
    sinv = inverse_small(s)
    form = []
    for i in range(3):
        row = [basis[j][i] for j in range(k)]
        # coefficient on free coordinate m: sum_j row[j] * sinv[j][m]
        coefs = [F(0)] * 3
        for mi, m in enumerate(free):
            coefs[m] = sum(row[j] * sinv[j][mi] for j in range(k))
        const = point[i] - sum(coefs[m] * point[m] for m in free)
        form.append((tuple(coefs), const))
    return free, form


def inverse_small(s):
    n = len(s)
    m = [list(r) + [F(int(i == j)) for j in range(n)] for i, r in enumerate(s)]
    for c in range(n):
        piv = next(i for i in range(c, n) if m[i][c] != 0)
        m[c], m[piv] = m[piv], m[c]
        f = m[c][c]
        m[c] = [x / f for x in m[c]]
        for i in range(n):
            if i != c and m[i][c] != 0:
                g = m[i][c]
                m[i] = [a - g * b for a, b in zip(m[i], m[c])]
    return [r[n:] for r in m]


def frac24(x):
    x = x - (x.numerator // x.denominator)
    v = x * 24
    if v.denominator != 1:
        return None
    return int(v)


def encode_position(free, form):
    """(relation type, flags, x0, y0, z0) in 24ths, or None."""
    unit = [tuple(F(int(i == j)) for j in range(3)) for i in range(3)]
    is_free = [i in free for i in range(3)]
    coefs = [c for c, _ in form]
    consts = [frac24(k) for _, k in form]
    if any(c is None for c in consts):
        return None
    fixed = [not is_free[i] and not any(coefs[i]) for i in range(3)]
    vals = [0, 0, 0]
    # type 1: each coordinate its own variable or a constant
    if all(is_free[i] or fixed[i] for i in range(3)):
        for i in range(3):
            if fixed[i]:
                vals[i] = consts[i]
        return 1, fixed, vals
    fx, fy, fz = is_free
    cx, cy, cz = coefs
    if fx and not fy:
        if cy == unit[0] or cy == tuple(-x for x in unit[0]) or cy == (F(2), F(0), F(0)):
            if cz == unit[0] and cy == unit[0] and consts[1] == 0 and consts[2] == 0:
                return 4, [False] * 3, [0, 0, 0]
            if fz or fixed[2]:
                kind = 2 if cy == unit[0] else 3 if cy[0] == -1 else 7
                if kind == 7 and consts[1] != 0:
                    return None
                return kind, [False, False, fixed[2]], [0, consts[1], consts[2] if fixed[2] else 0]
    if fy and not fz and (fx or fixed[0]):
        if cz == unit[1] or cz == tuple(-x for x in unit[1]):
            kind = 5 if cz == unit[1] else 6
            return kind, [fixed[0], False, False], [consts[0] if fixed[0] else 0, 0, consts[2]]
    return None


def pack_position(mult, code):
    kind, fixed, vals = code
    flags = fixed[0] * 4 + fixed[1] * 2 + fixed[2]
    return (mult << 21) | ((kind - 1) << 18) | (flags << 15) | (vals[0] << 10) | (vals[1] << 5) | vals[2]


GENERIC = (F(1234, 10007), F(2345, 10007), F(3456, 10007))


def cctbx_letter(position):
    """cctbx calls the 27th letter '@'; the table prints it 'A'."""
    return "A" if position.letter() == "@" else position.letter()


def wyckoff_records(orbits, sites):
    records = []
    for s in SETTINGS:
        ref = reference(s.number)
        a, t = cb_affine(s, ref)  # x_ref = a x_s + t
        ainv = invert(a)
        info = sgtbx.space_group_info(group=sgtbx.space_group(s.hall))
        group = info.group()
        cell = info.any_compatible_unit_cell(volume=1000)
        table = info.wyckoff_table()
        # pyxtal position -> cctbx letter in this setting
        ref_orbits = orbits[s.number]
        rep_by_letter = {}
        for k, orbit in enumerate(ref_orbits):
            members = []
            for rows in orbit:
                point_ref = eval_affine(rows, GENERIC)
                point_s = mat_vec(ainv, vsub(point_ref, t))
                members.append((rows, point_s))
            ss = sgtbx.site_symmetry(cell, group, [float(x) for x in members[0][1]], 0.001)
            letter = cctbx_letter(table.mapping(ss).position())
            expected = LETTERS[len(ref_orbits) - 1 - k]
            if letter != expected and s is ref:
                # settled by the group's operations: the orbit holds cctbx's position
                print("Wyckoff %s: the orbit list's %s is the orbit of %s" % (s.full, expected, letter),
                      file=sys.stderr)
            rep_by_letter[letter] = members
        entries = []
        for i in range(table.size()):
            pos = table.position(table.size() - 1 - i)
            letter, mult = cctbx_letter(pos), pos.multiplicity()
            assert letter == LETTERS[i], (s.full, letter)
            members = rep_by_letter[letter]
            code = None
            for rows, _ in members:
                # the member in this setting as an affine form of the reference parameters
                moved = []
                for r in range(3):
                    coef = tuple(sum(ainv[3 * r + c] * rows[c][0][j] for c in range(3)) for j in range(3))
                    const = sum(ainv[3 * r + c] * (rows[c][1] - t[c]) for c in range(3))
                    moved.append((coef, const))
                point, basis = locus(moved)
                free, form = coordinate_form(point, basis)
                code = encode_position(free, form)
                if code is not None:
                    if rows is not members[0][0] and s is ref:
                        report("Wyckoff %s %s: representative taken from another orbit member" % (s.full, letter))
                    break
            if code is None:
                report("Wyckoff %s %s: no representative in the seven relation types" % (s.full, letter))
                code = (1, [False] * 3, [0, 0, 0])
            entries.append(pack_position(mult, code))
            check_position(s, group, cell, table, letter, mult, code, sites)
        records.append((s.code, entries))
    return records


def decode_point(code, params):
    kind, fixed, vals = code
    v = [F(x, 24) for x in vals]
    x, y, z = params
    if kind == 1:
        return tuple(v[i] if fixed[i] else params[i] for i in range(3))
    if kind in (2, 3, 7):
        yy = x + v[1] if kind == 2 else -x + v[1] if kind == 3 else 2 * x
        return (x, yy, v[2] if fixed[2] else z)
    if kind == 4:
        return (x, x, x)
    zz = y + v[2] if kind == 5 else -y + v[2]
    return (v[0] if fixed[0] else x, y, zz)


def check_position(s, group, cell, table, letter, mult, code, sites):
    """The encoded relation, filled with generic values, lies on the position of its letter."""
    rnd = random.Random(s.code * 32 + LETTERS.index(letter))
    for trial in range(2):
        params = tuple(F(rnd.randint(1, d - 1), d) for d in (1009, 1013, 1019))
        p = decode_point(code, params)
        ss = sgtbx.site_symmetry(cell, group, [float(x) for x in p], 0.0001)
        got = table.mapping(ss).position()
        if cctbx_letter(got) != letter or got.multiplicity() != mult:
            report("Wyckoff %s %s: the encoded relation gives %s" % (s.full, letter, cctbx_letter(got)))
            return
        if trial == 0 and s.code in SITE_SAMPLE:
            # a copy of the point moved by a group operation: the assignment must find it
            ops = sorted(s.ops)
            w, tt = ops[rnd.randrange(len(ops))]
            q = mod1(vadd(mat_vec(w, p), tt))
            sites.append((s.code, q, letter, mult))


SITE_SAMPLE = {1, 2, 302, 1402, 15, 62, 6801, 6802, 139, 14801, 14802, 16601, 16602, 176, 191,
               194, 221, 22401, 22402, 225, 227, 22702, 230}


# ---------------------------------------------------------------------------------------------
# Maximal subgroups.

VALUE_TABLE = [F(0), F(-1, 3), F(1, 3), F(-2, 3), F(2, 3), F(-1, 2), F(1, 2), F(-1), F(1), F(-2),
               F(2), F(-3), F(3), F(-4), F(4)]


def column_order(a):
    return [a[3 * r + c] for c in range(3) for r in range(3)]


def encode_transformation(p, shift):
    """(origin word, matrix word), or None when an entry is not in the value table."""
    identity = p == tuple(F(int(i == j)) for i in range(3) for j in range(3))
    shift24 = [frac24(x) for x in shift]
    if any(v is None for v in shift24):
        return None
    origin = (shift24[0] << 24) | (shift24[1] << 16) | (shift24[2] << 8)
    if any(shift24) and origin <= 255:
        return None
    if identity:
        return origin, 0
    idx = []
    for v in column_order(p):
        if v not in VALUE_TABLE:
            return None
        idx.append(VALUE_TABLE.index(v))
    origin |= (idx[0] << 4) | idx[1]
    matrix = 0
    for v in idx[2:]:
        matrix = matrix * 16 + v
    if matrix == 0:
        return None
    return origin, matrix


def decode_transformation(origin, matrix):
    shift = tuple(F((origin >> b) & 255, 24) for b in (24, 16, 8)) if origin > 255 else (F(0),) * 3
    if matrix == 0:
        return tuple(F(int(i == j)) for i in range(3) for j in range(3)), shift
    idx = [(origin >> 4) & 15, origin & 15] + [(matrix >> (4 * (6 - k))) & 15 for k in range(7)]
    cols = [VALUE_TABLE[i] if i < 15 else F(0) for i in idx]
    return tuple(cols[3 * c + r] for r in range(3) for c in range(3)), shift


class Embedded:
    """A subgroup H (its setting h) inside a group G (setting g) by x_g = P x_h + p."""

    def __init__(self, g, h, p, shift):
        self.g, self.h, self.p, self.shift = g, h, p, shift
        pinv = invert(p)
        self.ops = [conj_op(op, p, pinv, shift) for op in sorted(h.ops)]
        cent = [c for c in gst.centrings(h.ops)] + [(F(0),) * 3]
        gens = [mat_vec(p, c) for c in cent]
        gens += [tuple(p[3 * r + c] for r in range(3)) for c in range(3)]
        self.lattice = hnf(gens)

    def index(self):
        return F(len(self.g.ops)) * det(self.p) / len(self.h.ops)

    def in_group(self):
        by_rot = {}
        for w, t in self.g.ops:
            by_rot.setdefault(tuple(F(x) for x in w), set()).add(t)
        for w, t in self.ops:
            if mod1(t) not in by_rot.get(w, ()):
                return False
        return True

    def canonical(self, ops=None, lattice=None):
        ops = self.ops if ops is None else ops
        lattice = self.lattice if lattice is None else lattice
        return (lattice, frozenset((w, reduce_mod(t, lattice)) for w, t in ops))


def hnf(vectors):
    """Upper-triangular basis (rows) of the lattice the vectors generate (rationals)."""
    den = 1
    for v in vectors:
        for x in v:
            den = den * x.denominator // gcd(den, x.denominator)
    rows = [[int(x * den) for x in v] for v in vectors]
    basis = []
    for c in range(3):
        # gcd elimination on column c among the remaining rows
        rows = [r for r in rows if any(r)]
        while True:
            nz = [r for r in rows if r[c] != 0]
            if len(nz) <= 1:
                break
            nz.sort(key=lambda r: abs(r[c]))
            pivot = nz[0]
            new = [pivot]
            for r in rows:
                if r is pivot:
                    continue
                if r[c] != 0:
                    q = r[c] // pivot[c]
                    r = [a - q * b for a, b in zip(r, pivot)]
                new.append(r)
            rows = new
        piv = next((r for r in rows if r[c] != 0), None)
        assert piv is not None
        if piv[c] < 0:
            piv = [-x for x in piv]
        rows = [r for r in rows if r[c] == 0]
        basis.append(piv)
    # reduce the entries above the diagonal
    for i in range(3):
        for k in range(i):
            q = basis[k][i] // basis[i][i]
            basis[k] = [a - q * b for a, b in zip(basis[k], basis[i])]
    return tuple(tuple(F(x, den) for x in r) for r in basis)


def gcd(a, b):
    while b:
        a, b = b, a % b
    return a


def reduce_mod(t, lattice):
    t = list(t)
    for i in range(3):
        row = lattice[i]
        q = t[i] // row[i]
        t = [a - q * b for a, b in zip(t, row)]
    return tuple(t)


def conjugate_forms(e, g_ops):
    """Canonical forms of every conjugate of e by an element of G."""
    forms = set()
    # translations of G modulo the subgroup's lattice
    lat = e.lattice
    steps = [2 * int((lat[i][i]).__ceil__()) + 1 for i in range(3)]
    cent = gst.centrings(e.g.ops) + [(F(0),) * 3]
    shifts = set()
    for a in range(steps[0]):
        for b in range(steps[1]):
            for c in range(steps[2]):
                for ce in cent:
                    shifts.add(reduce_mod(vadd((F(a), F(b), F(c)), ce), lat))
    for wg, tg in g_ops:
        wg = tuple(F(x) for x in wg)
        wginv = invert(wg)
        new_lat = hnf([mat_vec(wg, r) for r in lat])
        for l in shifts:
            tt = vadd(tg, l)
            ops = [conj_op(op, wg, wginv, (F(0),) * 3) for op in e.ops]
            ops = [(w, vsub(vadd(t, tt), mat_vec(w, tt))) for w, t in ops]
            forms.add(e.canonical(ops, new_lat))
    return forms


def load_subgroup_sources():
    with open(os.path.join(SOURCES, "pyxtal_t_subgroup.json")) as f:
        t = json.load(f)
    with open(os.path.join(SOURCES, "pyxtal_k_subgroup_4ef3396.json")) as f:
        k = json.load(f)
    raw = {}
    for kind, data in (("t", t), ("k", k)):
        for key, d in data.items():
            n = int(key)
            for i, sub in enumerate(d["subgroup"]):
                m = d["transformation"][i]["data"]
                p = tuple(F(m[r][c]).limit_denominator(12) for r in range(3) for c in range(3))
                shift = tuple(F(m[r][3]).limit_denominator(24) for r in range(3))
                raw.setdefault(n, []).append((kind, sub, d["index"][i], p, shift))
    # I422 lacks its subgroup F222 (index 2): a = a - b? the F cell spanned by a-b, a+b, c.
    raw[97].append(("t", 22, 2, (F(1), F(1), F(0), F(-1), F(1), F(0), F(0), F(0), F(1)),
                    (F(0),) * 3))
    return raw


def subgroup_entries(raw):
    """Per reference setting: the entries (code, index, block, P, p) after validation and the
    merging of conjugates."""
    out = {}
    for n in range(1, 231):
        g = reference(n)
        classes = []
        rotation_reps = sorted({w: (w, t) for w, t in sorted(g.ops, reverse=True)}.values())
        for kind, sub, index, p, shift in raw.get(n, []):
            if kind == "k" and (sub == n or ENANTIOMORPHS.get(n) == sub):
                continue  # isomorphic
            h = reference(sub)
            e = Embedded(g, h, p, shift)
            if not e.in_group():
                report("subgroup %d > %d: the transformation does not embed it" % (n, sub))
                continue
            if e.index() != index:
                report("subgroup %d > %d: index %s, not %d" % (n, sub, e.index(), index))
                continue
            d = det(p)
            block = 1 if kind == "t" else 2 if d == 1 else 3
            if kind == "k":
                assert d >= 1, (n, sub, d)
            form = e.canonical()
            merged = False
            for c in classes:
                if c[0][0] != sub or c[0][1] != index:
                    continue
                if c[2] is None:
                    c[2] = conjugate_forms(c[1], rotation_reps)
                if form in c[2]:
                    merged = True
                    break
            if not merged:
                classes.append([(sub, index, block, p, shift), e, None])
        kept = []
        for (sub, index, block, p, shift), e, _ in classes:
            partner = ENANTIOMORPHS.get(sub)
            if partner and any(k[0] == partner and k[1] == index and k[2] == block for k in kept):
                continue
            kept.append((sub, index, block, p, shift))
        kept.sort(key=lambda k: (k[2], k[0], k[1]))
        out[n] = kept
    return out


def table_code(number, rhombohedral_axes):
    s = rhombohedral(number) if rhombohedral_axes else reference(number)
    return s.code, display_symbol(s)


def subgroup_table(entries):
    """Headers (symbol, code, entries) for each reference setting and the seven groups in
    rhombohedral axes."""
    q_hex_to_rh = {}
    for n in R_GROUPS:
        a, t = cb_affine(rhombohedral(n), reference(n))  # x_hex = a x_rh
        assert not any(t)
        q_hex_to_rh[n] = a
    any_q = q_hex_to_rh[R_GROUPS[0]]
    assert all(q == any_q for q in q_hex_to_rh.values())
    q_inv = invert(any_q)
    headers = []
    for n in range(1, 231):
        frames = [False] + ([True] if n in R_GROUPS else [])
        for rh in frames:
            code, sym = table_code(n, rh)
            rows = []
            for sub, index, block, p, shift in entries[n]:
                pp, ss = p, shift
                if rh:  # the group in rhombohedral axes: x_hex = Q x_rh
                    pp = mat_mul(q_inv, pp)
                    ss = mat_vec(q_inv, ss)
                sub_rh = sub in R_GROUPS
                if sub_rh:
                    pp = mat_mul(pp, any_q)
                enc = encode_transformation(pp, mod1(ss))
                if enc is None:
                    report("subgroup %s > %d: transformation %s + %s not encodable" % (code, sub, pp, ss))
                    continue
                scode, ssym = table_code(sub, sub_rh)
                # round trip and a last check in the final frame
                dp, dshift = decode_transformation(*enc)
                assert dp == pp and dshift == mod1(ss), (code, sub)
                g = rhombohedral(n) if rh else reference(n)
                e = Embedded(g, BY_CODE[scode], dp, dshift)
                assert e.in_group() and e.index() == index, (code, scode)
                rows.append((ssym, (scode << 16) | (index << 8) | block, enc[0], enc[1]))
            headers.append((sym, code, rows))
    return headers


# ---------------------------------------------------------------------------------------------
# GAP: maximal subgroup classes of prime-power index (2 and 3 cover every maximal subgroup that
# is not isomorphic), their types identified with cctbx.

GAP_SCRIPT = r"""
LoadPackage("cryst");
out := OutputTextFile("%s", false);
SetPrintFormattingStatus(out, false);
for n in [1..230] do
  S := SpaceGroupOnLeftIT(3, n);
  for H in MaximalSubgroupClassReps(S, rec(primes := [2,3])) do
    AppendTo(out, "group ", n, " ", Index(S, H), "\n");
    AppendTo(out, "basis ", TranslationBasis(H), "\n");
    AppendTo(out, "gens ", GeneratorsOfGroup(H), "\n");
  od;
od;
CloseStream(out);
QUIT;
"""


def gap_classes():
    with tempfile.TemporaryDirectory() as d:
        result = os.path.join(d, "classes.txt")
        script = os.path.join(d, "classes.g")
        with open(script, "w") as f:
            f.write(GAP_SCRIPT % result)
        subprocess.run(["gap", "-q", "-b", script], check=True, stdout=subprocess.DEVNULL)
        with open(result) as f:
            text = f.read()
    classes = {}
    for block in re.split(r"(?=^group )", text, flags=re.M):
        if not block.strip():
            continue
        head, basis, gens = block.split("\n", 2)
        n, index = map(int, head.split()[1:])
        basis = ast.literal_eval(re.sub(r"(-?\d+)/(\d+)", r"'\1/\2'", basis[len("basis "):]))
        gens = gens.strip()[len("gens "):]
        gens = ast.literal_eval(re.sub(r"(-?\d+)/(\d+)", r"'\1/\2'", gens))
        classes.setdefault(n, []).append((index, identify(basis, gens)))
    return classes


def identify(basis, gens):
    b = tuple(F(str(basis[c][r])) for r in range(3) for c in range(3))  # columns = basis vectors
    binv = invert(b)
    group = sgtbx.space_group()
    for m in gens:
        w = tuple(F(str(m[r][c])) for r in range(3) for c in range(3))
        t = tuple(F(str(m[r][3])) for r in range(3))
        wn = mat_mul(binv, mat_mul(w, b))
        tn = mod1(mat_vec(binv, t))
        assert all(x.denominator == 1 for x in wn)
        tden = 24
        group.expand_smx(sgtbx.rt_mx(sgtbx.rot_mx([int(x) for x in wn]),
                                     sgtbx.tr_vec([int(x * tden) for x in tn], tden).new_denominator(sgtbx.sg_t_den)))
    return sgtbx.space_group_info(group=group).type().number()


def compare_with_gap(entries, gap):
    lines = ["# Generated by tools/gen_subgroup_tables.py with GAP's MaximalSubgroupClassReps (package",
             "# cryst, primes 2 and 3; types identified with cctbx): per space-group number the",
             "# classes of maximal subgroups that are not isomorphic, enantiomorphic partners merged.",
             "# <number>: <type>/<index> ..."]
    for n in range(1, 231):
        expected = []
        for index, sub in sorted(gap.get(n, [])):
            if sub == n or ENANTIOMORPHS.get(n) == sub:
                continue
            expected.append((sub, index))
        merged = []
        for sub, index in sorted(expected):
            partner = ENANTIOMORPHS.get(sub)
            if partner and (partner, index) in merged:
                continue
            merged.append((sub, index))
        ours = sorted((sub, index) for sub, index, _, _, _ in entries[n])
        if sorted(merged) != ours:
            report("GAP classes of %d: %s, table: %s" % (n, sorted(merged), ours))
        lines.append("%d: %s" % (n, " ".join("%d/%d" % k for k in sorted(merged))))
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------------------------
# Output.

def c_str(text):
    return '"' + text + '"'


def emit_cpp(headers, wyckoff):
    lines = []
    w = lines.append
    w("// Generated by tools/gen_subgroup_tables.py from the maximal-subgroup and Wyckoff lists of")
    w("// International Tables (../shared/data/sources), checked with cctbx. Do not edit; rerun the tool.")
    w("// clang-format off")
    w('#include "spacegroup/subgroup_tables.h"')
    w("")
    w("namespace latix::spacegroup {")
    w("")
    entries = []
    w("constexpr SubgroupHeader kSubgroupHeaderRows[] = {")
    for sym, code, rows in headers:
        w("  {%s, %d, %d, %d}," % (c_str(sym), code, len(entries), len(rows)))
        entries.extend(rows)
    w("};")
    w("constexpr SubgroupEntry kSubgroupEntryRows[] = {")
    for sym, packed, origin, matrix in entries:
        w("  {%s, %d, %d, %d}," % (c_str(sym), packed, origin, matrix))
    w("};")
    w("")
    pool = []
    w("constexpr WyckoffRecord kWyckoffRecordRows[] = {")
    for code, positions in wyckoff:
        w("  {%d, %d, %d, %d}," % (2 + len(positions), code, len(pool), len(positions)))
        pool.extend(positions)
    w("};")
    w("constexpr int32_t kWyckoffPositionRows[] = {")
    for i in range(0, len(pool), 8):
        w("  " + " ".join("%d," % x for x in pool[i:i + 8]))
    w("};")
    w("")
    w("const std::span<const SubgroupHeader> kSubgroupHeaders{kSubgroupHeaderRows};")
    w("const std::span<const SubgroupEntry> kSubgroupEntries{kSubgroupEntryRows};")
    w("const std::span<const WyckoffRecord> kWyckoffRecords{kWyckoffRecordRows};")
    w("const std::span<const int32_t> kWyckoffPositions{kWyckoffPositionRows};")
    w("")
    w("}  // namespace latix::spacegroup")
    size = 3 * len(headers) + 5 * len(entries)
    print("subgroup table: %d headers, %d entries, %d integers; Wyckoff: %d records, %d positions"
          % (len(headers), len(entries), size, len(wyckoff), len(pool)), file=sys.stderr)
    return "\n".join(lines) + "\n"


def emit_sites(sites):
    lines = ["# Generated by tools/gen_subgroup_tables.py: points on each Wyckoff position of a sample",
             "# of settings, moved by an operation of the group; cctbx's letter and multiplicity.",
             "# <code> <x> <y> <z> <letter> <multiplicity>"]
    for code, q, letter, mult in sites:
        lines.append("%d %.6f %.6f %.6f %s %d" % (code, *[float(x) for x in q], letter, mult))
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true", help="compare with the committed files")
    ap.add_argument("--gap", action="store_true", help="compare the classes with GAP's")
    args = ap.parse_args()
    sites = []
    wyckoff = wyckoff_records(load_orbits(), sites)
    entries = subgroup_entries(load_subgroup_sources())
    headers = subgroup_table(entries)
    outputs = [(OUT_CPP, emit_cpp(headers, wyckoff)), (OUT_SITES, emit_sites(sites))]
    if args.gap:
        outputs.append((OUT_GAP, compare_with_gap(entries, gap_classes())))
    status = 0
    for path, text in outputs:
        if args.check:
            with open(path) as f:
                if f.read() != text:
                    print("differs: " + path, file=sys.stderr)
                    status = 1
        else:
            with open(path, "w") as f:
                f.write(text)
    print("%d problems" % len(problems), file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main())
