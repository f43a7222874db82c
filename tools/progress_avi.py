# Writes app/progress.avi, the progress dialog's animation beside the program:
# uncompressed 8-bit AVI of eight dots turning (32x32, 8 frames, 10 fps).
# Usage: python3 tools/progress_avi.py app/progress.avi
import math, struct, sys
W = H = 32; N = 8
def chunk(fourcc, data):
    pad = b'\0' if len(data) % 2 else b''
    return fourcc + struct.pack('<I', len(data)) + data + pad
def lst(kind, data):
    return b'LIST' + struct.pack('<I', len(data) + 4) + kind + data
# palette: 0 background (button face), 1..8 blues of falling strength
pal = [(240, 240, 240)]
for age in range(8):
    a = (255 - age * 28) / 255.0
    pal.append(tuple(int(240 * (1 - a) + c * a) for c in (0, 84, 166)))
pal += [(0, 0, 0)] * (256 - len(pal))
palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in pal)
frames = []
for f in range(N):
    px = bytearray(W * H)
    for i in range(8):
        ang = i * math.pi / 4 - math.pi / 2
        cx = W / 2 + 12 * math.cos(ang); cy = H / 2 + 12 * math.sin(ang)
        age = (f - i + 8) % 8
        for y in range(H):
            for x in range(W):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= 3.2 ** 2:
                    px[(H - 1 - y) * W + x] = 1 + age   # bottom-up rows
    frames.append(bytes(px))
size = W * H
avih = struct.pack('<IIIIIIIIII4I', 100000, size * 10, 0, 0x10, N, 0, 1, size, W, H, 0, 0, 0, 0)
strh = b'vids' + b'\0\0\0\0' + struct.pack('<IHHIIIIIIIIhhhh', 0, 0, 0, 0, 1, 10, 0, N, size, 0xFFFFFFFF, 0, 0, 0, W, H)
bih = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 8, 0, size, 0, 0, 256, 0) + palette
hdrl = lst(b'hdrl', chunk(b'avih', avih) + lst(b'strl', chunk(b'strh', strh) + chunk(b'strf', bih)))
movi_data = b''; index = b''; offset = 4
for fr in frames:
    c = chunk(b'00db', fr)
    index += b'00db' + struct.pack('<III', 0x10, offset, len(fr))
    offset += len(c); movi_data += c
movi = lst(b'movi', movi_data)
body = b'AVI ' + hdrl + movi + chunk(b'idx1', index)
open(sys.argv[1], 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
