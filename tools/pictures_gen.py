#!/usr/bin/env python3
"""Draws the programs' pictures and writes them out for both builds.

    pictures_gen.py build --ids resources/pictures/picture_ids.h --out DIR [--sheet PNG]

writes, for each program (kestovar, uninstall): DIR/<program>/<id>.bmp and .ico files, the
resource script DIR/<program>_pictures.rc that names them, and DIR/pictures.cpp with the
same bytes as built-in blobs for the simulated machine ("BITMAP": the DIB a bitmap
resource holds; "ICON": the icon file). With --sheet it also writes a contact sheet of
every picture on the background it is drawn for. The resource numbers come from the ids
header; a picture whose name the header lacks, or a number left without a picture, stops
the build. Files are rewritten only when their bytes change.
"""
import argparse
import os
import re
import sys

# The build runs this from the source tree: leave no compiled modules there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures"))

import artwork as art  # noqa: E402
from formats import bmp_file, dib, icon_file, png_file  # noqa: E402
from lettering import draw_digits  # noqa: E402
from raster import Canvas, rgb  # noqa: E402

K, U = "kestovar", "uninstall"
BOTH = (K, U)

# (name in the ids header, programs, width, height, background it is drawn for, drawing)
BITMAPS = [
    ("kCheckBoxChecked", (K,), 16, 17, art.WHITE, lambda: art.check_box(1, True)),
    ("kCheckBoxCheckedDisabled", (K,), 16, 17, art.WHITE, lambda: art.check_box(1, False)),
    ("kCheckBoxUnchecked", (K,), 16, 17, art.WHITE, lambda: art.check_box(0, True)),
    ("kCheckBoxUncheckedDisabled", (K,), 16, 17, art.WHITE, lambda: art.check_box(0, False)),
    ("kCheckBoxThird", (K,), 16, 17, art.WHITE, lambda: art.check_box(2, True)),
    ("kCheckBoxThirdDisabled", (K,), 16, 17, art.WHITE, lambda: art.check_box(2, False)),
    ("kMessageInformation", BOTH, 32, 32, art.MID, art.icon_information),
    ("kMessageWarning", BOTH, 32, 32, art.MID, art.icon_warning),
    ("kMessageError", BOTH, 32, 32, art.MID, art.icon_error),
    ("kMessageQuestion", BOTH, 32, 32, art.MID, art.icon_question),
    ("kProductTitle", BOTH, 149, 28, art.BLACK, art.title),
    ("kProductLogo", (K,), 130, 40, art.MID, art.logo),
    ("kAboutArtwork", (K,), 417, 260, art.DARK, art.about),
    ("kSetupButton", (K,), 25, 25, art.BANNER, lambda: art.round_button("setup")),
    ("kHelpButton", (K,), 25, 25, art.BANNER, lambda: art.round_button("help")),
    ("kAboutButton", (K,), 25, 25, art.BANNER, lambda: art.round_button("about")),
    ("kMinimiseButton", (K,), 21, 14, art.BLACK, art.minimise),
    ("kBanner", (K,), 431, 139, art.BANNER, art.banner),
    ("kResizeGrip", (K,), 12, 12, art.DARK, art.grip),
    ("kTransferArrow1", (K,), 50, 28, art.DARK, lambda: art.transfer_arrow(0)),
    ("kTransferArrow2", (K,), 50, 28, art.DARK, lambda: art.transfer_arrow(1)),
    ("kTransferArrow3", (K,), 50, 28, art.DARK, lambda: art.transfer_arrow(2)),
    ("kTransferArrow4", (K,), 50, 28, art.DARK, lambda: art.transfer_arrow(3)),
    ("kMenuButtonHot", (K,), 173, 51, art.COLUMN, lambda: art.menu_button("hot")),
    ("kMenuButtonNormal", (K,), 173, 51, art.COLUMN, lambda: art.menu_button("normal")),
    ("kMenuButtonDisabled", (K,), 173, 51, art.COLUMN, lambda: art.menu_button("active")),
    ("kPortIndicator", (K,), 44, 29, art.DARK, art.port_indicator),
    ("uninstall::kPicture", (U,), 353, 109, art.WHITE, art.uninstall_picture),
    ("uninstall::kStepSeparator", (U,), 12, 10, art.WHITE, art.step_separator),
]

