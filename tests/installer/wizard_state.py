#!/usr/bin/env python3
"""Tells which page of the uninstaller's wizard a screenshot of its window shows.

    wizard_state.py SHOT.png   prints "STEP BUTTONS", for example "1 -MR"

STEP is the step indicator's current step (1 to 3, 0 when none is lit): the one square
filled with the current-step green among the squares in the other-steps green. BUTTONS
says for the left, middle and right bottom buttons whether each is drawn (L, M, R) or not
(-): a button's rectangle holds ink against the footer, an empty one holds none.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui"))
import check_shot  # noqa: E402

CURRENT = (0x00, 0x92, 0x58)  # TColor 0x589200
OTHER = (0x16, 0x43, 0x30)    # TColor 0x304316
STEP_BAND = (80, 23)          # top and height of the step squares
BUTTON_Y, BUTTON_W, BUTTON_H = 32, 100, 24  # from the bottom edge
INK = 0.03


def near(p, colour):
    return sum(abs(a - b) for a, b in zip(p, colour)) <= 24


def current_step(image):
    w, _, raw = image
    top, height = STEP_BAND
    columns = []  # per x: "c", "o" or None, for the middle row of the band
    y = top + 4  # above the digits, which would split the squares
    for x in range(w):
        p = tuple(raw[(y * w + x) * 3:(y * w + x) * 3 + 3])
        columns.append("c" if near(p, CURRENT) else "o" if near(p, OTHER) else None)
    runs = []  # squares as runs of one colour at least 10 pixels wide
    x = 0
    while x < w:
        kind = columns[x]
        end = x
        while end < w and columns[end] == kind:
            end += 1
        if kind and end - x >= 10:
            runs.append(kind)
        x = end
    if runs.count("c") != 1 or len(runs) != 3:
        return 0
    return runs.index("c") + 1


def main(argv):
    image = check_shot.read(argv[0])
    w, h, _ = image
    y = h - BUTTON_Y
    boxes = ((10, "L"), (w - 10 - BUTTON_W - 10 - BUTTON_W, "M"), (w - 10 - BUTTON_W, "R"))
    buttons = ""
    for x, letter in boxes:
        fraction, _ = check_shot.ink_fraction(image, (x, y, BUTTON_W, BUTTON_H))
        buttons += letter if fraction >= INK else "-"
    print(current_step(image), buttons)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
