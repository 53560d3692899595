#!/usr/bin/python3
# Independent reference values for random_generator_test.cc: SplitMix64 and
# xoshiro256** written out from their definitions in random_generator.h, in
# Python's unbounded integers. Run it and paste its output into the test;
# the models of count's simulations and of shuffle's permutations build on it.
M = (1 << 64) - 1
G = 0x9e3779b97f4a7c15


def z(x):
    x = ((x ^ (x >> 30)) * 0xbf58476d1ce4e5b9) & M
    x = ((x ^ (x >> 27)) * 0x94d049bb133111eb) & M
    return x ^ (x >> 31)


def rotl(x, k):
    return ((x << k) | (x >> (64 - k))) & M


def step(s):
    """One word of xoshiro256** from the state list s, which it advances."""
    out = (rotl((s[1] * 5) & M, 7) * 9) & M
    t = (s[1] << 17) & M
    s[2] ^= s[0]
    s[3] ^= s[1]
    s[1] ^= s[2]
    s[0] ^= s[3]
    s[2] ^= t
    s[3] = rotl(s[3], 45)
    return out


def words(state, count):
    s = list(state)
    return [step(s) for _ in range(count)]


def started(x):
    """The state that SplitMix64 gives from x, as SplitMix64Started."""
    return [z((x + i * G) & M) for i in range(1, 5)]


if __name__ == "__main__":
    print("xoshiro256** from 1, 2, 3, 4 (the published words):", words([1, 2, 3, 4], 4))
    print("SplitMix64 from 0:", [hex(z((i * G) & M)) for i in range(1, 5)])
    for x in (0, 0x0123456789abcdef, M):
        print(hex(x), [hex(w) for w in words(started(x), 4)])
