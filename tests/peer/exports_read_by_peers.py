#!/usr/bin/python3
"""The files SCIF and SXS write, read by gemmi (CIF) and cctbx (SHELX, iotbx's reader).

Every structure of tests/data/import_crosscheck.txt (each CIF block with atoms and each SHELX
file of tests/data/structures) is loaded by the console program, written with SCIF and SXS, and
the two files are read by the peers: they must find the reference's cell, operations, sites (in
file order) and U tensors, to the precision the files print, and the same occupancies (the
CIF's against the source file's, as gemmi or, for a SHELX source, cctbx reads it; the SHELX
file's against the CIF's).

Usage: exports_read_by_peers.py PATH/TO/latix-console [STRUCTURES_DIR]"""
import math
import os
import subprocess
import sys
import tempfile

import gemmi
from cctbx import adptbx, xray

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CONSOLE = os.path.abspath(sys.argv[1])
DATA = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "tests", "data", "structures")
REFERENCE = os.path.join(ROOT, "tests", "data", "import_crosscheck.txt")

failures = []


def fail(where, text):
    failures.append(f"{where}: {text}")


def references():
    out = []
    with open(REFERENCE) as f:
        for line in f:
            w = line.split()
            if not w or w[0].startswith("#"):
                continue
            if w[0] == "file":
                out.append({"file": w[1], "index": int(w[2]), "ops": [], "atoms": [], "u": {}})
            elif w[0] == "cell":
                out[-1]["cell"] = [float(x) for x in w[1:7]]
            elif w[0] == "op":
                out[-1]["ops"].append(w[1])
            elif w[0] == "atom":
                out[-1]["atoms"].append((w[1], [float(x) for x in w[2:5]]))
            elif w[0] == "u":
                out[-1]["u"][int(w[1])] = [float(x) for x in w[3:9]]
    return out


def op_set(texts):
    """Operations as a set of triplets with translations brought into [0, 1)."""
    return {gemmi.Op(t.replace(" ", "").lower()).wrap().triplet() for t in texts}


def sphere(cell, u):
    """The tensor (U11 U22 U33 U12 U13 U23) of an isotropic U in the cell."""
    r = cell.reciprocal()
    cos = [math.cos(math.radians(a)) for a in (r.gamma, r.beta, r.alpha)]
    return [u, u, u, u * cos[0], u * cos[1], u * cos[2]]


def the_block(path, index):
    """The index-th block with atoms, alone in a file of its own."""
    doc = gemmi.cif.read(path)
    k = 0
    for b in doc:
        if len(b.find_values("_atom_site_fract_x")) == 0:
            continue
        if k == index:
            single = gemmi.cif.Document()
            single.add_copied_block(b)
            return single.as_string()
        k += 1
    return None


def shelx_occupancies(path, atoms):
    """The occupancies cctbx reads from a SHELX file (free variables and the site's order
    applied), or None where its reader fails on the file or leaves atoms out."""
    try:
        with open(path) as f:
            xs = xray.structure.from_shelx(file=f, min_distance_sym_equiv=0.05)
    except Exception:
        return None
    occ = [sc.occupancy for sc in xs.scatterers()]
    return occ if len(occ) == atoms else None


def run_console(workdir, source):
    script = f"open 1 '{source}'\n{'lcif' if source.endswith('.cif') else 'sxl'}\n" \
             "scif out.cif\nsxs out.ins\n"
    r = subprocess.run([CONSOLE], input=script, capture_output=True, text=True, cwd=workdir,
                       timeout=120)
    return r.stdout + r.stderr


def check_cif(where, ref, path, source_occupancies):
    st = gemmi.read_small_structure(path)
    c = st.cell
    got = [c.a, c.b, c.c, c.alpha, c.beta, c.gamma]
    for i in range(6):
        if abs(got[i] - ref["cell"][i]) > 1e-4 * ref["cell"][i] + 5e-5:
            fail(where, f"cell {i}: {got[i]} against {ref['cell'][i]}")
    block = gemmi.cif.read(path).sole_block()
    ops = list(block.find_values("_space_group_symop_operation_xyz"))
    if op_set(gemmi.cif.as_string(o) for o in ops) != op_set(ref["ops"]):
        fail(where, f"{len(ops)} operations differ from the reference's {len(ref['ops'])}")
    sites = st.sites
    if len(sites) != len(ref["atoms"]):
        fail(where, f"{len(sites)} sites against {len(ref['atoms'])}")
        return []
    for n, (site, (label, x)) in enumerate(zip(sites, ref["atoms"]), 1):
        for k in range(3):
            if abs(site.fract[k] - x[k]) > 2e-6:
                fail(where, f"{label} x{k}: {site.fract[k]} against {x[k]}")
        if n in ref["u"]:
            a = site.aniso
            u = [a.u11, a.u22, a.u33, a.u12, a.u13, a.u23] if a.nonzero() \
                else sphere(c, site.u_iso)
            for k in range(6):
                if abs(u[k] - ref["u"][n][k]) > 1.5e-5:
                    fail(where, f"{label} U{k}: {u[k]} against {ref['u'][n][k]}")
        if source_occupancies is not None:
            want = min(source_occupancies[n - 1], 1.0)
            # (a SHELX factor has five decimals, and is multiplied by the site's order)
            if abs(site.occ - want) > (6e-6 if ref["file"].endswith(".cif") else 1e-4):
                fail(where, f"{label} occupancy {site.occ} against {want}")
    return [s.occ for s in sites]