# (name, programs, sizes, background for the sheet, drawing of one size)
ICONS = [
    ("kProgramIcon", (K,), (16, 32, 48), art.WHITE, lambda s: art.program_icon(s)),
    ("kProgramIcon", (U,), (16, 32, 48), art.WHITE, lambda s: art.program_icon(s, uninstall=True)),
    ("kStateIconIdle", (K,), (16,), rgb("#202020"), lambda s: art.state_icon(0, s)),
    ("kStateIconReady", (K,), (16,), rgb("#202020"), lambda s: art.state_icon(1, s)),
    ("kStateIconCloning", (K,), (16,), rgb("#202020"), lambda s: art.state_icon(2, s)),
]


class GenError(Exception):
    pass


def read_ids(path):
    """Qualified names ("kName", "uninstall::kName") to numbers, from the ids header."""
    ids, space = {}, ""
    with open(path, encoding="utf-8") as f:
        for line in f:
            opened = re.match(r"namespace pic(::(\w+))? \{", line)
            if opened:
                space = (opened.group(2) + "::") if opened.group(2) else ""
                continue
            found = re.match(r"inline constexpr std::uint32_t (k\w+) = (\d+);", line)
            if found:
                ids[space + found.group(1)] = int(found.group(2))
    return ids


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def draw_all(ids):
    """[(program, kind, id, name, width, height, background, canvas or [(size, canvas)])]"""
    out = []
    used = set()
    for name, programs, w, h, background, draw in BITMAPS:
        if name not in ids:
            raise GenError(f"{name} is not in the ids header")
        canvas = draw()
        if (canvas.w, canvas.h) != (w, h):
            raise GenError(f"{name} was drawn {canvas.w} x {canvas.h}, not {w} x {h}")
        used.add(name)
        for program in programs:
            out.append((program, "BITMAP", ids[name], name, w, h, background, canvas))
    for name, programs, sizes, background, draw in ICONS:
        if name not in ids:
            raise GenError(f"{name} is not in the ids header")
        used.add(name)
        images = [(s, draw(s)) for s in sizes]
        for program in programs:
            out.append((program, "ICON", ids[name], name, sizes[-1], sizes[-1], background, images))
    missing = sorted(set(ids) - used)
    if missing:
        raise GenError("no picture for " + ", ".join(missing))
    return out


def encode(kind, w, h, background, picture):
    """(bytes of the file, bytes of the blob)"""
    if kind == "BITMAP":
        rgba = picture.rgba8(background)
        return bmp_file(w, h, rgba), dib(w, h, rgba)
    data = icon_file([(s, c.rgba8((0.0, 0.0, 0.0))) for s, c in picture])
    return data, data


def rc_source(program, pictures):
    lines = [f"// The {program} program's pictures, drawn by tools/pictures_gen.py at build time."]
    for prog, kind, number, name, *_ in pictures:
        if prog != program:
            continue
        if kind == "BITMAP":
            lines.append(f'{number} BITMAP "{program}/{number}.bmp"')
        else:
            lines.append(f'{number} ICON "{program}/{number}.ico"')
    return ("\n".join(lines) + "\n").encode("ascii")


