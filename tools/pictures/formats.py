"""Writers of the picture files: Windows DIBs and BMP files, icon files and PNG."""
import struct
import zlib

BITMAP_INFO_SIZE = 40


def dib(w, h, rgba):
    """A 32-bit bottom-up DIB (BITMAPINFOHEADER, BI_RGB, BGRA rows) of top-first RGBA bytes:
    what a bitmap resource holds."""
    header = struct.pack("<IiiHHIIiiII", BITMAP_INFO_SIZE, w, h, 1, 32, 0, w * h * 4, 2835, 2835, 0, 0)
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray(rgba[y * w * 4:(y + 1) * w * 4])
        row[0::4], row[2::4] = row[2::4], row[0::4]
        rows.append(bytes(row))
    return header + b"".join(rows)


def bmp_file(w, h, rgba):
    """A .bmp file: the file header before the DIB, which a resource compiler strips."""
    body = dib(w, h, rgba)
    return struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, 14 + BITMAP_INFO_SIZE) + body


def icon_file(images):
    """An .ico file of [(size, rgba)]: 32-bit images with an AND mask (set where alpha is
    0) for systems that ignore the alpha channel."""
    entries, bodies = [], []
    offset = 6 + 16 * len(images)
    for size, rgba in images:
        header = struct.pack("<IiiHHIIiiII", BITMAP_INFO_SIZE, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        xor = dib(size, size, rgba)[BITMAP_INFO_SIZE:]
        stride = ((size + 31) // 32) * 4
        mask = bytearray()
        for y in range(size - 1, -1, -1):
            row = bytearray(stride)
            for x in range(size):
                if rgba[(y * size + x) * 4 + 3] == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
        body = header + xor + bytes(mask)
        entries.append(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(body), offset))
        bodies.append(body)
        offset += len(body)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(bodies)


def png_file(w, h, rgba):
    """An 8-bit RGBA PNG, every row with filter 0."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + rgba[y * w * 4:(y + 1) * w * 4] for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
