#!/usr/bin/python3
# Independent reference values for simulation_test.cc: the generator written
# out from its definition in simulation.h (xoshiro256** with its state from
# SplitMix64), in Python's unbounded integers. Run it and paste its output
# into the test.
M = (1 << 64) - 1
G = 0x9e3779b97f4a7c15


def z(x):
    x = ((x ^ (x >> 30)) * 0xbf58476d1ce4e5b9) & M
    x = ((x ^ (x >> 27)) * 0x94d049bb133111eb) & M
    return x ^ (x >> 31)


def rotl(x, k):
    return ((x << k) | (x >> (64 - k))) & M


def words(seed, stream, block, count):
    x = z(((z((seed + G) & M) ^ stream) + G) & M) ^ block
    s = [z((x + i * G) & M) for i in range(1, 5)]
    out = []
    for _ in range(count):
        out.append((rotl((s[1] * 5) & M, 7) * 9) & M)
        t = (s[1] << 17) & M
        s[2] ^= s[0]
        s[3] ^= s[1]
        s[1] ^= s[2]
        s[0] ^= s[3]
        s[2] ^= t
        s[3] = rotl(s[3], 45)
    return out


print('// SplitMix64 from 0: first output 0x%016x' % z(G))
for seed, stream, block in [(1, 0, 0), (1, 3, 2), (0, 0, 0), (M, 18, 39), (12345, 7, 1)]:
    w = words(seed, stream, block, 3)
    print('{%du, %du, %du, {%s}},' % (seed, stream, block,
                                      ', '.join('0x%016xu' % v for v in w)))
w = words(1, 0, 0, 1)[0]
print('// first uniform of (1, 0, 0): %r' % (((w >> 11) + 1) * 2.0 ** -53))
