#!/usr/bin/python3
"""Expected results of converting one sample between every pair of formats.

An independent model of the sample conversion, written from the rules rather
than from the C++ code: Python floats are IEEE doubles, so the arithmetic is
the same double arithmetic the library does. Prints one line per case:

    FROM TO INPUT EXPECTED

Integers are decimal; reals are float.hex() text or nan/inf/-inf; complex and
point values are two reals joined by a comma. Inputs are chosen per source
format: its extremes, values that land exactly on a rounding half, NaN and
infinities, and a fixed pseudo-random spread.
"""

import math
import random
import struct
import sys

FLT_MAX = struct.unpack('<f', b'\xff\xff\x7f\x7f')[0]

# name: (kind, zero, maximum, lowest storable, highest storable)
FORMATS = {
    'INTEGER8S': ('int', 0, 127, -128, 127),
    'INTEGER8': ('int', 128, 255, 0, 255),
    'INTEGER16': ('int', 0, 32767, -32768, 32767),
    'INTEGER24': ('int', 0, 8388607, -2**31, 2**31 - 1),
    'INTEGER32': ('int', 0, 2147483647, -2**31, 2**31 - 1),
    'FLOAT32': ('real32', None, None, None, None),
    'FLOAT64': ('real64', None, None, None, None),
    'COMPLEX32': ('complex32', None, None, None, None),
    'COMPLEX64': ('complex64', None, None, None, None),
    'POINT64': ('point', None, None, None, None),
}
ORDER = ['INTEGER8S', 'INTEGER8', 'INTEGER16', 'INTEGER24', 'INTEGER32',
         'FLOAT32', 'FLOAT64', 'COMPLEX32', 'COMPLEX64', 'POINT64']


def to_float32(x):
    """Round a double to the nearest float, as a C++ cast does.

    struct.pack refuses values that overflow the float range, so those are
    decided here: beyond FLT_MAX plus half an ulp the result is infinite."""
    if math.isnan(x) or math.isinf(x):
        return x
    if abs(x) >= FLT_MAX + 2.0 ** 103:  # half an ulp above FLT_MAX rounds away
        return math.copysign(math.inf, x)
    if abs(x) > FLT_MAX:
        return math.copysign(FLT_MAX, x)
    return struct.unpack('<f', struct.pack('<f', x))[0]


def round_half_away(v):
    """ceil(v - 0.5) below zero, else floor(v + 0.5); NaN and infinities pass."""
    if math.isnan(v) or math.isinf(v):
        return v
    if v < 0:
        return float(math.ceil(v - 0.5))
    return float(math.floor(v + 0.5))


def scale_to_integer(n, zero, maximum):
    v = float(maximum - zero) * n + float(zero)
    r = round_half_away(v)
    low = 2 * zero - maximum
    if r < low:
        return low
    if not r <= maximum:  # above, or NaN
        return maximum
    return int(r)


def narrow_clamped(x):
    if x < -FLT_MAX:
        return -FLT_MAX
    if not x <= FLT_MAX:
        return FLT_MAX
    return to_float32(x)


def convert(src, dst, x):
    skind, szero, smax = FORMATS[src][:3]
    dkind, dzero, dmax = FORMATS[dst][:3]
    scalar = ('int', 'real32', 'real64')
    if skind in scalar and dkind in scalar:
        if skind == 'int':
            n = float(x - szero) / float(smax - szero)
        else:
            n = x
        if dkind == 'int':
            return scale_to_integer(n, dzero, dmax)
        if dkind == 'real64':
            return n
        if skind == 'real64':
            return narrow_clamped(n)
        return to_float32(n)  # integer source; FLOAT32 source passes unchanged
    if skind.startswith('complex') and dkind.startswith('complex'):
        if skind == 'complex64' and dkind == 'complex32':
            return (narrow_clamped(x[0]), narrow_clamped(x[1]))
        return x
    if skind == 'point' and dkind == 'point':
        return x
    # Different kinds: the target's zero.
    if dkind == 'int':
        return 0
    if dkind in ('real32', 'real64'):
        return 0.0
    return (0.0, 0.0)


def real_text(x):
    if math.isnan(x):
        return 'nan'
    if math.isinf(x):
        return 'inf' if x > 0 else '-inf'
    return x.hex()


def text(kind, value):
    if kind == 'int':
        return str(value)
    if kind in ('real32', 'real64'):
        return real_text(value)
    return real_text(value[0]) + ',' + real_text(value[1])


SPECIAL_REALS = [0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 1.5, -1.5, 2.0, -2.0, 0.1,
                 1.0 / 254.0, -1.0 / 254.0, 0.5 / 32767.0, -0.5 / 32767.0,
                 0.5 / 8388607.0, 0.5 / 2147483647.0, -0.5 / 2147483647.0,
                 0.44553842672404759, -0.93307086614173229,
                 1e-300, 5e-324, 1e39, -1e39, 3.4028235677973366e38,
                 -3.4028235677973366e38, 1e300, math.nan, math.inf, -math.inf]


def inputs(name, rng):
    kind, zero, maximum, lowest, highest = FORMATS[name]
    if kind == 'int':
        values = {lowest, lowest + 1, -1 if lowest < 0 else 1, 0, 1, zero - 1, zero, zero + 1,
                  maximum - 1, maximum, highest, highest - 1, (zero + maximum) // 2,
                  zero - (maximum - zero) // 2}
        if name == 'INTEGER24':
            values |= {4161407, -8388608, 8388608, 2**30, -2**30}
        if name == 'INTEGER32':
            values |= {2147483583, 65538, -65538}
        values = sorted(v for v in values if lowest <= v <= highest)
        values += [rng.randint(lowest, highest) for _ in range(40)]
        return values
    reals = list(SPECIAL_REALS) + [rng.uniform(-1.2, 1.2) for _ in range(60)]
    if kind in ('real32', 'complex32'):
        reals = [to_float32(v) if abs(v) <= FLT_MAX or math.isinf(v) or math.isnan(v)
                 else math.copysign(math.inf, v) for v in reals]
    if kind in ('real32', 'real64'):
        return reals
    pairs = [(a, b) for a, b in zip(reals, reals[1:] + reals[:1])]
    return pairs


def main():
    rng = random.Random(20061)
    out = sys.stdout
    for src in ORDER:
        values = inputs(src, rng)
        for dst in ORDER:
            for x in values:
                y = convert(src, dst, x)
                out.write('%s %s %s %s\n' % (src, dst, text(FORMATS[src][0], x),
                                             text(FORMATS[dst][0], y)))


if __name__ == '__main__':
    main()
