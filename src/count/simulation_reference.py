#!/usr/bin/python3
# Independent reference values for simulation_test.cc: the generator's
# seeding written out from its definition in simulation.h, on the
# xoshiro256** and SplitMix64 of stats/random_generator_reference.py, in
# Python's unbounded integers. Run it and paste its output into the test.
import os
import sys

sys.dont_write_bytecode = True  # no cache left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stats"))
from random_generator_reference import G, M, started, step, z  # noqa: E402


def words(seed, stream, block, count):
    s = started(z(((z((seed + G) & M) ^ stream) + G) & M) ^ block)
    return [step(s) for _ in range(count)]


print('// SplitMix64 from 0: first output 0x%016x' % z(G))
for seed, stream, block in [(1, 0, 0), (1, 3, 2), (0, 0, 0), (M, 18, 39), (12345, 7, 1)]:
    w = words(seed, stream, block, 3)
    print('{%du, %du, %du, {%s}},' % (seed, stream, block,
                                      ', '.join('0x%016xu' % v for v in w)))
w = words(1, 0, 0, 1)[0]
print('// first uniform of (1, 0, 0): %r' % (((w >> 11) + 1) * 2.0 ** -53))
