#!/usr/bin/python3
# Independent reference values for statistics_test.cc, from SciPy and
# statsmodels (Debian python3-scipy, python3-statsmodels). Run it and paste
# its output into the test; the fixture formulas are the test's.
from scipy.stats import chisquare, chi2_contingency, norm, chi2
from statsmodels.stats.multitest import multipletests
import math

P, S = 19, 12

def group(p, s):
    if p == 1: return 0
    if p == 4: return 5 if s == 2 else 0
    if p == 5 and s == 9: return 0
    if p == 7: return 400 if s == 0 else 20 + s
    return (p * 5 + s * s * 3 + 7) % 17

def control(p, s):
    if p == 3: return 0
    if p == 4: return 9 if s == 2 else 0
    if p == 5 and s in (4, 9): return 0
    return (p * 3 + s * 7 + 11) % 13 + 2 * (s % 3)

def fmt(x):
    return 'kNone' if x is None else repr(float(x))

def uniform():
    zs = {}
    planets = {}
    for p in range(P):
        o = [group(p, s) for s in range(S)]
        n = sum(o)
        if n == 0: continue
        stat, pv = chisquare(o)
        planets[p] = (stat, 11, pv, n / 12 < 5)
        q = 1 / 12
        for s in range(S):
            z = (o[s] - n * q) / math.sqrt(n * q * (1 - q))
            zs[(p, s)] = (o[s] / (n / 12), z, 2 * norm.sf(abs(z)))
    return zs, planets

def with_control():
    zs = {}
    planets = {}
    for p in range(P):
        o = [group(p, s) for s in range(S)]
        c = [control(p, s) for s in range(S)]
        n, cn = sum(o), sum(c)
        if n == 0 or cn == 0: continue
        for s in range(S):
            e = n * c[s] / cn
            pooled = (o[s] + c[s]) / (n + cn)
            z = None
            if 0 < pooled < 1:
                z = (o[s] / n - c[s] / cn) / math.sqrt(pooled * (1 - pooled) * (1 / n + 1 / cn))
            zs[(p, s)] = (o[s] / e if e > 0 else None, z,
                          None if z is None else 2 * norm.sf(abs(z)))
        keep = [s for s in range(S) if o[s] + c[s] > 0]
        if len(keep) < 2: continue
        table = [[o[s] for s in keep], [c[s] for s in keep]]
        stat, pv, dof, expected = chi2_contingency(table, correction=False)
        planets[p] = (stat, dof, pv, bool((expected < 5).any()))
    return zs, planets

def emit(name, zs, planets):
    m = sum(1 for v in zs.values() if v[1] is not None)
    tested = sorted(planets)
    holm = multipletests([planets[p][2] for p in tested], method='holm')[1]
    print(f'// {name}: m = {m} cells, {len(tested)} planets tested')
    print(f'constexpr PlanetExpectation k{name}Planets[] = {{')
    for p, h in zip(tested, holm):
        stat, dof, pv, low = planets[p]
        print(f'    {{{p}, {fmt(stat)}, {dof}, {fmt(pv)}, {fmt(h)}, {str(low).lower()}}},')
    print('};')
    print(f'constexpr CellExpectation k{name}Cells[] = {{')
    for (p, s) in [(0, 0), (0, 5), (2, 11), (4, 2), (5, 4), (5, 9), (7, 0), (7, 6), (18, 3)]:
        if (p, s) not in zs: continue
        ratio, z, pv = zs[(p, s)]
        bonf = None if pv is None else min(1.0, pv * m)
        print(f'    {{{p}, {s}, {fmt(ratio)}, {fmt(z)}, {fmt(pv)}, {fmt(bonf)}}},')
    print('};')

emit('Uniform', *uniform())
emit('Control', *with_control())
print('// known values')
print('chi2 19.675 df 11:', repr(chi2.sf(19.675, 11)))
print('chi2 150 df 11:', repr(chi2.sf(150, 11)))
print('z 1.959963984540054:', repr(2 * norm.sf(1.959963984540054)))
print('z 8:', repr(2 * norm.sf(8)))
