#!/usr/bin/python3
"""Reference data for the CIF and SHELX readers, from gemmi (and cctbx as a second opinion).

Run with Debian's interpreter, which carries python3-gemmi and python3-cctbx:

    /usr/bin/python3 tools/gen_import_crosscheck.py   # rewrites tests/data/import_crosscheck.txt

For every data block with atoms of every CIF in ../shared/data/cif, and every SHELX file in
../shared/data/shelx, the file holds the cell, the symmetry operations (as gemmi writes them),
the atoms (label and fractional coordinates, in file order) and the U tensors (atom number,
label, U11 U22 U33 U12 U13 U23) that the program must end up with. The unit test ImportCrossCheck loads each block
(alone) and each SHELX file through the engine and compares.

CIF: operations are the listed ones, else those of the Hall symbol, else those of the H-M
symbol; U tensors are given for atoms of the anisotropic loop (U, or B / 8 pi^2) whose tensor
is positive definite (the program makes a sphere of the others).
SHELX: the file is read here by a small independent parser (cctbx's reader fails on several of
the files and is only used to confirm the coordinates of those it reads); operations are the
identity, the SYMM lines, the inversion for positive LATT and the centring of |LATT|; atoms are
every atom line; U tensors are given for atoms other than hydrogen: the six values (when
positive definite), or for one isotropic U the tensor of that sphere.
"""
import math
import os
import re
import sys
from fractions import Fraction

import gemmi

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "..", "shared", "data")
OUT = os.path.join(ROOT, "tests", "data", "import_crosscheck.txt")

SKIPPED = set(
    "ACTA AFIX AFLS ANIS ATOM BASF BIND BLOC BOND CHIV CONF CONN DAMP DELU DFIX DISP EADP EQIV "
    "EXTI EXYZ FEND FLAT FMAP FRAG FREE GRID HFIX HKLF ISOR L.S. LAUE LIST MERG MOLE MORE MPLA "
    "OMIT PART PLAN REM RESI RTAB SADI SAME SFAC SHEL SIMU SIZE SPEC SUMP TEMP TIME TWIN UNIT "
    "VFIL VOID WGHT ZERR ABSC FACE $H BUMP CGLS DEFS EMPI HOPE LAMI MOVE SKIP SLIM SWAT WPDB "
    "RIGU DANG HTAB ABIN NEUT BEDE LONE STIR SPIN TWST XNPD NCSY ANSC ANSR".split())
CENTRING = {1: [], 2: ["1/2,1/2,1/2"], 3: ["2/3,1/3,1/3", "1/3,2/3,2/3"],
            4: ["0,1/2,1/2", "1/2,0,1/2", "1/2,1/2,0"], 5: ["0,1/2,1/2"], 6: ["1/2,0,1/2"],
            7: ["1/2,1/2,0"]}


def number(text):
    """A CIF number without its uncertainty; fractions as some files write them."""
    t = text.split("(")[0]
    if "/" in t:
        a, b = t.split("/")
        return float(a) / float(b)
    return float(t)


def parse_op(text):
    """An operation as CIF files write it; decimal translations become fractions (0.6667: 2/3)."""
    text = text.replace(" ", "").lower()
    text = re.sub(r"\d*\.\d+", lambda m: str(Fraction(float(m.group(0))).limit_denominator(24)),
                  text)
    return gemmi.Op(text)


def op_set(ops):
    """Triplets of a set of operations, translations in [0, 1), sorted and without repeats."""
    out = set()
    for op in ops:
        out.add(op.wrap().triplet())
    return sorted(out)


def iso_tensor(cell, u):
    """U11 .. U23 of an isotropic U: U G*_ij / (a*_i a*_j)."""
    r = cell.reciprocal()
    ar = [r.a, r.b, r.c]
    cosines = [math.cos(math.radians(x)) for x in (r.alpha, r.beta, r.gamma)]
    g = [[1, cosines[2], cosines[1]], [cosines[2], 1, cosines[0]], [cosines[1], cosines[0], 1]]
    return [u * g[i][j] for i, j in ((0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2))]


