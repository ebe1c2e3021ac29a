#!/usr/bin/env python3
"""Run-length quantiles of a one-sided CUSUM far in the geometric tail, in
60-digit decimal arithmetic: an oracle independent of the engine's grids,
elimination and doubles.

Method: the Nystrom chain of the CUSUM S_n = max(0, S_{n-1} + X_n - k),
X ~ N(mean, 1), on an N-node Gauss-Legendre rule of [0, h] (nodes by Newton
on the Legendre recurrence) with the atom at 0, every entry in decimal: the
density by Decimal.exp, the normal distribution function by the Taylor
series of erf (|x| <= 6) and its continued fraction beyond.  From the atom,
P(RL > n) = r K^(n-1) 1 with r the atom's row.  Far in the tail only the
Perron mode remains (the next one decays as |lambda_2|^n, nothing after
10^12 steps): P(RL > n) = c lambda^(n-1), c = (r v)(u 1) / (u v) with u, v
the left and right Perron vectors by inverse iteration (Gaussian
elimination of I - K in decimal).  The quantile is the least n with
c lambda^(n-1) <= 1 - p.  Two node counts show the discretisation's part.

Usage: tail_quantile_oracle.py K H MEAN P [NODES ...]
"""
import sys
from decimal import Decimal, getcontext

getcontext().prec = 60
D = Decimal
PI = D("3.14159265358979323846264338327950288419716939937510582097494459")
SQRT2 = D(2).sqrt()
SQRT_2PI = (2 * PI).sqrt()


def legendre_rule(n, a, b):
    nodes, weights = [], []
    for i in range(1, n + 1):
        # Chebyshev start, then Newton on P_n.
        import math
        x = D(repr(math.cos(math.pi * (i - 0.25) / (n + 0.5))))
        for _ in range(100):
            p0, p1 = D(1), x
            for m in range(2, n + 1):
                p0, p1 = p1, ((2 * m - 1) * x * p1 - (m - 1) * p0) / m
            dp = n * (x * p1 - p0) / (x * x - 1)
            dx = p1 / dp
            x -= dx
            if abs(dx) < D(10) ** -58:
                break
        p0, p1 = D(1), x
        for m in range(2, n + 1):
            p0, p1 = p1, ((2 * m - 1) * x * p1 - (m - 1) * p0) / m
        dp = n * (x * p1 - p0) / (x * x - 1)
        w = 2 / ((1 - x * x) * dp * dp)
        nodes.append((a + b) / 2 + (b - a) / 2 * x)
        weights.append((b - a) / 2 * w)
    return nodes, weights


def erfc(x):
    if x < 0:
        return 2 - erfc(-x)
    if x <= 6:
        # erf by its Taylor series, 2/sqrt(pi) sum (-1)^n x^(2n+1) / (n! (2n+1)).
        term, total, n, x2 = x, x, 0, x * x
        while True:
            n += 1
            term = -term * x2 / n
            add = term / (2 * n + 1)
            total += add
            if abs(add) < D(10) ** -75:
                break
        return 1 - 2 / PI.sqrt() * total
    # The continued fraction erfc(x) = exp(-x^2)/sqrt(pi) / (x + (1/2)/(x + 1/(x + (3/2)/(x + ...)))).
    f = x
    for m in range(400, 0, -1):
        f = x + D(m) / 2 / f
    return (-x * x).exp() / PI.sqrt() / f


def normal_cdf(x):
    return erfc(-x / SQRT2) / 2


def chain(k, h, mean, n):
    nodes, weights = legendre_rule(n, D(0), h)
    drift = mean - k
    points = nodes + [D(0)]  # the atom last
    kernel = []
    for x in points:
        row = [w * (-((y - x - drift) ** 2) / 2).exp() / SQRT_2PI for y, w in zip(nodes, weights)]
        row.append(normal_cdf(-x - drift))
        kernel.append(row)
    return kernel


def solve(a, b, transposed=False):
    n = len(b)
    m = [[a[j][i] if transposed else a[i][j] for j in range(n)] + [b[i]] for i in range(n)]
    for c in range(n):
        pivot = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[pivot] = m[pivot], m[c]
        for r in range(c + 1, n):
            f = m[r][c] / m[c][c]
            if f:
                for j in range(c, n + 1):
                    m[r][j] -= f * m[c][j]
    x = [D(0)] * n
    for r in range(n - 1, -1, -1):
        x[r] = (m[r][n] - sum(m[r][j] * x[j] for j in range(r + 1, n))) / m[r][r]
    return x


def quantile(k, h, mean, p, n):
    kernel = chain(k, h, mean, n)
    size = len(kernel)
    i_minus_k = [[(1 if i == j else 0) - kernel[i][j] for j in range(size)] for i in range(size)]
    v, u = [D(1)] * size, [D(1)] * size
    for _ in range(12):
        v = solve(i_minus_k, v)
        top = max(v)
        v = [x / top for x in v]
        u = solve(i_minus_k, u, transposed=True)
        total = sum(u)
        u = [x / total for x in u]
    z = solve(i_minus_k, u, transposed=True)
    decay = sum(u) / sum(z)
    lam = 1 - decay
    r = kernel[-1]  # from the atom
    c = sum(a * b for a, b in zip(r, v)) * sum(u) / sum(a * b for a, b in zip(u, v))
    # Least n with c lam^(n - 1) <= 1 - p.
    t = ((1 - p) / c).ln() / lam.ln()
    n_steps = 1 + int(t.to_integral_value(rounding="ROUND_CEILING"))
    return n_steps, decay


def main():
    k, h, mean, p = (D(a) for a in sys.argv[1:5])
    counts = [int(a) for a in sys.argv[5:]] or [60, 80]
    for n in counts:
        q, decay = quantile(k, h, mean, p, n)
        print(f"k {k} h {h} mean {mean} p {p} nodes {n}: 1 - lambda {decay:.30e} quantile {q}")


if __name__ == "__main__":
    main()
