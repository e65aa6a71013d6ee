#!/usr/bin/env python3
"""Independent models of our two inverse transforms, for the digests in idct_test.cpp.

`portable` is the integer Chen-Wang transform in 32-bit wrapping arithmetic with 16-bit row
values; `ap922` is Intel AP-922 as our SIMD code does it, with its row tables derived here from
the cosines rather than copied. Both are written from the transforms' definitions, not from our
C++ code. Run `python3 idct_models.py 4096` and compare with OutputsMatchTheModels; the block
generator and digest mirror OutputDigest there. Slow (seconds), so the test does not run it.
"""
import math, sys
M64 = (1 << 64) - 1
def w32(v):
    v &= 0xffffffff
    return v - (1 << 32) if v & 0x80000000 else v
def w16(v):
    v &= 0xffff
    return v - (1 << 16) if v & 0x8000 else v
def sat16(v): return max(-32768, min(32767, v))

class SplitMix:
    def __init__(self, s): self.s = s
    def next(self):
        self.s = (self.s + 0x9E3779B97F4A7C15) & M64
        z = self.s
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M64
        return z ^ (z >> 31)

def blocks(count, seed):
    r = SplitMix(seed)
    for n in range(count):
        b = [0] * 64
        k = n % 4
        if k == 0:
            for i in range(64): b[i] = r.next() % 4096 - 2048
        elif k == 1:
            for i in range(64): b[i] = r.next() % 64 - 32
            b[0] = 8 * (r.next() % 256)
        elif k == 2:
            b[0] = 8 * (r.next() % 256)
            c = 1 + r.next() % 8
            for j in range(c):
                p = 1 + r.next() % 63
                b[p] = r.next() % 4096 - 2048
        else:
            for i in range(64): b[i] = (-2048, 0, 2047)[r.next() % 3]
        yield b

W1, W2, W3, W5, W6, W7 = 2841, 2676, 2408, 1609, 1108, 565
def clip(v): return 0 if v < 0 else 255 if v > 255 else v
def portable(blk):
    b = blk[:]
    for r in range(8):
        row = b[8*r:8*r+8]
        if all(v == 0 for v in row[1:]):
            b[8*r:8*r+8] = [w16(row[0] * 8)] * 8; continue
        x0 = w32((row[0] << 11) + 128); x1 = w32(row[4] << 11); x2 = row[6]; x3 = row[2]; x4 = row[1]; x5 = row[7]; x6 = row[5]; x7 = row[3]
        x8 = w32(W7 * (x4 + x5)); x4 = w32(x8 + (W1 - W7) * x4); x5 = w32(x8 - (W1 + W7) * x5)
        x8 = w32(W3 * (x6 + x7)); x6 = w32(x8 - (W3 - W5) * x6); x7 = w32(x8 - (W3 + W5) * x7)
        x8 = w32(x0 + x1); x0 = w32(x0 - x1); x1 = w32(W6 * (x3 + x2)); x2 = w32(x1 - (W2 + W6) * x2); x3 = w32(x1 + (W2 - W6) * x3)
        x1 = w32(x4 + x6); x4 = w32(x4 - x6); x6 = w32(x5 + x7); x5 = w32(x5 - x7)
        x7 = w32(x8 + x3); x8 = w32(x8 - x3); x3 = w32(x0 + x2); x0 = w32(x0 - x2)
        x2 = w32(181 * (x4 + x5) + 128) >> 8; x4 = w32(181 * (x4 - x5) + 128) >> 8
        b[8*r:8*r+8] = [w16(w32(x7 + x1) >> 8), w16(w32(x3 + x2) >> 8), w16(w32(x0 + x4) >> 8), w16(w32(x8 + x6) >> 8),
                        w16(w32(x8 - x6) >> 8), w16(w32(x0 - x4) >> 8), w16(w32(x3 - x2) >> 8), w16(w32(x7 - x1) >> 8)]
    for c in range(8):
        col = [b[8*i + c] for i in range(8)]
        if all(v == 0 for v in col[1:]):
            v = clip(w32(col[0] + 32) >> 6)
            for i in range(8): b[8*i + c] = v
            continue
        x0 = w32((col[0] << 8) + 8192); x1 = w32(col[4] << 8); x2 = col[6]; x3 = col[2]; x4 = col[1]; x5 = col[7]; x6 = col[5]; x7 = col[3]
        x8 = w32(W7 * (x4 + x5) + 4); x4 = w32(x8 + (W1 - W7) * x4) >> 3; x5 = w32(x8 - (W1 + W7) * x5) >> 3
        x8 = w32(W3 * (x6 + x7) + 4); x6 = w32(x8 - (W3 - W5) * x6) >> 3; x7 = w32(x8 - (W3 + W5) * x7) >> 3
        x8 = w32(x0 + x1); x0 = w32(x0 - x1); x1 = w32(W6 * (x3 + x2) + 4); x2 = w32(x1 - (W2 + W6) * x2) >> 3; x3 = w32(x1 + (W2 - W6) * x3) >> 3
        x1 = w32(x4 + x6); x4 = w32(x4 - x6); x6 = w32(x5 + x7); x5 = w32(x5 - x7)
        x7 = w32(x8 + x3); x8 = w32(x8 - x3); x3 = w32(x0 + x2); x0 = w32(x0 - x2)
        x2 = w32(181 * (x4 + x5) + 128) >> 8; x4 = w32(181 * (x4 - x5) + 128) >> 8
        out = [w32(x7 + x1), w32(x3 + x2), w32(x0 + x4), w32(x8 + x6), w32(x8 - x6), w32(x0 - x4), w32(x3 - x2), w32(x7 - x1)]
        for i in range(8): b[8*i + c] = clip(out[i] >> 14)
    return b

