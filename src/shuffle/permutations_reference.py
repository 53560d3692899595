#!/usr/bin/python3
# Independent reference values for permutations_test.cc: the generator's
# seeding, the bounded draw and the shuffles written out from their
# definitions in permutations.h, on the xoshiro256** and SplitMix64 of
# stats/random_generator_reference.py, in Python's unbounded integers; the bounded draw as
# rejection of the low parts below 2^32 mod n, the shuffle as a list
# reversed walk. Run it and paste its output into the test.
import os
import sys

sys.dont_write_bytecode = True  # no cache left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stats"))
from random_generator_reference import G, M, step, z  # noqa: E402
from random_generator_reference import started as state_from  # noqa: E402


class Xoshiro:
    def __init__(self, s):
        self.s = list(s)

    def next(self):
        return step(self.s)

    def below(self, n):
        threshold = (1 << 32) % n
        while True:
            m = (self.next() >> 32) * n
            if m % (1 << 32) >= threshold:
                return m >> 32


def started(seed, copy, draw):
    return Xoshiro(state_from(z(z((seed + G) & M) ^ copy) ^ draw))


def shuffle(gen, n):
    order = list(range(n))
    for i in range(n, 1, -1):
        j = gen.below(i)
        order[i - 1], order[j] = order[j], order[i - 1]
    return order


def derange(gen, n):
    while True:
        order = list(range(n))
        ok = True
        for i in range(n, 1, -1):
            j = gen.below(i)
            order[i - 1], order[j] = order[j], order[i - 1]
            if order[i - 1] == i - 1:
                ok = False
                break
        if ok and order[0] != 0:
            return order


print('// xoshiro256** from the state {1, 2, 3, 4}')
g = Xoshiro([1, 2, 3, 4])
print(', '.join('%du' % g.next() for _ in range(4)))
print('// started for (seed, copy, draw): the first two words')
for seed, copy, draw in [(1, 1, 1), (0, 1, 0), (M, 10000, 2), (12345, 7, 1)]:
    g = started(seed, copy, draw)
    print('{%du, %du, %d, {0x%016xu, 0x%016xu}},' % (seed, copy, draw, g.next(), g.next()))
print('// below 3 * 2^30 + 1 from (1, 1, 1): eight draws')
g = started(1, 1, 1)
print(', '.join('%du' % g.below(3 * (1 << 30) + 1) for _ in range(8)))
print('// shuffle of 10 from (1, 1, 2), derangement of 10 from (1, 1, 1), (7, 3, 0)')
print(shuffle(started(1, 1, 2), 10))
print(derange(started(1, 1, 1), 10))
print(derange(started(7, 3, 0), 10))