def check_shelx(where, ref, path, occupancies):
    if not ref["atoms"]:
        return  # (the reader builds no structure without atoms)
    try:
        with open(path) as f:
            # Sites within 0.05 A of a special position are on it, as for the writer.
            xs = xray.structure.from_shelx(file=f, min_distance_sym_equiv=0.05)
    except Exception as e:  # the reader's own failure is the finding
        fail(where, f"iotbx.shelx cannot read it: {e}")
        return
    got = xs.unit_cell().parameters()
    for i in range(6):
        if abs(got[i] - ref["cell"][i]) > 1e-4 * ref["cell"][i] + 5e-5:
            fail(where, f"cell {i}: {got[i]} against {ref['cell'][i]}")
    if op_set(o.as_xyz() for o in xs.space_group()) != op_set(ref["ops"]):
        fail(where, f"{xs.space_group().order_z()} operations differ from the reference's "
                    f"{len(ref['ops'])}")
    scatterers = xs.scatterers()
    if len(scatterers) != len(ref["atoms"]):
        fail(where, f"{len(scatterers)} atoms against {len(ref['atoms'])}")
        return
    special = xs.site_symmetry_table().special_position_indices()
    for n, (sc, (label, x)) in enumerate(zip(scatterers, ref["atoms"]), 1):
        # The reader moves a site near a special position onto it and makes its tensor obey the
        # site's symmetry: such a site is compared within the tolerance, its tensor by its trace.
        on_special = (n - 1) in special
        d = [sc.site[k] - x[k] - round(sc.site[k] - x[k]) for k in range(3)]
        if on_special:
            if xs.unit_cell().length(d) > 0.05:
                fail(where, f"{label} {sc.site} against {x} (special position)")
        else:
            for k in range(3):
                if abs(d[k]) > 2e-6:
                    fail(where, f"{label} x{k}: {sc.site[k]} against {x[k]}")
        if n in ref["u"]:
            if sc.flags.use_u_aniso():
                u = list(adptbx.u_star_as_u_cif(xs.unit_cell(), sc.u_star))
                u = [u[0], u[1], u[2], u[3], u[4], u[5]]
            else:
                u = sphere(gemmi.UnitCell(*got), sc.u_iso)
            if on_special:
                # (the site's symmetry averages the tensor; its trace stays)
                uc = xs.unit_cell()
                mine = adptbx.u_star_as_u_iso(uc, adptbx.u_cif_as_u_star(uc, u))
                want = adptbx.u_star_as_u_iso(uc, adptbx.u_cif_as_u_star(uc, ref["u"][n]))
                if abs(mine - want) > 1e-5 + 1e-3 * abs(want):
                    fail(where, f"{label} U_eq: {mine} against {want} (special position)")
            else:
                for k in range(6):
                    if abs(u[k] - ref["u"][n][k]) > 1.5e-5:
                        fail(where, f"{label} U{k}: {u[k]} against {ref['u'][n][k]}")
        # (a factor of five decimals over the site's order)
        if occupancies and abs(sc.occupancy - occupancies[n - 1]) > 5e-4:
            fail(where, f"{label} occupancy {sc.occupancy} against {occupancies[n - 1]}")


def main():
    refs = references()
    if len(refs) < 60:
        fail("reference", f"only {len(refs)} structures")
    for ref in refs:
        where = f"{ref['file']} block {ref['index']}"
        source = os.path.join(DATA, ref["file"])
        with tempfile.TemporaryDirectory() as d:
            is_cif = ref["file"].endswith(".cif")
            name = "in.cif" if is_cif else "in.res"
            if is_cif:
                text = the_block(source, ref["index"])
                if text is None:
                    fail(where, "block not found")
                    continue
                with open(os.path.join(d, name), "w") as f:
                    f.write(text)
                occ = [s.occ for s in gemmi.read_small_structure(os.path.join(d, name)).sites]
            else:
                with open(source, "rb") as f, open(os.path.join(d, name), "wb") as g:
                    g.write(f.read())
                occ = shelx_occupancies(source, len(ref["atoms"]))
            output = run_console(d, name)
            out_cif, out_ins = os.path.join(d, "out.cif"), os.path.join(d, "out.ins")
            if not (os.path.exists(out_cif) and os.path.exists(out_ins)):
                fail(where, "not written:\n" + output[-2000:])
                continue
            cif_occ = check_cif(where + " (CIF)", ref, out_cif, occ)
            check_shelx(where + " (SHELX)", ref, out_ins, cif_occ)
    for f in failures:
        print(f)
    print(f"{len(refs)} structures, {len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