# AP-922: the row tables from the cosines; rows 0 and 4 share the scale of k = 4.
def cosk(k): return math.cos(k * math.pi / 16)
ROWSCALE = [4, 1, 2, 3, 4, 3, 2, 1]
ROUND = [65536, 3597, 2260, 1203, 0, 120, 512, 512]
def ap922(blk):
    rows = []
    for r in range(8):
        s = math.sqrt(2) * cosk(ROWSCALE[r])
        C = {k: round(16384 * s * math.sqrt(2) * cosk(k)) for k in (1, 2, 3, 4, 5, 6, 7)}
        x = blk[8*r:8*r+8]
        e = [C[4]*x[0] + C[2]*x[2] + C[4]*x[4] + C[6]*x[6],
             C[4]*x[0] + C[6]*x[2] - C[4]*x[4] - C[2]*x[6],
             C[4]*x[0] - C[6]*x[2] - C[4]*x[4] + C[2]*x[6],
             C[4]*x[0] - C[2]*x[2] + C[4]*x[4] - C[6]*x[6]]
        o = [C[1]*x[1] + C[3]*x[3] + C[5]*x[5] + C[7]*x[7],
             C[3]*x[1] - C[7]*x[3] - C[1]*x[5] - C[5]*x[7],
             C[5]*x[1] - C[1]*x[3] + C[7]*x[5] + C[3]*x[7],
             C[7]*x[1] - C[5]*x[3] + C[3]*x[5] - C[1]*x[7]]
        e = [w32(v + ROUND[r]) for v in e]; o = [w32(v) for v in o]
        y = [w32(e[i] + o[i]) >> 11 for i in range(4)] + [w32(e[3-i] - o[3-i]) >> 11 for i in range(4)]
        rows.append([sat16(v) for v in y])
    TG1, TG2, TG3, C4 = round(math.tan(math.pi/16)*65536), round(math.tan(2*math.pi/16)*65536), round((math.tan(3*math.pi/16)-1)*65536), round(math.cos(math.pi/4)*32768)
    mh = lambda a, k: (a * k) >> 16
    A = lambda a, b: sat16(a + b); S = lambda a, b: sat16(a - b)
    out = [0] * 64
    for c in range(8):
        x = [rows[i][c] for i in range(8)]
        tp17 = A(mh(x[7], TG1), x[1]); tm17 = S(mh(x[1], TG1), x[7])
        x3t3 = A(mh(x[3], TG3), x[3]); x5t3 = A(mh(x[5], TG3), x[5])
        tp35 = A(x[3], x5t3); tm35 = S(x3t3, x[5])
        b0 = A(tp17, tp35); b3 = S(tm17, tm35); t1 = S(tp17, tp35); t2 = A(tm17, tm35)
        b1 = mh(A(t1, t2), C4); b2 = mh(S(t1, t2), C4); b1 = A(b1, b1); b2 = A(b2, b2)
        tp26 = A(x[2], mh(x[6], TG2)); tm26 = S(mh(x[2], TG2), x[6])
        tp04 = A(x[0], x[4]); tm04 = S(x[0], x[4])
        a0 = A(tp04, tp26); a3 = S(tp04, tp26); a1 = A(tm04, tm26); a2 = S(tm04, tm26)
        y = [A(a0, b0), A(a1, b1), A(a2, b2), A(a3, b3), S(a3, b3), S(a2, b2), S(a1, b1), S(a0, b0)]
        for i in range(8): out[8*i + c] = y[i] >> 6
    return out

def digest(fn, count, seed):
    h = 0xcbf29ce484222325
    for b in blocks(count, seed):
        for v in fn(b):
            for byte in (v & 0xff, (v >> 8) & 0xff):
                h = ((h ^ byte) * 0x100000001b3) & M64
    return h

n = int(sys.argv[1]) if len(sys.argv) > 1 else 512
print("portable %016x" % digest(portable, n, 1))
print("ap922    %016x" % digest(ap922, n, 1))