def cpp_source(blobs):
    out = ["// Generated by tools/pictures_gen.py; edit the drawings there instead.",
           '#include "resources/pictures/picture_resources.h"', "", "#include <cstdint>", "", "namespace {"]
    for program in BOTH:
        for kind, number, data in blobs[program]:
            out.append(f"const std::uint8_t k{program}{kind}{number}[{len(data)}] = {{")
            for i in range(0, len(data), 24):
                out.append("    " + ",".join(str(b) for b in data[i:i + 24]) + ",")
            out.append("};")
        out.append(f"const os::ResourceBlob k{program}Blobs[] = {{")
        for kind, number, data in blobs[program]:
            out.append(f'    {{"{kind}", {number}, k{program}{kind}{number}, sizeof k{program}{kind}{number}}},')
        out.append("};")
    out.append("}  // namespace")
    out.append("")
    out.append("std::span<const os::ResourceBlob> KestovarPictureResources() { return kkestovarBlobs; }")
    out.append("std::span<const os::ResourceBlob> UninstallPictureResources() { return kuninstallBlobs; }")
    return ("\n".join(out) + "\n").encode("ascii")


def contact_sheet(pictures):
    """Every picture on its background, small ones also four times enlarged, each with
    its number under it."""
    tiles = []
    for program, kind, number, name, w, h, background, picture in pictures:
        if program == U and kind == "BITMAP" and number < 21302:
            continue  # the same drawing as the main program's
        images = [picture] if kind == "BITMAP" else [c for _, c in picture]
        side = max(w, h)
        zoom = 4 if side <= 17 else 3 if side <= 32 else 2 if side <= 51 else 1
        tiles.append((number, background, images, zoom))
    width, pad = 960, 12
    placed, x, y, row_h = [], pad, pad, 0
    for number, background, images, zoom in tiles:
        inner_w = sum(c.w * (1 + (zoom if zoom > 1 else 0)) + 6 for c in images) + 6
        inner_h = max(c.h * zoom for c in images) + 12
        if x + inner_w > width - pad:
            x, y, row_h = pad, y + row_h + 14, 0
        placed.append((x, y, inner_w, inner_h, number, background, images, zoom))
        x += inner_w + pad
        row_h = max(row_h, inner_h)
    sheet = Canvas(width, y + row_h + 14 + pad, rgb("#D8DCD9"))
    for x, y, w, h, number, background, images, zoom in placed:
        tile = Canvas(w, h, background)
        cx = 6
        for c in images:
            tile.blit(c, cx, 6)
            cx += c.w + 6
            if zoom > 1:
                big = Canvas(c.w * zoom, c.h * zoom)
                big.px = [c.px[(yy // zoom) * c.w + xx // zoom] for yy in range(c.h * zoom) for xx in range(c.w * zoom)]
                tile.blit(big, cx, 6)
                cx += big.w + 6
        sheet.blit(tile, x, y)
        draw_digits(sheet, str(number), x, y + h + 3, (0.1, 0.1, 0.1))
    return png_file(sheet.w, sheet.h, sheet.rgba8((1.0, 1.0, 1.0)))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    build = sub.add_parser("build")
    build.add_argument("--ids", required=True, help="the header of resource numbers")
    build.add_argument("--out", required=True, help="folder for the pictures, scripts and blobs")
    build.add_argument("--sheet", help="PNG file for the contact sheet")
    args = parser.parse_args(argv)
    try:
        pictures = draw_all(read_ids(args.ids))
    except GenError as e:
        print(f"pictures_gen: {e}", file=sys.stderr)
        return 1
    blobs = {K: [], U: []}
    for program in BOTH:
        os.makedirs(os.path.join(args.out, program), exist_ok=True)
    for program, kind, number, name, w, h, background, picture in pictures:
        data, blob = encode(kind, w, h, background, picture)
        ext = "bmp" if kind == "BITMAP" else "ico"
        write_if_changed(os.path.join(args.out, program, f"{number}.{ext}"), data)
        blobs[program].append((kind, number, blob))
    for program in BOTH:
        write_if_changed(os.path.join(args.out, f"{program}_pictures.rc"), rc_source(program, pictures))
    write_if_changed(os.path.join(args.out, "pictures.cpp"), cpp_source(blobs))
    if args.sheet:
        write_if_changed(args.sheet, contact_sheet(pictures))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
