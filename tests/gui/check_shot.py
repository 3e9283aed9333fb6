#!/usr/bin/env python3
"""Checks a screenshot: that it exists, has the expected size, and has ink (pixels unlike
the rectangle's background) where something should be drawn and none where nothing should.

    check_shot.py SHOT.png [--size WxH] [--ink X,Y,W,H[,MIN]]... [--blank X,Y,W,H[,MAX]]...

A rectangle's background is its most common colour; a pixel is ink when it differs from it
by more than a faint anti-aliasing step. --ink needs at least MIN of the rectangle's
pixels to be ink (default 0.02), --blank at most MAX (default 0.002). ImageMagick's convert
reads the file, so what is judged is what any viewer shows.
"""
import argparse
import collections
import subprocess
import sys

THRESHOLD = 60  # sum of the three channel differences


def read(path):
    size = subprocess.run(["convert", path, "-format", "%w %h", "info:"], check=True,
                          capture_output=True, text=True).stdout.split()
    w, h = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    if len(raw) != w * h * 3:
        raise ValueError(f"{path}: {len(raw)} bytes of pixels for {w} x {h}")
    return w, h, raw


def rect(text, default):
    parts = text.split(",")
    if len(parts) not in (4, 5):
        raise argparse.ArgumentTypeError(f"{text}: expected X,Y,W,H[,FRACTION]")
    x, y, w, h = (int(p) for p in parts[:4])
    return x, y, w, h, float(parts[4]) if len(parts) == 5 else default


def ink_fraction(image, box):
    w, h, raw = image
    x0, y0, bw, bh = box
    if x0 < 0 or y0 < 0 or bw <= 0 or bh <= 0 or x0 + bw > w or y0 + bh > h:
        raise ValueError(f"rectangle {box} is not inside the {w} x {h} screenshot")
    pixels = [tuple(raw[(y * w + x) * 3:(y * w + x) * 3 + 3]) for y in range(y0, y0 + bh) for x in range(x0, x0 + bw)]
    background = collections.Counter(pixels).most_common(1)[0][0]
    ink = sum(1 for p in pixels if sum(abs(a - b) for a, b in zip(p, background)) > THRESHOLD)
    return ink / len(pixels), background


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("shot")
    parser.add_argument("--size")
    parser.add_argument("--ink", action="append", default=[], type=lambda t: rect(t, 0.02))
    parser.add_argument("--blank", action="append", default=[], type=lambda t: rect(t, 0.002))
    args = parser.parse_args(argv)
    try:
        image = read(args.shot)
    except (OSError, subprocess.CalledProcessError, ValueError) as e:
        print(f"{args.shot}: cannot be read ({e})")
        return 1
    failed = False
    if args.size:
        want = tuple(int(v) for v in args.size.lower().split("x"))
        if (image[0], image[1]) != want:
            print(f"{args.shot}: {image[0]} x {image[1]}, expected {want[0]} x {want[1]}")
            failed = True
    for kind, boxes in (("ink", args.ink), ("blank", args.blank)):
        for x, y, w, h, limit in boxes:
            try:
                fraction, background = ink_fraction(image, (x, y, w, h))
            except ValueError as e:
                print(f"{args.shot}: {e}")
                failed = True
                continue
            ok = fraction >= limit if kind == "ink" else fraction <= limit
            bg = "#%02X%02X%02X" % background
            print(f"{args.shot}: {kind} {x},{y},{w},{h}: {fraction:.3f} of it unlike {bg} "
                  f"({'ok' if ok else 'expected ' + ('at least' if kind == 'ink' else 'at most') + f' {limit}'})")
            failed |= not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
