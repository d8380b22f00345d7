#!/usr/bin/python3
"""Generates the built-in space-group tables from cctbx's settings database.

Run with Debian's interpreter, which carries python3-cctbx:

    /usr/bin/python3 tools/gen_spacegroup_tables.py            # rewrite the outputs
    /usr/bin/python3 tools/gen_spacegroup_tables.py --check    # compare, exit 1 on a difference

Outputs (committed):
    src/spacegroup/tables_data.cpp      the tables as arrays of structs
    tests/data/spacegroup_settings.txt  every setting's full operation list, as cctbx gives it

Settings codes follow docs/spacegroup_settings.md.
"""
import argparse
import re
import os
import sys
from fractions import Fraction as F
from itertools import product as iproduct

from cctbx import sgtbx

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_CPP = os.path.join(ROOT, "src", "spacegroup", "tables_data.cpp")
OUT_SIZES = os.path.join(ROOT, "src", "spacegroup", "tables_sizes.h")
OUT_FIXTURE = os.path.join(ROOT, "tests", "data", "spacegroup_settings.txt")

# ---------------------------------------------------------------------------------------------
# Exact operations: (rows of W as a 9-tuple of ints, t as a 3-tuple of Fractions in [0, 1)).

IDENTITY = ((1, 0, 0, 0, 1, 0, 0, 0, 1), (F(0), F(0), F(0)))


