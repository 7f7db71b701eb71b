#!/usr/bin/env python3
"""Independent model of dorniva, grumalt and hestoro, written from their descriptions.

It derived the expected reports of the fixed-clock cases in tests/cases/{dorniva,grumalt,hestoro}
that are not reference cases; it reproduces the reference cases byte for byte, which is how it
was checked. It is not run by the tests.

    python3 relatives_model.py <program> <case folder>

reads <case folder>/clock and <case folder>/in/<input>, and writes <case folder>/expected/<report>
plus the standard output text to <case folder>/stdout.
"""
import math
import struct
import sys
from decimal import Decimal, ROUND_HALF_UP
from pathlib import Path


def f32(x):
    """Round a double to single precision (nearest, ties to even)."""
    if math.isnan(x) or math.isinf(x):
        return x
    try:
        return struct.unpack("f", struct.pack("f", x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


# ---- clock seed and generators -------------------------------------------------------------

def centisecond_seed(clock):
    time = clock.split()[1]
    h, m, s = (int(v) for v in time.split(":"))
    seed = 100 * (h * 3600 + m * 60 + s)
    return float(seed if seed != 0 else 1)


class Generator:
    MODULUS = 2147483647.0

    def __init__(self, seed):
        self.s = seed
        self.draws = 0
        self.console = []

    def uniform(self):
        k = math.trunc(16807.0 * self.s / self.MODULUS)
        self.s = 16807.0 * self.s - k * self.MODULUS
        self.draws += 1
        return f32(self.s / self.MODULUS)


C0, C1, C2 = f32(2.515517), f32(0.802853), f32(0.010328)
D1, D2, D3 = f32(1.432788), f32(0.189269), f32(0.001308)
TAIL_FLOOR = f32(1e-8)
DENSITY = f32(1.0 / math.sqrt(2.0 * math.pi))


def checked_sqrt(x):
    if math.isnan(x) or x < 0:
        raise MathError("sqrt")
    return math.sqrt(x)


def checked_log(x):
    if x == 0:
        raise MathError("log")
    if math.isnan(x) or x < 0:
        raise MathError("log")
    return math.inf if x == math.inf else math.log(x)


def checked_exp(x):
    if math.isnan(x):
        raise MathError("exp")
    return math.exp(x)


class MathError(Exception):
    pass


def quantile_tail(q, single):
    """x for a tail probability q (the steps after the floor)."""
    store = f32 if single else (lambda v: v)
    inv = 1.0 / (q * q) if q != 0 else math.inf
    t = store(checked_sqrt(checked_log(inv)))
    x = store(t - ((C2 * t + C1) * t + C0) / (((D3 * t + D2) * t + D1) * t + 1.0))
    return x


def normal_deviate(gen, single, warn=False):
    u = gen.uniform()
    if u == 0.5:
        return 0.0
    q = u if u < 0.5 else (f32(1.0 - u) if single else 1.0 - u)
    if q < TAIL_FLOOR:
        if warn:
            gen.console.append(" XNORmal" + free_single(f32(q)) + "---> 1.e-8")
        q = TAIL_FLOOR
    x = quantile_tail(q, single)
    return -x if u < 0.5 else x


def quantile_double(p):
    if p == 0.5:
        return 0.0
    q = p if p < 0.5 else 1.0 - p
    x = quantile_tail(q, False)
    return -x if p < 0.5 else x


def selection_intensity(p):
    x = quantile_double(1.0 - p)
    phi = DENSITY * checked_exp(-(x * x / 2.0))
    return phi / p


# ---- output fields -------------------------------------------------------------------------

def fmt_f(w, d, x):
    if math.isnan(x) or math.isinf(x):
        text = "NaN" if math.isnan(x) else ("-Infinity" if x < 0 else "Infinity")
        if w < 1 + len(text):
            return "*" * w
        return (" " + text).ljust(w)
    q = Decimal(x).quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_UP)
    neg = q != 0 and x < 0
    whole, _, frac = format(abs(q), "f").partition(".")
    if whole == "0":
        whole = ""
    body = whole + "." + frac
    free = w - len(body)
    if neg:
        if free >= 2 and whole == "":
            body = "-0" + body
        elif free >= 1:
            body = "-" + body
        else:
            return "*" * w
    else:
        if free < 0:
            return "*" * w
        if whole == "" and free >= 1:
            body = "0" + body
    return body.rjust(w)


def fmt_i(w, n):
    s = str(n)
    return "*" * w if len(s) > w else s.rjust(w)


def free_single(x):
    """A single-precision value in its 15-column free-format field."""
    if x == 0:
        return "  0.0000000E+00"
    r = Decimal(x)
    exp = r.adjusted() + 1
    rounded = r.quantize(Decimal(1).scaleb(exp - 7), rounding=ROUND_HALF_UP)
    exp = rounded.adjusted() + 1
    if 0 <= exp <= 7:
        return fmt_f(11, 7 - exp, x) + "    "
    mant = r.scaleb(-(r.adjusted())).quantize(Decimal("1.0000000"), rounding=ROUND_HALF_UP)
    e = r.adjusted()
    if abs(mant) >= 10:
        mant = (mant / 10).quantize(Decimal("1.0000000"), rounding=ROUND_HALF_UP)
        e += 1
    return ("%sE%s%02d" % (mant, "-" if e < 0 else "+", abs(e))).rjust(15)


def ascii_bytes(lines):
    return ("\r\n".join(lines) + "\r\n").encode("cp1252")


# ---- the nested family design ----------------------------------------------------------------

def cholesky_upper(n3):
    n = n3 + 2
    a = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(n):
            if i == j:
                a[i][j] = 1.0
            elif i >= 2 and j >= 2:
                a[i][j] = 0.25
    u = [[0.0] * n for _ in range(n)]
    for j in range(n):
        u[j][j] = a[j][j]
        for i in range(j):
            u[i][j] = a[i][j]
            for k in range(i):
                u[i][j] = f32(u[i][j] - u[k][j] * u[k][i])
            u[i][j] = f32(u[i][j] / u[i][i])
            u[j][j] = f32(u[j][j] - u[i][j] * u[i][j])
        u[j][j] = f32(math.sqrt(u[j][j]))
    return u


def read_design(path):
    lines = [ln.split()[0] for ln in Path(path).read_text().splitlines() if ln.strip()]
    mu, va, vd, vec, ves = (f32(float(v)) for v in lines[:5])
    n1, n2, n3 = (int(float(v)) for v in lines[5:8])
    return mu, va, vd, vec, ves, n1, n2, n3


HALF_SQRT2 = f32(1.0 / math.sqrt(2.0))


# ---- dorniva -------------------------------------------------------------------------------

def dorniva(seed, path):
    mu, va, vd, vec, ves, n1, n2, n3 = read_design(path)
    u = cholesky_upper(n3)
    sa, sd, sec, ses = (checked_sqrt(v) for v in (va, vd, vec, ves))
    sm = sa * HALF_SQRT2
    vtot = f32(va + vd + vec + ves)
    h2 = f32(va / vtot) if vtot > 0 else 0.0
    gen = Generator(seed)

    def comp(sigma):
        return normal_deviate(gen, False) * sigma if sigma > 0 else 0.0

    def parent():
        p = mu
        a = comp(sa); p += a
        d = comp(sd); p += d
        ec = comp(sec); p += ec
        es = comp(ses); p += es
        return [a, d, ec, es, p]

    K = 5
    z = [0.0] * 20
    S = [0.0] * K; S2 = [0.0] * K; Y = [0.0] * K; Y2 = [0.0] * K; O = [0.0] * K; O2 = [0.0] * K
    F2 = [0.0] * K; G2 = [0.0] * K; H2s = [0.0] * K; YF = [0.0] * K; GH = [0.0] * K
    Sm = [0.0] * K; Sm2 = [0.0] * K; Smf = [0.0] * K; Sf = [0.0] * K; SM2 = [0.0] * K; SMg = [0.0] * K
    N1, N2, N3 = float(n1), float(n2), float(n3)
    for _ in range(n1):
        s = parent()
        for k in range(K):
            S[k] += s[k]; S2[k] += s[k] * s[k]
        G = [0.0] * K; H = [0.0] * K
        for _ in range(n2):
            y = parent()
            for k in range(K):
                H[k] += y[k]; Y2[k] += y[k] * y[k]
            F = [0.0] * K
            ecf = y[2]
            if sec > 0:
                F[2] += N3 * ecf
                O2[2] += N3 * (ecf * ecf)
            pa = (s[0] + y[0]) / 2.0
            for l in range(n3):
                p = ecf + mu
                a = normal_deviate(gen, False) * sm + pa if sm > 0 else 0.0
                p += a
                d = 0.0
                if sd > 0:
                    z[l] = f32(normal_deviate(gen, False) * sd)
                    for k in range(l + 1):
                        d += z[k] * u[k + 2][l + 2]
                p += d
                es = comp(ses)
                p += es
                for k, v in ((0, a), (1, d), (3, es), (4, p)):
                    F[k] += v; O2[k] += v * v
            for k in range(K):
                F2[k] += F[k] * F[k]; G[k] += F[k]; O[k] += F[k]; YF[k] += F[k] * y[k]
                m = (s[k] + y[k]) / 2.0
                Smf[k] += m * F[k] / N3; Sf[k] += F[k] / N3; Sm2[k] += m * m; Sm[k] += m
        for k in range(K):
            G2[k] += G[k] * G[k]; Y[k] += H[k]; GH[k] += G[k] * H[k]; H2s[k] += H[k] * H[k]
            M = (H[k] / N2 + s[k]) / 2.0
            SMg[k] += M * G[k] / N3; SM2[k] += M * M
    expected_draws = 0
    per_parent = sum(1 for x in (sa, sd, sec, ses) if x > 0)
    per_child = sum(1 for x in (sm, sd, ses) if x > 0)
    expected_draws = n1 * (per_parent + n2 * (per_parent + n3 * per_child))
    assert gen.draws == expected_draws, (gen.draws, expected_draws)

    ND = N1 * N2
    N = ND * N3
    lines = []
    lines.append("Variance total :" + fmt_f(10, 0, vtot) + " " * 20 + "h2 :" + fmt_f(7, 3, h2))
    EQ, DASH = "=" * 79, "-" * 79
    lines += ["", EQ, "", " " * 23 + "h2 estimation . Fraternal analysis", "",
              " " * 6 + "------- Mean / Variance --------    MC / Var estimated by ANOVA offspring",
              "       Sires        Dams     Offspring           Sires        Dams    Offspring",
              DASH]
    labels = ["A ", "D ", "EC", "ES", "P "]

    def row(label, vals):
        return label + "".join(fmt_f(12, 5, v) for v in vals[:3]) + " " * 5 + "".join(
            fmt_f(12, 5, v) for v in vals[3:])

    frat = []
    for k in range(K):
        ms = S[k] / N1; my = Y[k] / ND; mo = O[k] / N
        vs = (S2[k] - S[k] ** 2 / N1) / (N1 - 1) if N1 != 1 else div(S2[k] - S[k] ** 2 / N1, 0.0)
        vy = div(Y2[k] - Y[k] * Y[k] / ND, ND - 1)
        vo = div(O2[k] - O[k] * O[k] / N, N - 1)
        cf = O[k] * O[k] / N
        ssf = F2[k] / N3
        ssg = G2[k] / (N2 * N3)
        mss = div(ssg - cf, N1 - 1)
        msd = 0.0 if n2 == 1 else div(ssf - ssg, ND - N1)
        msw = 0.0 if n3 == 1 else div(O2[k] - ssf, (N3 - 1) * ND)
        s2s = (mss - msd) / (N3 * N2)
        s2d = (msd - msw) / N3
        frat.append((mss, msd, msw, s2s, s2d))
        lines.append(row(labels[k], [ms, my, mo, mss, msd, msw]))
        lines.append(row("  ", [vs, vy, vo, s2s, s2d, msw]))
        lines.append(DASH)
    t = f32(h2 / 2.0)
    if n2 >= 2:
        mss, msd, msw, s2s, s2d = frat[4]
        vp = f32(s2d + s2s + msw)
        ts = f32(s2s / vp) if vp > 0 else 0.0
        td = f32(s2d / vp) if vp > 0 else 0.0
        tsd = f32((s2s + s2d) / vp) if vp > 0 else 0.0
        Kp = N2 * N3

        def se(factor, tt):
            spread = 1.0 + (Kp - 1.0) * tt
            num = f32(factor * ((1.0 - tt) * (1.0 - tt)) * (spread * spread))
            return f32(checked_sqrt(num / (Kp * (Kp - 1.0) * (N1 - 1.0))))

        vals = [f32(4.0 * ts), se(32.0, ts), f32(4.0 * td), se(32.0, td), f32(2.0 * tsd), se(8.0, tsd)]
        t = ts
        lines.append(" " * 20 + "Sires" + " " * 18 + "Dams" + " " * 15 + "Sires+Dams")
        lines.append(DASH)
        lines.append("h2 ± s(h2)" + "".join(fmt_f(13, 5, vals[2 * i]) + " ±" + fmt_f(7, 5, vals[2 * i + 1]) for i in range(3)))
        lines.append("")
    else:
        lines += ["", "It is not possible to carry out estimates for ANOVA", ""]
    lines.append(EQ)
    lines += ["", " " * 21 + "h2 estimation . Analysis by regression", "",
              "      ---- Cov / b Dam-Offspring -----       ----- Cov / b (S+M)-Offspring ----",
              "       Between     Within       Total           Between     Within       Total",
              DASH]

    def rz(x, a, b):
        return 0.0 if a == b else x / (a - b)

    reg = []
    for k in range(K):
        cfm = Sf[k] * Sm[k] / ND
        cfm2 = Sm[k] ** 2 / ND
        cfd = Y[k] * O[k] / N
        spd = YF[k] / N3
        sps = GH[k] / (N2 * N3)
        ssh = H2s[k] / N2
        ssm = N2 * SM2[k]
        vd_ = div(Y2[k] - Y[k] ** 2 / ND, ND - 1)
        c1 = div(sps - cfd, N1 - 1)
        c2 = 0.0 if n2 == 1 else div(spd - sps, ND - N1)
        c3 = div(spd - cfd, ND - 1)
        m1 = div(SMg[k] - cfm, N1 - 1)
        m2 = 0.0 if n2 == 1 else f32(div(Smf[k] - SMg[k], (N2 - 1) * N1))
        m3 = 0.0 if n2 == 1 else f32(div(Smf[k] - cfm, ND - 1))
        b1 = rz(sps - cfd, ssh, Y[k] ** 2 / ND)
        b2 = rz(spd - sps, Y2[k], ssh)
        den = (ND - 1) * vd_
        b3 = 0.0 if den == 0 else (spd - cfd) / den
        mb1 = f32(rz(SMg[k] - cfm, ssm, cfm2))
        mb2 = f32(rz(Smf[k] - SMg[k], Sm2[k], ssm))
        mb3 = f32(rz(Smf[k] - cfm, Sm2[k], cfm2))
        reg.append((b2, b3, mb2, mb3))
        lines.append(row(labels[k], [c1, c2, c3, m1, m2, m3]))
        lines.append(row("  ", [b1, b2, b3, mb1, mb2, mb3]))
        lines.append(DASH)
    b2, b3, mb2, mb3 = reg[4]
    s1 = s2 = 0.0
    if t > 0:
        Kp = N2 * N3
        spread = f32(1.0 + (Kp - 1.0) * t)
        s1 = f32(2.0 * checked_sqrt(spread / (Kp * N1)))
        s2 = f32(checked_sqrt(f32(2.0 * (1.0 + (Kp - 1.0) * t)) / (Kp * N1)))
    vals = [f32(2.0 * b2), s1, f32(2.0 * b3), s1, mb2, s2, mb3, s2]
    lines.append(" " * 14 + "Within" + " " * 11 + "Total" + " " * 18 + "Within" + " " * 10 + "Total")
    lines.append(DASH)
    lines.append("h2 ± s(h2)" + fmt_f(8, 3, vals[0]) + " ±" + fmt_f(5, 3, vals[1]) + fmt_f(8, 3, vals[2]) + " ±" + fmt_f(5, 3, vals[3])
                 + " " * 9 + fmt_f(8, 3, vals[4]) + " ±" + fmt_f(5, 3, vals[5]) + fmt_f(8, 3, vals[6]) + " ±" + fmt_f(5, 3, vals[7]))
    lines += ["", EQ]
    return {"Salida_Practica": ascii_bytes(lines)}, gen


def div(a, b):
    if b == 0:
        if a == 0 or math.isnan(a):
            return math.nan
        return math.copysign(math.inf, a) * (math.copysign(1.0, b))
    return a / b


# ---- grumalt -------------------------------------------------------------------------------

def grumalt(seed, path):
    mu, va, vd, vec, ves, n1, n2, n3 = read_design(path)
    u = cholesky_upper(n3)
    N1, N2, N3 = f32(n1), f32(n2), f32(n3)
    sa, sd, sec, ses = (f32(checked_sqrt(v)) for v in (va, vd, vec, ves))
    sm = f32(sa * HALF_SQRT2)
    vtot = f32(va + vd + vec + ves)
    gen = Generator(seed)

    def comp(sigma):
        return f32(normal_deviate(gen, True) * sigma)

    def parent():
        p = mu
        a = comp(sa); p = f32(p + a)
        d = comp(sd); p = f32(p + d)
        es = comp(ses); p = f32(p + es)
        ec = comp(sec); p = f32(p + ec)
        return [a, d, ec, es, p]

    lines = ["0Variance Total :" + fmt_f(10, 3, vtot) + " " * 20 + "h2 :" + fmt_f(7, 3, f32(div(va, vtot)))]
    listing = n1 * n2 * n3 <= 200
    if not listing:
        lines += ["0", "0With more than 200 descendants the values are not listed"]
    lines.append("0")
    if listing:
        lines += ["0Components" + " " * 19 + "A         D         EC        ES" + "             P", "0" + "=" * 80]

    def vals(v):
        return "".join(fmt_f(10, 4, x) for x in v[:4]) + fmt_f(15, 4, v[4])

    z = [0.0] * 50
    GT = SSQ = SSF = SSR = 0.0
    dam_no = off_no = 0
    q = f32(N2 * N3)
    for i in range(1, n1 + 1):
        s = parent()
        R = [0.0] * 5
        if listing:
            lines += ["0Sire " + fmt_i(3, i) + " " * 15 + vals(s), "0"]
        for _ in range(n2):
            y = parent()
            T = [0.0] * 5
            dam_no += 1
            if listing:
                lines += ["1" + " " * 5 + "Dam  " + fmt_i(3, dam_no) + " " * 10 + vals(y), "2"]
            pa = f32((s[0] + y[0]) / 2.0)
            ecf = comp(sec)
            for l in range(n3):
                p = mu
                a = f32(normal_deviate(gen, True) * sm + pa); p = f32(p + a)
                z[l] = comp(sd)
                d = 0.0
                for k in range(l + 1):
                    d = f32(d + z[k] * u[k + 2][l + 2])
                p = f32(p + d)
                es = comp(ses); p = f32(p + es)
                p = f32(p + ecf)
                c = [a, d, ecf, es, p]
                for k in range(5):
                    T[k] = f32(T[k] + c[k])
                SSQ += p * p
                off_no += 1
                if listing:
                    lines.append("2" + " " * 4 + "Offspring " + fmt_i(3, off_no) + " " * 6 + vals(c))
            GT += T[4]; SSF += T[4] * T[4]
            for k in range(5):
                R[k] = f32(R[k] + T[k])
            if listing:
                lines += ["1" + " " * 4 + "-" * 76, "1" + " " * 4 + "Mean of offspring  " + vals([f32(div(x, N3)) for x in T]), "1"]
        SSR += R[4] * R[4]
        if listing:
            lines += ["0" + "-" * 80, "0Mean offspri. sire" + fmt_i(3, i) + "  " + vals([f32(div(x, q)) for x in R]), "0", "0" + "=" * 80]
    assert gen.draws == n1 * (4 + n2 * (5 + 3 * n3))
    cf = div(GT * GT, N2 * N1 * N3)
    ssf = div(SSF, N3)
    ssr = div(SSR, N3 * N2)
    rows = []
    df = f32(N1 - 1.0); ss = ssr - cf; mss = f32(div(ss, N1 - 1.0)); rows.append([df, ss, mss])
    df = f32((N2 - 1.0) * N1); ss = ssf - ssr; msd = f32(div(ss, (N2 - 1.0) * N1)); rows.append([df, ss, msd])
    df = f32((N3 - 1.0) * (N2 * N1)); ss = SSQ - ssf; msw = f32(div(ss, (N3 - 1.0) * (N2 * N1))); rows.append([df, ss, msw])
    df = f32(N2 * N1 * N3 - 1.0); ss = SSQ - cf; mst = f32(div(ss, N2 * N1 * N3 - 1.0)); total = [df, ss, mst]
    vs = f32(div(mss - msd, N2 * N3)); vdd = f32(div(msd - msw, N3)); vt = f32(vdd + vs + msw)
    rows[0].append(vs); rows[1].append(vdd); rows[2].append(msw); total.append(vt)

    def arow(label, r):
        return "0" + label + fmt_f(8, 0, r[0]) + fmt_f(15, 3, r[1]) + fmt_f(16, 3, r[2]) + fmt_f(20, 3, r[3])

    lines += ["0", "0" + " " * 30 + "ANOVA from progeny", "0",
              "0F. Variation     Df           SS               MS        Estimated variances",
              "0" + "-" * 79, "0"]
    for label, r in zip(["AMONG SIRES ", "AMONG DAMS  ", "RESIDUAL    "], rows):
        lines += [arow(label, r), "0"]
    lines += ["0" + "-" * 79, "0", arow("TOTAL       ", total), ""]
    return {"Salida_Listado": ascii_bytes(lines)}, gen


# ---- hestoro -------------------------------------------------------------------------------

def hestoro(seed, path):
    v = [ln.split()[0] for ln in Path(path).read_text().splitlines() if ln.strip()]
    n = int(float(v[0])); h2 = float(v[1]); r = float(v[2])
    counts = [int(float(v[3])), int(float(v[5])), int(float(v[7])), int(float(v[10]))]
    props = [float(v[4]), float(v[6]), float(v[8]), float(v[11])]
    sibtype = int(float(v[9]))
    VA = 100.0
    sA = math.sqrt(VA)
    rs = 0.25 if sibtype == 1 else 0.5
    c = [float(x) for x in counts]
    R2 = [c[0] * h2 / ((counts[0] - 1) * r + 1.0),
          h2 / (4.0 / c[1]),
          c[2] * h2 * 0.25 / ((counts[2] - 1) * 0.25 * h2 + 1.0),
          c[3] * h2 * rs * rs / ((counts[3] - 1) * rs * h2 + 1.0)]
    e = (1.0 - R2[0]) * (h2 * 0.25)
    nprog = 9999999.0 if abs(e) < 1e-7 else ((1.0 - h2 * 0.25) * R2[0]) / e
    if nprog < 0:
        nprog = 9999999.0
    e = (rs - R2[0]) * (rs * h2)
    nsib = 9999999.0 if abs(e) <= 1e-7 else ((1.0 - h2 * rs) * R2[0]) / e
    if nsib < 0:
        nsib = 9999999.0
    VAS, SDE, SI, ACC, RESP = [], [], [], [], []
    lines = []
    gen = Generator(seed)
    try:
        for i in range(4):
            VAS.append(VA * R2[i])
            SDE.append(checked_sqrt((1.0 - R2[i]) * VAS[i]))
            SI.append(selection_intensity(props[i]))
            ACC.append(checked_sqrt(R2[i]))
            RESP.append(SI[i] * ACC[i] * sA)
    except MathError:
        return {"Salida_Blp": b""}, gen, 3
    SEP = "+" + "-" * 9 + "+" + ("-" * 17 + "+") * 4
    lines.append(" Va =" + fmt_f(5, 0, VA) + " " * 6 + "h2 =" + fmt_f(5, 2, h2) + " " * 5 + "N. sample =" + fmt_i(6, n)
                 + " " * 5 + "Ro = " + fmt_f(4, 2, r) + " " * 6 + "SC r(ij) =" + fmt_f(5, 2, rs))
    lines.append("")
    lines.append(" " * 10 + "|" + "    INDIVIDUAL   |   BY PARENTS    |     PROGENY     |       SIBS      |")
    lines.append(SEP)
    lines.append("| n, p, i |" + "".join(fmt_i(3, counts[i]) + fmt_f(7, 3, props[i]) + fmt_f(7, 3, SI[i]) + "|" for i in range(4)))
    lines.append(SEP)
    lines.append("|" + " " * 9 + "|" + " Vas   Accu   Res|" * 4)
    lines.append(SEP)
    lines.append("| E(  )   |" + "".join(fmt_f(5, 1, VAS[i]) + fmt_f(6, 3, ACC[i]) + fmt_f(6, 1, RESP[i]) + "|" for i in range(4)))
    lines.append(SEP)
    m = float(n)
    try:
        for k in range(1, 13):
            mom = [[0.0] * 5 for _ in range(4)]
            for _ in range(n):
                for i in range(4):
                    x = normal_deviate(gen, True, True) * sA
                    y = x * R2[i] + normal_deviate(gen, True, True) * SDE[i]
                    mm = mom[i]
                    mm[0] += x; mm[1] += y; mm[2] += x * x; mm[3] += y * y; mm[4] += x * y
            row = "|Sample" + fmt_i(3, k) + "|"
            for i in range(4):
                sx, sy, sxx, syy, sxy = mom[i]
                vx = div(sxx - sx * sx / m, m - 1.0)
                vy = div(syy - sy * sy / m, m - 1.0)
                cv = div(sxy - sx * sy / m, m - 1.0)
                corr = div(cv, checked_sqrt(vx * vy))
                row += fmt_f(5, 1, vy) + fmt_f(6, 3, corr) + fmt_f(6, 1, SI[i] * corr * checked_sqrt(vx)) + "|"
            lines.append(row)
    except MathError:
        return {"Salida_Blp": ascii_bytes(lines)}, gen, 3
    assert gen.draws == 12 * n * 8
    lines.append(SEP)
    lines.append("| Siblings to equal the accuracy of IS        |" + " " * 5 + fmt_f(7, 1, nprog) + " " * 5 + "|" + " " * 5 + fmt_f(7, 1, nsib) + " " * 5 + "|")
    lines.append(SEP)
    lines.append("")
    return {"Salida_Blp": ascii_bytes(lines)}, gen, 0


PROGRAMS = {"dorniva": ("Datos_Practica", dorniva), "grumalt": ("Datos_listado", grumalt),
            "hestoro": ("Datos_Blp", hestoro)}


def main():
    program, folder = sys.argv[1], Path(sys.argv[2])
    input_name, model = PROGRAMS[program]
    seed = centisecond_seed((folder / "clock").read_text().strip())
    result = model(seed, folder / "in" / input_name)
    files, gen = result[0], result[1]
    out = folder / "expected"
    out.mkdir(exist_ok=True)
    for name, data in files.items():
        (out / name).write_bytes(data)
    (folder / "stdout").write_text("".join(line + "\n" for line in gen.console))
    print(program, folder.name, "draws", gen.draws)


if __name__ == "__main__":
    main()
