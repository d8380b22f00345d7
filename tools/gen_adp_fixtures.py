#!/usr/bin/python3
"""Writes the cross-check fixture of the displacement-parameter conversions from cctbx's adptbx.

Run with Debian's interpreter, which has python3-cctbx:
    /usr/bin/python3 tools/gen_adp_fixtures.py
Output (committed):
    tests/data/adp.txt   random cells with random positive-definite U_ij (the components of
                         type 8), the equivalent isotropic U and the principal mean-square
                         displacements in ascending order
"""
import os
import math
import random

from cctbx import adptbx, uctbx

from gen_model_fixtures import valid_cell

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")


def random_u_cif(rng, cell):
    """A positive-definite tensor, drawn in Cartesian form and written as U_ij (cif) rounded to
    the six decimals of a listing; drawn again if the rounding spoils definiteness."""
    while True:
        lam = sorted(rng.uniform(0.003, 0.08) for _ in range(3))
        # a random rotation from three random angles
        ax, ay, az = (rng.uniform(0, 2 * math.pi) for _ in range(3))
        cx, sx, cy, sy, cz, sz = (math.cos(ax), math.sin(ax), math.cos(ay), math.sin(ay),
                                  math.cos(az), math.sin(az))
        rx = [[1, 0, 0], [0, cx, -sx], [0, sx, cx]]
        ry = [[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]]
        rz = [[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]]

        def mul(p, q):
            return [[sum(p[i][k] * q[k][j] for k in range(3)) for j in range(3)] for i in range(3)]

        r = mul(mul(rz, ry), rx)
        u = [[sum(r[i][k] * lam[k] * r[j][k] for k in range(3)) for j in range(3)]
             for i in range(3)]
        u_cart = (u[0][0], u[1][1], u[2][2], u[0][1], u[0][2], u[1][2])
        u_cif = adptbx.u_star_as_u_cif(cell, adptbx.u_cart_as_u_star(cell, u_cart))
        u_cif = tuple(round(v, 6) for v in u_cif)
        u_cart = adptbx.u_star_as_u_cart(cell, adptbx.u_cif_as_u_star(cell, u_cif))
        if min(adptbx.eigenvalues(u_cart)) > 1e-4:
            return u_cif, u_cart


def main():
    rng = random.Random(20261215)
    with open(os.path.join(OUT, "adp.txt"), "w") as f:
        f.write("# a b c alpha beta gamma | U11 U22 U33 U12 U13 U23 | Uiso |"
                " principal mean-square displacements, ascending\n")
        for _ in range(100):
            p = valid_cell(rng)
            cell = uctbx.unit_cell(p)
            u_cif, u_cart = random_u_cif(rng, cell)
            u_iso = adptbx.u_cart_as_u_iso(u_cart)
            eig = sorted(adptbx.eigenvalues(u_cart))
            f.write(" ".join("%.10g" % v for v in p) + " | " +
                    " ".join("%.6f" % v for v in u_cif) + " | %.10g | " % u_iso +
                    " ".join("%.10g" % v for v in eig) + "\n")


if __name__ == "__main__":
    main()
