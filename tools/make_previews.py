#!/usr/bin/env python3
"""Makes the launcher's previews, data/previews/demoNN.png, from the gallery.

The gallery (quillory --gallery) is a sheet of small pictures of each demo's telling frame; this
cuts each demo's picture out of it and keeps it as a PNG of its own, which the interactive
launcher shows beside its buttons. Run it again when a demo's picture changes:

    tools/make_previews.py [build/bin/quillory]
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEMOS = 33
# The sheet's layout, as launcher/gallery.cpp lays it out: a margin around and between the
# pictures, six columns, and a label's height below each picture.
MARGIN = 14
COLUMNS = 6
LABEL_HEIGHT = 50


def read_png(path):
    """An 8-bit RGB PNG, not interlaced, as the program writes them: width, height, rows."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit(f'make_previews: {path} is not a PNG')
    at, idat, header = 8, b'', None
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 2 or interlace != 0:
        sys.exit(f'make_previews: {path} is not an 8-bit RGB PNG')
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 3] if x >= 3 else 0
            b = previous[x]
            c = previous[x - 3] if x >= 3 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predictor = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[x] = (line[x] + predictor) & 255
        rows.append(line)
        previous = line
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body +
                struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b''.join(b'\x00' + bytes(row) for row in rows)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build', 'bin', 'quillory')
    folder = os.path.join(ROOT, 'data', 'previews')
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as temporary:
        sheet = os.path.join(temporary, 'gallery.png')
        subprocess.run([program, '--gallery', sheet], check=True)
        width, height, rows = read_png(sheet)
    sheet_rows = (DEMOS + COLUMNS - 1) // COLUMNS
    thumb_width = (width - MARGIN) // COLUMNS - MARGIN
    thumb_height = (height - MARGIN) // sheet_rows - LABEL_HEIGHT
    for index in range(DEMOS):
        left = MARGIN + (index % COLUMNS) * (thumb_width + MARGIN)
        top = MARGIN + (index // COLUMNS) * (thumb_height + LABEL_HEIGHT)
        picture = [rows[top + y][left * 3:(left + thumb_width) * 3] for y in range(thumb_height)]
        write_png(os.path.join(folder, f'demo{index + 1:02d}.png'), thumb_width, thumb_height,
                  picture)
    print(f'make_previews: {DEMOS} previews of {thumb_width}x{thumb_height} in {folder}')


if __name__ == '__main__':
    main()
