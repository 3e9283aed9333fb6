#!/usr/bin/env python3
"""Fails unless a Windows exe carries the resources named on the command line.

Usage: check_resources.py EXE TYPE:ID... [--string TEXT...]
TYPE is a number (3 icon, 14 icon group, 16 version, 2 bitmap) or a name (BINRES).
--string names texts the version resource must hold in UTF-16 (product, maker).
"""
import struct
import sys


def sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional
    for i in range(count):
        name, vsize, vaddr, rsize, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
        yield name.rstrip(b"\0"), vaddr, max(vsize, rsize), raw


def resources(data):
    """{(type, id): bytes} from the .rsrc section; names as text, numbers as ints."""
    rsrc = [s for s in sections(data) if s[0] == b".rsrc"]
    if not rsrc:
        return {}
    _, vaddr, size, raw = rsrc[0]

    def name_of(entry):
        if entry & 0x80000000:
            at = raw + (entry & 0x7FFFFFFF)
            length = struct.unpack_from("<H", data, at)[0]
            return data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
        return entry

    def entries(offset):
        named, numbered = struct.unpack_from("<HH", data, raw + offset + 12)
        for i in range(named + numbered):
            yield struct.unpack_from("<II", data, raw + offset + 16 + 8 * i)

    found = {}
    for type_name, type_off in entries(0):
        for id_name, id_off in entries(type_off & 0x7FFFFFFF):
            for _, leaf in entries(id_off & 0x7FFFFFFF):
                rva, length = struct.unpack_from("<II", data, raw + leaf)
                start = raw + rva - vaddr
                found[(name_of(type_name), name_of(id_name))] = data[start:start + length]
    return found


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    data = open(argv[1], "rb").read()
    found = resources(data)
    wanted, texts, faults = argv[2:], [], []
    if "--string" in wanted:
        at = wanted.index("--string")
        wanted, texts = wanted[:at], wanted[at + 1:]
    for item in wanted:
        kind, ident = item.split(":")
        key = (int(kind) if kind.isdigit() else kind, int(ident))
        if key not in found or not found[key]:
            faults.append(f"{argv[1]}: no resource {item}")
    version = found.get((16, 1), b"")
    for text in texts:
        if text.encode("utf-16-le") not in version:
            faults.append(f"{argv[1]}: the version resource does not say {text}")
    for f in faults:
        print(f)
    print(f"{len(found)} resources, {len(wanted)} wanted, {len(texts)} texts")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
