#!/usr/bin/python3
"""Writes tests/data/niggli_cells.txt: cells with a lattice letter and the Niggli-reduced
cell of their primitive lattice as cctbx finds it, one line per cell:

    letter a b c alpha beta gamma  a' b' c' alpha' beta' gamma'

The cells are a fixed set of awkward ones (long bases, obtuse and acute angles, centred
lattices whose reduced cell is of higher symmetry) and a seeded set of random triclinic cells
turned by random unimodular matrices.

Run with Debian's interpreter: /usr/bin/python3 tools/gen_niggli_fixtures.py
"""
import os
import random

from cctbx import crystal, sgtbx, uctbx

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'tests', 'data', 'niggli_cells.txt')

HALL = {'P': 'P 1', 'A': 'A 1', 'B': 'B 1', 'C': 'C 1', 'I': 'I 1', 'F': 'F 1', 'R': 'R 3'}

FIXED = [
    ('P', (5.0, 6.0, 7.0, 80.0, 85.0, 95.0)),
    ('P', (3.0, 3.0, 3.0, 90.0, 90.0, 90.0)),
    ('P', (4.0, 10.0, 4.0, 60.0, 120.0, 100.0)),
    ('P', (2.0, 11.0, 23.0, 95.0, 100.0, 120.0)),
    ('F', (5.43, 5.43, 5.43, 90.0, 90.0, 90.0)),
    ('I', (3.3, 3.3, 3.3, 90.0, 90.0, 90.0)),
    ('C', (5.0, 8.66025, 7.0, 90.0, 90.0, 90.0)),
    ('C', (9.0, 5.0, 7.0, 90.0, 105.0, 90.0)),
    ('A', (6.0, 7.0, 8.0, 90.0, 90.0, 90.0)),
    ('B', (6.0, 7.0, 8.0, 90.0, 100.0, 90.0)),
    ('I', (4.0, 5.0, 9.0, 90.0, 90.0, 90.0)),
    ('R', (4.9, 4.9, 16.5, 90.0, 90.0, 120.0)),
    ('P', (4.9, 4.9, 16.5, 90.0, 90.0, 120.0)),
]


def reduced(letter, params):
    cs = crystal.symmetry(unit_cell=params,
                          space_group_info=sgtbx.space_group_info(symbol='Hall: ' + HALL[letter]))
    prim = cs.primitive_setting().unit_cell()
    return prim.niggli_cell().parameters()


def random_cells(rng, count):
    out = []
    while len(out) < count:
        a, b, c = (rng.uniform(3, 12) for _ in range(3))
        al, be, ga = (rng.uniform(60, 120) for _ in range(3))
        try:
            cell = uctbx.unit_cell((a, b, c, al, be, ga))
        except Exception:
            continue
        if cell.volume() < 0.3 * a * b * c:
            continue
        m = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
        for _ in range(3):
            i, j = rng.sample(range(3), 2)
            s = rng.choice((-1, 1))
            m = [[m[r][k] + (s * m[r][j] if k == i else 0) for k in range(3)] for r in range(3)]
        cb = sgtbx.change_of_basis_op(sgtbx.rt_mx(sgtbx.rot_mx(sum(m, []))).inverse())
        try:
            turned = cell.change_basis(cb)
        except Exception:
            continue
        out.append(('P', turned.parameters()))
    return out


def main():
    rng = random.Random(20261215)
    lines = []
    for letter, params in FIXED + random_cells(rng, 40):
        red = reduced(letter, params)
        lines.append('%s %s  %s' % (letter, ' '.join('%.6f' % v for v in params),
                                    ' '.join('%.6f' % v for v in red)))
    with open(OUT, 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