def mod1(t):
    return tuple(x - (x.numerator // x.denominator) for x in t)


def mat_mul(a, b):
    return tuple(sum(a[3 * i + k] * b[3 * k + j] for k in range(3)) for i in range(3) for j in range(3))


def mat_vec(a, v):
    return tuple(sum(a[3 * i + k] * v[k] for k in range(3)) for i in range(3))


def op_mul(a, b):
    """a * b: first b, then a."""
    w = mat_mul(a[0], b[0])
    t = mat_vec(a[0], b[1])
    return (w, mod1(tuple(t[i] + a[1][i] for i in range(3))))


def det(w):
    return (w[0] * (w[4] * w[8] - w[5] * w[7]) - w[1] * (w[3] * w[8] - w[5] * w[6])
            + w[2] * (w[3] * w[7] - w[4] * w[6]))


def trace(w):
    return w[0] + w[4] + w[8]


def neg(w):
    return tuple(-x for x in w)


def cctbx_ops(hall):
    g = sgtbx.space_group(hall)
    ops = set()
    for o in g.all_ops():
        r = tuple(int(x) for x in o.r().num())
        assert o.r().den() == 1
        den = o.t().den()
        ops.add((r, mod1(tuple(F(int(x), den) for x in o.t().num()))))
    assert len(ops) == g.order_z()
    return ops


def centrings(ops):
    return sorted(t for w, t in ops if w == IDENTITY[0] and any(t))


# ---------------------------------------------------------------------------------------------
# Packed generators: translations in twelfths, matrix entries as base-4 digits (entry + 2).

def pack(op):
    w, t = op
    value = 0
    for r in range(3):
        t12 = t[r] * 12
        assert t12.denominator == 1 and 0 <= t12 < 16, op
        value = value * 16 + int(t12)
        for c in range(3):
            assert -2 <= w[3 * r + c] <= 1, op
            value = value * 4 + w[3 * r + c] + 2
    return value


def unpack(value):
    w = [0] * 9
    t = [F(0)] * 3
    for r in (2, 1, 0):
        for c in (2, 1, 0):
            w[3 * r + c] = value % 4 - 2
            value //= 4
        t[r] = F(value % 16, 12)
        value //= 16
    return (tuple(w), tuple(t))


def op_text(op):
    w, t = op
    parts = []
    for r in range(3):
        s = ""
        for c, name in enumerate("xyz"):
            v = w[3 * r + c]
            if v:
                s += ("-" if v < 0 else ("+" if s else "")) + name
        if t[r]:
            s += "+" + str(t[r])
        parts.append(s)
    return ",".join(parts)


assert op_text(unpack(27301929)) == "-x,-y,-z"
assert op_text(unpack(27703337)) == "-x,y+1/2,-z"
assert op_text(unpack(463910955)) == "x+1/2,y+1/2,z"

# ---------------------------------------------------------------------------------------------
# Settings and their codes (see docs/spacegroup_settings.md).

# Monoclinic settings: the even settings 2, 4, 6 (10, 12, 14 ... for the -b cells) are the cell
# choices 1, 2, 3 with unique axis b; the odd setting before each is that setting with b and c
# exchanged (a' = a, b' = c, c' = -b), so unique axis c; 7, 8, 9 (16, 17, 18) are unique axis a.
B_ORDER = ["b1", "b2", "b3", "-b1", "-b2", "-b3"]
A_ORDER = ["a1", "a2", "a3", "-a1", "-a2", "-a3"]
EXCHANGE_BC = (1, 0, 0, 0, 0, -1, 0, 1, 0)  # columns: the new axes a, c, -b in the old frame


def transformed(ops, a):
    """The operations in the frame with basis matrix a (x_old = a x_new)."""
    inv = invert(a)
    out = set()
    for w, t in ops:
        wn = mat_mul(inv, mat_mul(w, a))
        out.add((tuple(int(x) for x in wn), mod1(mat_vec(inv, t))))
    return out


def number_monoclinic(settings):
    for s in settings:
        q = s.qualifier if s.qualifier[-1].isdigit() else s.qualifier + "1"
        if "b" in q:
            s.setting = 2 * (B_ORDER.index(q) % 3) + 2 + (9 if q.startswith("-") else 0)
        elif "a" in q:
            s.setting = 7 + (A_ORDER.index(q) % 3) + (9 if q.startswith("-") else 0)
    for s in settings:
        if "c" in s.qualifier:
            partner = [b for b in settings if "b" in b.qualifier
                       and transformed(b.ops, EXCHANGE_BC) == s.ops]
            assert len(partner) == 1, s.full
            s.setting = partner[0].setting - 1
    assert sorted(s.setting for s in settings) == list(range(1, len(settings) + 1)) or \
        len(settings) == 3 and sorted(s.setting for s in settings) == [1, 2, 7]
ORTHO_ORDER = ["", "ba-c", "cab", "-cba", "bca", "a-cb"]
R_GROUPS = (146, 148, 155, 160, 161, 166, 167)


def compact_symbol(hm):
    return hm.replace(" ", "").upper()


class Setting:
    def __init__(self, s):
        self.number = s.number()
        self.hm = s.hermann_mauguin()
        ext = s.extension()
        self.ext = "" if ext == "\x00" else ext
        self.qualifier = s.qualifier()
        self.hall = s.hall()
        self.ops = cctbx_ops(self.hall)
        self.symbol = compact_symbol(self.hm)
        self.full = self.symbol + (":" + self.ext if self.ext else "")
        self.setting = self._setting_number()

    def _setting_number(self):
        n, q, e = self.number, self.qualifier, self.ext
        if 3 <= n <= 15:
            return 0  # numbered by number_monoclinic()
        if 16 <= n <= 74:
            k = ORTHO_ORDER.index(q)
            return 2 * k + int(e) if e else k + 1
        if e in ("1", "2"):
            return int(e)
        if e in ("R", "H"):
            return 1 if e == "R" else 2
        return 0

    @property
    def code(self):
        """The code of the record that builds this setting."""
        if self.setting == 0:
            return self.number
        if 16 <= self.number <= 74 and not self.ext and self.setting == 1:
            return self.number
        return self.number * 100 + self.setting


def load_settings():
    settings = [Setting(s) for s in sgtbx.space_group_symbol_iterator()]
    assert len(settings) == 530
    for n in range(3, 16):
        number_monoclinic([s for s in settings if s.number == n])
    codes = [s.code for s in settings]
    assert len(set(codes)) == 530
    return settings


def has_marker(number, settings_of_number):
    """Numbers whose plain number does not name one setting."""
    return len(settings_of_number) > 1 and (number <= 15 or any(s.ext for s in settings_of_number))


# ---------------------------------------------------------------------------------------------
# Operation analysis (type code, intrinsic flag) as the detection program does it, in exact
# arithmetic: a rotation is a screw and a plane a glide when no shift l in {0,1}^3 of the
# translation removes the intrinsic part.

ORDER_BY_TRACE = {-3: (10, -1), -2: (10, -6), -1: (2, -4), 0: (3, -3), 1: (4, -2),
                  2: (6, 10), 3: (1, 10)}


def type_code(w):
    pos, negative = ORDER_BY_TRACE[trace(w)]
    return pos if det(w) > 0 else negative


def intrinsic_flag(op):
    w, t = op
    n = type_code(w)
    if n == 1:
        return int(any(t))
    if n >= 2:
        powers = [IDENTITY[0]]
        for _ in range(n - 1):
            powers.append(mat_mul(w, powers[-1]))
        for l in iproduct((0, 1), repeat=3):
            v = tuple(t[i] - l[i] for i in range(3))
            g = [sum(mat_vec(p, v)[i] for p in powers) for i in range(3)]
            if not any(g):
                return 0
        return 1
    if n == -2:
        for l in iproduct((0, 1), repeat=3):
            v = tuple(t[i] - l[i] for i in range(3))
            if not any(x + y for x, y in zip(mat_vec(w, v), v)):
                return 0
        return 1
    return 0


def element_class(op):
    return type_code(op[0]) + 7 + 13 * intrinsic_flag(op)


# The class table: allowed counts of each class in one conventional cell, with the element's label.
CLASS_TABLE = [
    (1, "-6", [2]),
    (3, "-4", [2, 4, 6, 12, 24]),
    (4, "-3", [2, 8, 16, 32]),
    (5, "-2", [1, 2, 3, 4, 5, 6, 7, 9, 12, 15]),
    (6, "-1", [1, 2, 4]),
    (8, "1", [1]),
    (9, "2", [1, 2, 3, 4, 5, 6, 7, 9, 15, 18]),
    (10, "3", [2, 8, 32]),
    (11, "4", [2, 6, 12]),
    (13, "6", [2]),
    (18, "-21", [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 18, 21, 24, 33, 36]),
    (21, "11", [1, 3]),
    (22, "21", [1, 2, 3, 4, 6, 18]),
    (23, "31", [2, 8]),
    (24, "41", [2, 4, 6, 12, 24]),
    (26, "61", [2]),
]


def fingerprint(ops):
    counts = {}
    for op in ops:
        c = element_class(op)
        counts[c] = counts.get(c, 0) + 1
    pos = {}
    allowed = {c: lst for c, _, lst in CLASS_TABLE}
    for c, k in counts.items():
        if c == 8:
            continue
        assert c in allowed and k in allowed[c], (c, k)
        pos[c] = allowed[c].index(k) + 1
    cn = lambda n: pos.get(n, 0)
    key1 = cn(13) + 2 * (cn(11) + 4 * (cn(10) + 8 * (cn(9) + 16 * (cn(6) + 4 * (
        cn(5) + 16 * (cn(4) + 8 * (cn(3) + 8 * cn(1))))))))
    key2 = cn(26) + 2 * (cn(24) + 8 * (cn(23) + 4 * (cn(22) + 8 * (cn(21) + 4 * cn(18)))))
    return key1, key2


# ---------------------------------------------------------------------------------------------
# Generators of the detection table: the standard setting's generators in the order of
# International Tables (2-folds along z and y, 3-fold along [111], 4-fold or 3-fold along z,
# 2-fold along the diagonal, each replaced by its product with -1 when the group lacks it, then
# the inversion, then the centring translations).

def rot(s):
    rows = {"x": (1, 0, 0), "y": (0, 1, 0), "z": (0, 0, 1)}
    out = []
    for part in s.split(","):
        sign = -1 if part.startswith("-") else 1
        out.extend(sign * v for v in rows[part.lstrip("-")])
    return tuple(out)


R2Z, R2Y, R3XYZ, R4Z, R3Z = rot("-x,-y,z"), rot("-x,y,-z"), rot("z,x,y"), rot("-y,x,z"), None
R3Z = (0, -1, 0, 1, -1, 0, 0, 0, 1)
R6Z = (1, -1, 0, 1, 0, 0, 0, 0, 1)
R2XX, R2XMX = rot("y,x,-z"), rot("-y,-x,-z")
MINUS_ONE = neg(IDENTITY[0])


def standard_generators(number, ops):
    by_rot = {}
    for w, t in sorted(ops):
        if all(x in (F(0), F(1, 2)) or True for x in t):
            by_rot.setdefault(w, []).append(t)
    cent = centrings(ops)

    def rep(w):
        # The coset representative: the translation of the operation that cctbx lists first.
        return (w, min(by_rot[w], key=lambda t: (sum(t), t))) if w in by_rot else None

    if number <= 2:
        slots = []
    elif number <= 15:
        slots = [[R2Y]]
    elif number <= 74:
        slots = [[R2Z], [R2Y]]
    elif number <= 142:
        slots = [[R2Z], [R4Z], [R2Y]]
    elif number <= 167 and number in R_GROUPS:
        slots = [[R3XYZ], [R2XMX, R2XX]]
    elif number <= 167:
        slots = [[R3Z], [R2XX, R2XMX]]
    elif number <= 194:
        slots = [[R3Z], [R2Z], [R2XX, R2XMX]]
    else:
        slots = [[R2Z], [R2Y], [R3XYZ], [R2XX]]
    gens = []
    for cands in slots:
        for w in cands + [neg(c) for c in cands]:
            if w in by_rot:
                gens.append(rep(w))
                break
    if MINUS_ONE in by_rot:
        gens.append(rep(MINUS_ONE))
    for c in cent:
        if number >= 195 and len(cent) == 3 and c == (F(1, 2), F(1, 2), F(0)):
            continue  # F: the third translation follows from the other two
        gens.append((IDENTITY[0], c))
    if not gens:
        gens.append(IDENTITY)
    # The generators must give the group back.
    assert closure(gens) == ops, number
    return gens


def closure(gens):
    group = {IDENTITY}
    frontier = [IDENTITY]
    while frontier:
        new = []
        for a in frontier:
            for g in gens:
                p = op_mul(g, a)
                if p not in group:
                    group.add(p)
                    new.append(p)
        frontier = new
    return group


# ---------------------------------------------------------------------------------------------
# Records of the main generator table: a recipe that builds the whole operation list without a
# closure. Packed operations are appended; lattice-type entries act on the list built so far:
# C/A/B/I/F/Q add translated copies, Z adds the negated copies, R adds the copies with the rows
# permuted cyclically, L adds the products of the last operation with operations 2..n-1.

LATTICE_ENTRY = {"P": 1, "F": 2, "A": 3, "B": 4, "C": 5, "I": 6, "R": 7, "Z": 8, "Q": 9, "L": 10,
                 "S": 14}
MARKER = 11
HALF, THIRD = F(1, 2), F(1, 3)
CENTRING_LETTER = {
    (): None,
    ((F(0), HALF, HALF),): "A",
    ((HALF, F(0), HALF),): "B",
    ((HALF, HALF, F(0)),): "C",
    ((HALF, HALF, HALF),): "I",
    ((F(0), HALF, HALF), (HALF, F(0), HALF), (HALF, HALF, F(0))): "F",
    ((THIRD, 2 * THIRD, 2 * THIRD), (2 * THIRD, THIRD, THIRD)): "Q",
    ((THIRD, 2 * THIRD, THIRD), (2 * THIRD, THIRD, 2 * THIRD)): "S",
}
LETTER_TRANSLATIONS = {letter: list(k) for k, letter in CENTRING_LETTER.items() if letter}


def run_recipe(entries):
    """Executes a generator record; returns the operation list (order kept)."""
    ops = [IDENTITY]
    for e in entries:
        if e >= 15:
            ops.append(unpack(e))
            continue
        letter = {v: k for k, v in LATTICE_ENTRY.items()}[e]
        n = len(ops)
        if letter in LETTER_TRANSLATIONS:
            for d in LETTER_TRANSLATIONS[letter]:
                ops += [(w, mod1(tuple(t[i] + d[i] for i in range(3)))) for w, t in ops[:n]]
        elif letter == "Z":
            ops += [(neg(w), mod1(tuple(-x for x in t))) for w, t in ops[:n]]
        elif letter == "R":
            for perm in ((1, 2, 0), (2, 0, 1)):
                ops += [(tuple(w[3 * perm[r] + c] for r in range(3) for c in range(3)),
                         tuple(t[perm[r]] for r in range(3))) for w, t in ops[:n]]
        elif letter == "L":
            ops += [op_mul(ops[n - 1], ops[i]) for i in range(1, n - 1)]
        elif letter == "P":
            pass
        else:
            raise ValueError(e)
    return ops


def recipe(ops):
    cent = tuple(centrings(ops))
    letter = CENTRING_LETTER[cent]
    reps = {}
    for w, t in sorted(ops, key=lambda o: (sum(o[1]), o[1])):
        reps.setdefault(w, (w, t))
    proper = {w for w in reps if det(w) > 0}
    entries = []
    built = [IDENTITY]

    def append(op):
        entries.append(pack(op))
        built.append(op)

    def extend_by(op):
        """Index-2 extension: append op, then L."""
        append(op)
        n = len(built)
        built.extend(op_mul(built[n - 1], built[i]) for i in range(1, n - 1))
        entries.append(LATTICE_ENTRY["L"])

    def rots(lst):
        return {w for w, _ in lst}

    if R3XYZ in proper and len(proper) >= 12:
        # Cubic: the three 2-folds along the axes, then the 3-fold along [111] by R.
        for w in (R2Z, R2Y, rot("x,-y,-z")):
            append(reps[w])
        if reps[R3XYZ][1] == (0, 0, 0):
            n = len(built)
            entries.append(LATTICE_ENTRY["R"])
            for perm in ((1, 2, 0), (2, 0, 1)):
                built.extend((tuple(w[3 * perm[r] + c] for r in range(3) for c in range(3)),
                              tuple(t[perm[r]] for r in range(3))) for w, t in built[:n])
        else:
            for w in sorted(proper - rots(built)):
                if mat_mul(w, w) != IDENTITY[0] and type_code(w) == 3:
                    append(reps[w])
    else:
        # The cyclic subgroup of the operation of highest order (the one along z first).
        def order(w):
            k, p = 1, w
            while p != IDENTITY[0]:
                p, k = mat_mul(w, p), k + 1
            return k
        best = max(sorted(proper, key=lambda w: (w != R2Z and w != R4Z and w != R6Z and w != R3Z, w)),
                   key=order, default=None)
        if best is not None and best != IDENTITY[0]:
            g = reps[best]
            p = g
            while p[0] != IDENTITY[0]:
                append(p)
                p = op_mul(g, p)
    # Complete the proper part by index-2 extensions.
    while rots(built) != proper:
        w = sorted(proper - rots(built), key=lambda w: (w not in (R2Y, R2XX, R2XMX), w))[0]
        extend_by(reps[w])
    assert rots(built) == proper, ops
    if set(reps) != proper:
        if MINUS_ONE in reps and reps[MINUS_ONE][1] == (0, 0, 0):
            n = len(built)
            built.extend((neg(w), mod1(tuple(-x for x in t))) for w, t in built[:n])
            entries.append(LATTICE_ENTRY["Z"])
        else:
            w = MINUS_ONE if MINUS_ONE in reps else sorted(set(reps) - proper)[0]
            extend_by(reps[w])
    if letter:
        entries.append(LATTICE_ENTRY[letter])
    result = run_recipe(entries)
    assert len(result) == len(ops) and set(result) == ops, ops
    return entries


# ---------------------------------------------------------------------------------------------

# Origin-choice shifts from origin choice 2 to origin choice 1, in eighths. The generator checks
# each against cctbx's change of basis (modulo lattice and centring translations).
ORIGIN_SHIFTS = {
    48: (2, 2, 2), 50: (2, 2, 0), 59: (2, 2, 0), 68: (0, 2, 2), 70: (-1, -1, -1), 85: (-2, 2, 0),
    86: (-2, -2, -2), 88: (0, -2, -1), 125: (-2, -2, 0), 126: (-2, -2, -2), 129: (-2, 2, 0),
    130: (-2, 2, 0), 133: (-2, 2, -2), 134: (-2, 2, -2), 137: (-2, 2, -2), 138: (-2, 2, -2),
    141: (0, 2, -1), 142: (0, 2, -1), 201: (-2, -2, -2), 203: (-1, -1, -1), 222: (-2, -2, -2),
    224: (-2, -2, -2), 227: (-1, -1, -1), 228: (-3, -3, -3),
}

# Representatives of International Tables where they differ from the generator's choice within
# the coset of centring translations.
DETECTION_OVERRIDES = {
    227: ["-x+3/4,-y+1/4,z+1/2", "-x+1/4,y+1/2,-z+3/4", "z,x,y", "y+3/4,x+1/4,-z+1/2", "-x,-y,-z",
          "x,y+1/2,z+1/2", "x+1/2,y,z+1/2"],
}


def parse_op(text):
    w, t = [], []
    for part in text.split(","):
        m = re.fullmatch(r"([-+]?[xyz])([-+][0-9/]+)?", part)
        sign = -1 if m.group(1).startswith("-") else 1
        w.extend(sign * (c == m.group(1)[-1]) for c in "xyz")
        t.append(F(m.group(2)) % 1 if m.group(2) else F(0))
    return (tuple(w), tuple(t))


def check_origin_shift(number, by_number):
    o1 = next(s for s in by_number[number] if s.ext == "1" and s.qualifier == "")
    o2 = next(s for s in by_number[number] if s.ext == "2" and s.qualifier == "")
    # x(origin 2) = x(origin 1) + shift: the operations of origin 1 conjugated by the shift.
    d = tuple(F(x, 8) for x in ORIGIN_SHIFTS[number])
    moved = set()
    for w, t in o1.ops:
        wd = mat_vec(w, d)
        moved.add((w, mod1(tuple(t[i] + d[i] - wd[i] for i in range(3)))))
    assert moved == o2.ops, number


def short_monoclinic(s):
    sym = s.symbol
    if len(sym) > 3 and sym[1] == "1" and sym.endswith("1"):
        return sym[0] + sym[2:-1]
    return sym


def barless(sym):
    """The cubic symbols without the bar ("FD3M" beside "FD-3M")."""
    return sym.replace("-3", "3") if "-3" in sym else None


def cb_matrix(setting, reference):
    """The integral matrix A with x(reference) = A x(setting) that maps the reference's operations
    onto the setting's without an origin shift, or None."""
    info = sgtbx.space_group_info(group=sgtbx.space_group(setting.hall))
    cb = info.change_of_basis_op_to_reference_setting()
    ref = sgtbx.space_group_info(group=sgtbx.space_group(reference.hall))
    cb2 = ref.change_of_basis_op_to_reference_setting()
    total = cb2.inverse() * cb
    c = total.c()
    if any(c.t().num()):
        return None
    den = c.r().den()
    a = tuple(F(int(x), den) for x in c.r().num())
    if any(x.denominator != 1 for x in a):
        return None
    a = tuple(int(x) for x in a)
    if abs(det(a)) != 1:
        return None
    inv = tuple(F(x) for x in invert(a))
    moved = set()
    for w, t in reference.ops:
        wn = mat_mul(inv, mat_mul(w, a))
        moved.add((tuple(int(x) for x in wn), mod1(mat_vec(inv, t))))
    return a if moved == setting.ops else None


def invert(a):
    d = det(a)
    m = [[a[3 * i + j] for j in range(3)] for i in range(3)]
    cof = [[(m[(j + 1) % 3][(i + 1) % 3] * m[(j + 2) % 3][(i + 2) % 3]
             - m[(j + 1) % 3][(i + 2) % 3] * m[(j + 2) % 3][(i + 1) % 3]) for j in range(3)]
           for i in range(3)]
    return tuple(F(cof[i][j], d) for i in range(3) for j in range(3))


def column_order(a):
    return [a[3 * r + c] for c in range(3) for r in range(3)]


def c_str(text):
    return '"' + text + '"'


def build(settings):
    by_number = {}
    for s in settings:
        by_number.setdefault(s.number, []).append(s)

    def standard(number):
        for s in by_number[number]:
            if s.qualifier in ("", "b", "b1") and s.ext in ("", "2", "R"):
                return s
        raise KeyError(number)

    out = {}
    # Detection generator table.
    detection = []
    for n in range(1, 231):
        s = standard(n)
        gens = standard_generators(n, s.ops)
        if n in DETECTION_OVERRIDES:
            gens = [parse_op(t) for t in DETECTION_OVERRIDES[n]]
            assert closure(gens) == s.ops
        sym = short_monoclinic(s) if n <= 15 else s.symbol
        detection.append((n, sym, [pack(g) for g in gens]))
    out["detection"] = detection

    # Fingerprint table.
    keys = {}
    for n in range(1, 231):
        keys.setdefault(fingerprint(standard(n).ops), []).append(n)
    records = sorted(keys.items(), key=lambda kv: kv[1][0])
    for key, numbers in (((1, 3), [146]), ((1, 6), [148, 155, 160, 161]),
                         ((1, 12), [166, 167])):
        records.append((key, numbers))
    out["fingerprints"] = records

    for n in ORIGIN_SHIFTS:
        check_origin_shift(n, by_number)

    # Main generator table and settings.
    gen_records = []
    for n in range(1, 231):
        lst = sorted(by_number[n], key=lambda s: s.code)
        if has_marker(n, lst):
            gen_records.append((n, [MARKER], None))
        for s in lst:
            gen_records.append((s.code, recipe(s.ops), s))
    gen_records.sort(key=lambda r: (r[0] if r[0] <= 230 else r[0] // 100, r[0] > 230, r[0]))
    out["generators"] = gen_records

    # Symbol index.
    index = []
    seen = {}

    def add(sym, code):
        assert len(sym) <= 8, sym
        if sym in seen:
            assert seen[sym] == code, (sym, seen[sym], code)
            return
        seen[sym] = code
        index.append((sym, code))

    for n in range(1, 231):
        lst = sorted(by_number[n], key=lambda s: s.code)
        groups = {}
        for s in lst:
            groups.setdefault(s.symbol, []).append(s)
        std = standard(n)
        if n <= 15:
            add(short_monoclinic(std), n)
        for s in lst:
            if n <= 15 and "a" in s.qualifier:
                continue  # unique axis a: through the alternative symbols only ("PM11")
            code = s.code if len(groups[s.symbol]) == 1 else n
            add(s.symbol, code)
            if n >= 195 and barless(s.symbol):
                add(barless(s.symbol), code)
        if n == 3:
            add("P2C", 301)
            add("P2B", 302)
    out["symbols"] = index

    # Alternative symbol table: per number with settings that differ from a reference only by
    # a change of axes, the symbols of those settings with the matrix that produces them.
    actions = [(0, 1, 0, 1, 0, 0, 0, 0, -1), (0, 1, 0, 0, 0, 1, 1, 0, 0)]
    alt = []
    for n in range(3, 231):
        lst = sorted(by_number[n], key=lambda s: s.code)
        if len(lst) == 1:
            continue
        std = standard(n)
        if std.ext:
            ref = next(s for s in lst if s.ext == std.ext and s.qualifier == "")
            key = n
            candidates = [s for s in lst if s.ext == std.ext]
        else:
            ref, key, candidates = std, std.code, lst
        triples = []
        if n <= 15:
            triples.append((short_monoclinic(std), 0))
        for s in candidates:
            if s is ref:
                triples.append((s.symbol, 0))
                continue
            a = cb_matrix(s, ref)
            if a is None:
                continue
            if a not in actions:
                actions.append(a)
            triples.append((s.symbol, actions.index(a) + 1))
        if len(triples) > 1:
            alt.append((key, triples))
    out["alternatives"] = alt
    out["actions"] = actions
    out["settings"] = sorted(settings, key=lambda s: (s.number, s.code))
    return out


def fmt_symbol(sym, width):
    return c_str(sym)


SIZE_NAMES = {
    "kDetectionGenerators": "kDetectionRecordCount", "kElementClasses": "kElementClassCount",
    "kFingerprints": "kFingerprintCount", "kOriginShifts": "kOriginShiftCount",
    "kSymbolIndex": "kSymbolCount", "kGeneratorRecords": "kGeneratorRecordCount",
    "kActions": "kActionCount", "kAlternativeRecords": "kAlternativeRecordCount",
    "kAlternativeSymbols": "kAlternativeSymbolCount", "kSettings": "kSettingCount",
}
_open = []


def open_table(w, type_name, name, size):
    _open.append((type_name, name, size))
    w("constexpr %s %sRows[] = {" % (type_name, name))


def close_table(w):
    type_name, name, size = _open.pop()
    w("};")
    w("static_assert(std::size(%sRows) == %s);" % (name, SIZE_NAMES[name]))
    w("const std::array<%s, %s> %s = std::to_array(%sRows);" % (type_name, SIZE_NAMES[name], name, name))
    _sizes[SIZE_NAMES[name]] = size


_sizes = {}


def emit_sizes():
    lines = ["// Generated by tools/gen_spacegroup_tables.py: the row counts of the built-in tables.",
             "#pragma once", "", "#include <cstddef>", "", "namespace latix::spacegroup {", ""]
    for k, v in _sizes.items():
        lines.append("inline constexpr std::size_t %s = %d;" % (k, v))
    lines += ["", "}  // namespace latix::spacegroup", ""]
    return "\n".join(lines)


def emit_cpp(out):
    lines = []
    w = lines.append
    w("// Generated by tools/gen_spacegroup_tables.py from cctbx's space-group settings (sgtbx, the")
    w("// 530 settings of International Tables with their Hall symbols). Do not edit; rerun the tool.")
    w("// clang-format off")
    w('#include "spacegroup/tables.h"')
    w("")
    w("#include <iterator>")
    w("")
    w("namespace latix::spacegroup {")
    w("")
    det = out["detection"]
    open_table(w, "DetectionRecord", "kDetectionGenerators", len(det))
    for i, (n, sym, gens) in enumerate(det):
        g = ", ".join(str(x) for x in gens)
        w("  /* %3d */ {%d, %d, %s, {%s}}," % (i, 5 + len(gens), n, c_str(sym), g))
    close_table(w)
    w("")
    open_table(w, "ElementClass", "kElementClasses", len(CLASS_TABLE))
    for i, (c, label, counts) in enumerate(CLASS_TABLE):
        w("  /* %2d */ {%d, %s, %d, {%s}}," % (i, c, c_str(label), len(counts), ", ".join(map(str, counts))))
    close_table(w)
    w("")
    fp = out["fingerprints"]
    open_table(w, "FingerprintRecord", "kFingerprints", len(fp))
    for i, ((k1, k2), nums) in enumerate(fp):
        w("  /* %3d */ {%d, %d, %d, {%s}}," % (i, 3 + len(nums), k1, k2, ", ".join(map(str, nums))))
    close_table(w)
    w("")
    shifts = sorted(ORIGIN_SHIFTS.items()) + [(n, (0, 0, 0)) for n in R_GROUPS]
    shifts.sort()
    open_table(w, "OriginShift", "kOriginShifts", len(shifts))
    for i, (n, d) in enumerate(shifts):
        w("  /* %2d */ {%d, {%d, %d, %d}}," % (i, n, *d))
    close_table(w)
    w("")
    sy = out["symbols"]
    open_table(w, "SymbolEntry", "kSymbolIndex", len(sy))
    for i, (sym, code) in enumerate(sy):
        w("  /* %3d */ {%s, %d}," % (i, c_str(sym), code))
    close_table(w)
    w("")
    gr = out["generators"]
    open_table(w, "GeneratorRecord", "kGeneratorRecords", len(gr))
    for i, (code, entries, s) in enumerate(gr):
        w("  /* %3d */ {%d, %d, %d, {%s}}," % (i, 2 + len(entries), code, len(entries),
                                            ", ".join(map(str, entries))))
    close_table(w)
    w("")
    acts = out["actions"]
    open_table(w, "ActionMatrix", "kActions", len(acts))
    for i, a in enumerate(acts):
        w("  /* %2d */ {{%s}}," % (i + 1, ", ".join("%d" % x for x in column_order(a))))
    close_table(w)
    w("")
    alt = out["alternatives"]
    pool = []
    open_table(w, "AlternativeRecord", "kAlternativeRecords", len(alt))
    for i, (key, triples) in enumerate(alt):
        w("  /* %2d */ {%d, %d, %d, %d}," % (i, 2 + 3 * len(triples), key, len(pool), len(triples)))
        pool.extend(triples)
    close_table(w)
    w("")
    open_table(w, "AlternativeSymbol", "kAlternativeSymbols", len(pool))
    for i, (sym, action) in enumerate(pool):
        w("  /* %3d */ {%s, %d}," % (i, c_str(sym), action))
    close_table(w)
    w("")
    st = out["settings"]
    open_table(w, "Setting", "kSettings", len(st))
    for i, s in enumerate(st):
        w("  /* %3d */ {%d, %d, %d, %s}," % (i, s.code, s.number, s.setting, c_str(s.full)))
    close_table(w)
    w("")
    w("}  // namespace latix::spacegroup")
    counts = {"detection": len(det), "classes": len(CLASS_TABLE), "fingerprints": len(fp),
              "shifts": len(shifts), "symbols": len(sy), "generators": len(gr), "actions": len(acts),
              "alt_records": len(alt), "alt_symbols": len(pool), "settings": len(st)}
    return "\n".join(lines) + "\n", counts


def emit_fixture(out):
    lines = ["# Generated by tools/gen_spacegroup_tables.py from cctbx's space-group settings.",
             "# setting <code> <symbol> <order>, then one line per operation:",
             "# w11 w12 w13 w21 w22 w23 w31 w32 w33 t1 t2 t3 (translations in twelfths, in [0, 12))"]
    for s in out["settings"]:
        lines.append("setting %d %s %d" % (s.code, s.full, len(s.ops)))
        for w_, t in sorted(s.ops):
            t12 = [x * 12 for x in t]
            assert all(x.denominator == 1 for x in t12)
            lines.append(" ".join(str(x) for x in w_) + " " + " ".join(str(int(x)) for x in t12))
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true", help="compare with the committed files")
    args = ap.parse_args()
    out = build(load_settings())
    cpp, counts = emit_cpp(out)
    fixture = emit_fixture(out)
    sizes = emit_sizes()
    print(counts, file=sys.stderr)
    status = 0
    for path, text in ((OUT_CPP, cpp), (OUT_SIZES, sizes), (OUT_FIXTURE, fixture)):
        if args.check:
            with open(path) as f:
                if f.read() != text:
                    print("differs: " + path, file=sys.stderr)
                    status = 1
        else:
            with open(path, "w") as f:
                f.write(text)
    return status


if __name__ == "__main__":
    sys.exit(main())