def positive_definite(cell, u):
    """Whether U11 .. U23 (CIF convention) make a positive-definite tensor."""
    r = cell.reciprocal()
    ar = [r.a, r.b, r.c]
    scaled = [u[0] * ar[0] ** 2, u[1] * ar[1] ** 2, u[2] * ar[2] ** 2, u[3] * ar[0] * ar[1],
              u[4] * ar[0] * ar[2], u[5] * ar[1] * ar[2]]
    cart = gemmi.SMat33d(*scaled).transformed_by(cell.orth.mat)
    return min(cart.calculate_eigenvalues()) > 0


def cif_entries(path, rel):
    doc = gemmi.cif.read(path)
    entries = []
    index = 0
    for block in doc:
        labels = block.find_values("_atom_site_label")
        xs = block.find_values("_atom_site_fract_x")
        if len(labels) == 0 or len(xs) == 0:
            continue
        ss = gemmi.make_small_structure_from_block(block)
        c = ss.cell
        ops = None
        for tag in ("_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"):
            vals = block.find_values(tag)
            if len(vals) > 0:
                ops = [parse_op(gemmi.cif.as_string(v)) for v in vals]
                break
        if ops is None:
            hall = block.find_value("_space_group_name_Hall") or block.find_value(
                "_symmetry_space_group_name_Hall")
            hm = block.find_value("_space_group_name_H-M_alt") or block.find_value(
                "_symmetry_space_group_name_H-M")
            if hall and gemmi.cif.as_string(hall) not in ("?", "."):
                ops = list(gemmi.symops_from_hall(gemmi.cif.as_string(hall)))
            elif hm:
                sg = gemmi.find_spacegroup_by_name(gemmi.cif.as_string(hm).replace("_", ""))
                ops = list(sg.operations()) if sg else [gemmi.Op("x,y,z")]
            else:
                ops = [gemmi.Op("x,y,z")]
        lines = ["file %s %d %s" % (rel, index, block.name),
                 "cell %.6g %.6g %.6g %.6g %.6g %.6g" % (c.a, c.b, c.c, c.alpha, c.beta, c.gamma)]
        lines += ["op " + t for t in op_set(ops)]
        tx = block.find_values("_atom_site_fract_y")
        tz = block.find_values("_atom_site_fract_z")
        order = [gemmi.cif.as_string(v) for v in labels]
        for label, x, y, z in zip(labels, xs, tx, tz):
            lines.append("atom %s %.7g %.7g %.7g" % (gemmi.cif.as_string(label), number(x),
                                                   number(y), number(z)))
        for prefix, scale in (("_atom_site_aniso_U_", 1.0),
                              ("_atom_site_aniso_B_", 1 / (8 * math.pi ** 2))):
            table = block.find(prefix, ["11", "22", "33", "12", "13", "23"])
            alabels = block.find_values("_atom_site_aniso_label")
            if len(table) == 0 or len(alabels) != len(table):
                continue
            for label, row in zip(alabels, table):
                if any(row[i] in ("?", ".") for i in range(6)):
                    continue
                u = [number(row[i]) * scale for i in range(6)]
                if not positive_definite(c, u):
                    continue  # the program draws a sphere for it
                name = gemmi.cif.as_string(label)
                if name not in order:
                    continue
                lines.append("u %d %s " % (order.index(name) + 1, name) +
                             " ".join("%.8g" % v for v in u))
        lines.append("end")
        entries.append(lines)
        index += 1
    return entries


def shelx_lines(path):
    """Instructions with their continuation lines joined: (keyword, words, line)."""
    out = []
    continued = False
    for raw in open(path, encoding="latin-1"):
        raw = raw.rstrip("\n\r")
        words = raw.split("!")[0].split()
        more = bool(words) and words[-1] == "="
        if more:
            words = words[:-1]
        if continued and out:
            out[-1][1].extend(words)
        elif words and not raw[0].isspace():
            out.append((words[0][:4].upper(), words[1:], raw))
        else:
            out.append(("", words, raw))
        continued = more and out[-1][0] not in ("TITL", "REM")
    return out


