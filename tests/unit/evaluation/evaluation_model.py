#!/usr/bin/env python3
"""Independent model of the five evaluation builds, used to derive the expected prediction files
of the small hand-made cases. Dense matrices, single precision emulated with struct, the
Gauss-Seidel order of the builds; free-format double output done here with Decimal.

    evaluation_model.py <build> <folder>   prints the prediction file for the folder's inputs
"""
import struct
import sys
from decimal import Decimal, ROUND_HALF_UP


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def numbers(line):
    return line.replace(',', ' ').split()


def evaluate(build, folder):
    marker = build == 'nombrax'
    pedigree = build in ('nombrax', 'parvoli', 'tembaro')
    recorded = build in ('nombrax', 'parvoli', 'ruxenda')
    par = open(f'{folder}/Parametros.dat').read().splitlines()
    n = int(numbers(par[0])[0])
    nfac = int(numbers(par[1])[0])
    nlev = [int(v) for v in numbers(par[2])[:nfac]]
    h = [f32(float(v)) for v in numbers(par[3])]
    h2 = f32(h[0] - h[1]) if marker else h[0]
    if marker:
        nlev = [nlev[0], nlev[1], 3, n]
    elif not recorded:
        n = nlev[-1]
        nlev = [1, n]
    off = [0]
    for c in nlev:
        off.append(off[-1] + c)
    nfix = off[-2]
    neq = off[-1] + 1
    # index 1..neq
    A = [dict() for _ in range(neq + 1)]
    diag = [0.0] * (neq + 1)
    rhs = [0.0] * (neq + 1)
    recs = [0] * (neq + 1)

    def add(i, j, v):
        A[i][j] = f32(A[i].get(j, 0.0) + v)

    for line in open(f'{folder}/Genea.dat').read().splitlines():
        if not line.strip():
            continue
        a, s, d = (int(v) for v in numbers(line)[:3])
        if not pedigree:
            s = d = 0
        s = s or n + 1
        d = d or n + 1
        u = (s == n + 1) + (d == n + 1)
        b = f32(4.0 / (u + 2))
        a, s, d = a + nfix, s + nfix, d + nfix
        diag[a] = f32(diag[a] + b)
        add(max(a, s), min(a, s), -b / 2)
        add(max(a, d), min(a, d), -b / 2)
        diag[s] = f32(diag[s] + b / 4)
        diag[d] = f32(diag[d] + b / 4)
        if d == s:
            diag[s] = f32(diag[s] + b / 2)
        else:
            add(max(s, d), min(s, d), b / 4)
    genotype = {}
    for line in open(f'{folder}/Datos.dat').read().splitlines():
        if not line.strip():
            continue
        v = numbers(line)
        a = int(v[0])
        y = f32(float(v[4]))
        levels = [int(v[1]), int(v[2]), int(v[3])] if marker else (
            [int(x) for x in v[1:nfac]] if recorded else [1])
        genotype[a] = int(v[3])
        ae = a + nfix
        eqs = [lev + off[f] for f, lev in enumerate(levels)]
        for e in eqs:
            add(ae, e, 1.0)
            diag[e] = f32(diag[e] + 1.0)
            rhs[e] = f32(rhs[e] + y)
        rhs[ae] = f32(rhs[ae] + y)
        recs[ae] += 1
        for f in range(1, len(eqs)):
            for g in range(f):
                add(eqs[f], eqs[g], 1.0)
    for i in range(neq + 1):
        for j, v in list(A[i].items()):
            A[j][i] = v
    alpha = f32((1.0 - h2) / h2)
    sol = [0.0] * (neq + 1)
    for _ in range(100):
        for i in range(1, nfix + 1):
            s = rhs[i]
            for c in sorted(A[i]):
                s -= A[i][c] * sol[c]
            sol[i] = s / diag[i] if diag[i] else float('nan')
        if marker:
            sol[nfix] = 0.0
            sol[nfix - 3] = 0.0
        elif recorded:
            sol[nfix] = 0.0
        for i in range(nfix + 1, nfix + n + 1):
            s = rhs[i]
            for c in sorted(A[i]):
                s -= A[i][c] * sol[c] * alpha if c > nfix else A[i][c] * sol[c]
            sol[i] = s / (alpha * diag[i] + recs[i])
    out = []
    for i in range(1, n + 1):
        p = sol[nfix + i]
        if marker:
            g = genotype.get(i, 2)
            p = p + sol[off[2] + g] - sol[off[2] + 2]
        out.append(f'{i:12d}{double_field(p)}\r\n')
    return ''.join(out)


def double_field(x):
    """24-column free-format double: 15 significant digits in fixed form when the decimal
    exponent is 0..15, else 16 digits in exponent form."""
    if x != x:
        return f'{"NaN":<23}'.rjust(24)
    if x == 0:
        return '  0.000000000000000E+000'
    d = Decimal(x)
    exp = d.adjusted() + 1
    r = d.scaleb(-exp).quantize(Decimal('1e-15'), ROUND_HALF_UP)
    if abs(r) >= 1:
        exp += 1
    if 0 <= exp <= 15:
        text = str(d.quantize(Decimal(1).scaleb(exp - 15), ROUND_HALF_UP))
        if text.startswith('-0.') or text.startswith('0.'):
            pass
        return text.rjust(19) + ' ' * 5
    m = d.scaleb(-(d.adjusted())).quantize(Decimal('1e-15'), ROUND_HALF_UP)
    e = d.adjusted()
    if abs(m) >= 10:
        m = m / 10
        e += 1
    return f'{m}E{"+" if e >= 0 else "-"}{abs(e):03d}'.rjust(24)


if __name__ == '__main__':
    sys.stdout.write(evaluate(sys.argv[1], sys.argv[2]))