def resolve(v, fv):
    a = abs(v)
    if a < 5:
        return v
    if a < 15:
        return a - 10 if v > 0 else -(a - 10)
    m = int(a // 10)
    p = a - 10 * m
    f = fv[m - 1]
    return p * f if v > 0 else (1 - f) * p


def shelx_entry(path, rel):
    cell = None
    latt = 1
    symm = []
    fv = []
    sfac = []
    atoms = []
    for key, words, raw in shelx_lines(path):
        if key in ("END", "HKLF"):
            break
        if key == "CELL":
            cell = gemmi.UnitCell(*[float(w) for w in words[1:7]])
        elif key == "LATT":
            latt = int(float(words[0]))
        elif key == "SYMM":
            symm.append(parse_op("".join(words)))
        elif key == "FVAR":
            fv.extend(float(w) for w in words)
        elif key == "SFAC":
            try:
                [float(w) for w in words[1:]]
                long_form = len(words) > 1
            except ValueError:
                long_form = False
            sfac.extend(words[:1] if long_form else words)
        elif key == "" or key in SKIPPED or key == "TITL" or key == "ZERR":
            continue
        else:
            try:
                nums = [float(w) for w in words]
            except ValueError:
                continue
            if len(nums) < 4:
                continue
            label = raw.split()[0]
            p = [resolve(v, fv) for v in nums[1:11]]
            n = int(nums[0])
            el = sfac[n - 1] if 1 <= n <= len(sfac) else label[:2]
            el = "".join(ch for ch in el[:2] if ch.isalpha())
            atoms.append((label, p, el.upper()))
    ops = [gemmi.Op("x,y,z")] + symm
    if latt > 0:
        ops += [op * gemmi.Op("-x,-y,-z") for op in ops]
    for t in CENTRING[abs(latt)]:
        ops += [gemmi.Op("x+%s,y+%s,z+%s" % tuple(t.split(","))) * op for op in ops[:]]
    lines = ["file %s 0 -" % rel,
             "cell %.6g %.6g %.6g %.6g %.6g %.6g" % (cell.a, cell.b, cell.c, cell.alpha,
                                                     cell.beta, cell.gamma)]
    lines += ["op " + t for t in op_set(ops)]
    for label, p, el in atoms:
        lines.append("atom %s %.7g %.7g %.7g" % (label, p[0], p[1], p[2]))
    for n, (label, p, el) in enumerate(atoms, 1):
        if len(p) <= 4 or el == "H":
            continue
        if len(p) >= 10:
            u = [p[4], p[5], p[6], p[9], p[8], p[7]]
        elif p[4] > 0:
            u = iso_tensor(cell, p[4])
        else:
            continue
        if not positive_definite(cell, u):
            continue
        lines.append("u %d %s " % (n, label) + " ".join("%.8g" % v for v in u))
    lines.append("end")
    return lines


def cctbx_confirms(path, entry):
    """The coordinates agree with cctbx's reader where that reader copes with the file."""
    try:
        from cctbx import xray
        xs = xray.structure.from_shelx(file=open(path), strictly_shelxl=False)
    except Exception:
        return
    mine = [l.split() for l in entry if l.startswith("atom ")]
    theirs = xs.scatterers()
    assert len(mine) == len(theirs), path
    for m, s in zip(mine, theirs):
        for a, b in zip(m[2:5], s.site):
            # cctbx moves atoms within 0.5 A of a special position onto it
            assert abs(float(a) - b) < 0.02, (path, m, s.site)


def main():
    out = ["# Reference data of the CIF and SHELX readers: tools/gen_import_crosscheck.py"]
    cif_dir = os.path.join(DATA, "cif")
    for name in sorted(os.listdir(cif_dir)):
        for entry in cif_entries(os.path.join(cif_dir, name), "cif/" + name):
            out += entry
    shelx_dir = os.path.join(DATA, "shelx")
    for name in sorted(os.listdir(shelx_dir)):
        path = os.path.join(shelx_dir, name)
        entry = shelx_entry(path, "shelx/" + name)
        cctbx_confirms(path, entry)
        out += entry
    with open(OUT, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", OUT, file=sys.stderr)


if __name__ == "__main__":
    main()
