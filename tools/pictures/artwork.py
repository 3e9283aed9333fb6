"""The programs' pictures, drawn in the product's greens. Every function answers a Canvas
of the size its resource table gives; transparent parts stay transparent, and the caller
knows the background each picture is made for."""
import math

from lettering import draw_text, text_width
from raster import Canvas, arc, mix, rgb

# The product's colours.
DARK = rgb("#012C1A")
MID = rgb("#145138")
LIGHT = rgb("#216E4F")
WHITE = (1.0, 1.0, 1.0)
# Colours of the windows the pictures sit on, and accents that go with the greens.
BLACK = (0.0, 0.0, 0.0)
BANNER = rgb("#1B4132")
COLUMN = rgb("#0E3726")
LOADING = rgb("#155339")
BRIGHT = rgb("#3DC985")
PALE = mix(LIGHT, WHITE, 0.35)
GREY = rgb("#B5B5B5")
PALE_GREY = rgb("#EDEDED")
AMBER = rgb("#F2B632")
RED = rgb("#C8372D")
YELLOW = rgb("#FFD23F")


def mark(c, x, y, s, tile=LIGHT, slot=DARK, led=WHITE, outline=None):
    """The product mark: a rounded tile with the dock's two bays, each with its lamp."""
    if outline:
        c.fill(outline, lambda m: m.rect(x, y, x + s, y + s, s * 0.24))
        c.fill(tile, lambda m: m.rect(x + 1, y + 1, x + s - 1, y + s - 1, s * 0.24 - 1))
    else:
        c.fill(tile, lambda m: m.rect(x, y, x + s, y + s, s * 0.24))
    for top in (0.22, 0.56):
        c.fill(slot, lambda m: m.rect(x + s * 0.17, y + s * top, x + s * 0.83, y + s * (top + 0.22), s * 0.07))
        c.fill(led, lambda m: m.circle(x + s * 0.71, y + s * (top + 0.11), max(0.9, s * 0.05)))


def name(c, left, baseline, x_height, stroke, colour=WHITE):
    m = c.mask()
    right = draw_text(m, "Kestovar", left, baseline, x_height, stroke)
    c.paint(m, colour)
    return right


def disk(c, x, y, w, h, body, platter, hub, arm):
    """A hard disk seen from above, its cover off: body, platter, hub and head arm."""
    c.fill(body, lambda m: m.rect(x, y, x + w, y + h, min(w, h) * 0.08))
    r = min(w, h * 0.78) * 0.42
    cx, cy = x + w * 0.5, y + h * 0.42
    c.fill(platter, lambda m: m.circle(cx, cy, r))
    c.fill(mix(platter, body, 0.35), lambda m: m.ring(cx, cy, r * 0.66, max(1.0, r * 0.04)))
    c.fill(hub, lambda m: m.circle(cx, cy, r * 0.2))
    pivot = (x + w * 0.84, y + h * 0.86)
    c.fill(arm, lambda m: m.segment(pivot[0], pivot[1], cx + r * 0.45, cy + r * 0.5, max(1.5, w * 0.05)))
    c.fill(arm, lambda m: m.circle(pivot[0], pivot[1], max(1.5, w * 0.07)))


def chevron(m, x, y, w, h, stroke, down=False):
    if down:
        m.polyline([(x, y), (x + w / 2, y + h), (x + w, y)], stroke)
    else:
        m.polyline([(x, y), (x + w, y + h / 2), (x, y + h)], stroke)


def gear_points(cx, cy, outer, inner, teeth):
    pts = []
    for i in range(teeth):
        base = 360.0 * i / teeth
        for angle, radius in ((-0.30, inner), (-0.17, outer), (0.17, outer), (0.30, inner)):
            a = math.radians(base + angle * 360.0 / teeth)
            pts.append((cx + radius * math.cos(a), cy + radius * math.sin(a)))
    return pts


# --- Check boxes (16 x 17, on white forms) ---------------------------------------------

def check_box(state, enabled):
    c = Canvas(16, 17)
    edge = LIGHT if enabled else GREY
    inside = WHITE if enabled else PALE_GREY
    box = (1, 2, 15, 16)
    if state == 1:
        c.fill(edge, lambda m: m.rect(*box, 2.5))
        c.fill(WHITE, lambda m: m.polyline([(4.6, 9.2), (7.0, 11.6), (11.6, 6.4)], 2.0))
    else:
        c.fill(edge, lambda m: m.rect(*box, 2.5))
        c.fill(inside, lambda m: m.rect(2.5, 3.5, 13.5, 14.5, 1.2))
        if state == 2:
            c.fill(edge, lambda m: m.rect(5, 6, 11, 12, 1.0))
    return c


# --- Message icons (32 x 32, on the dialogs' green or light grey) -----------------------

def badge(c, fill, ring):
    c.fill(fill, lambda m: m.circle(16, 16, 15))
    if ring:
        c.fill(ring, lambda m: m.ring(16, 16, 14, 2.0))


def icon_information():
    c = Canvas(32, 32)
    badge(c, WHITE, LIGHT)
    c.fill(MID, lambda m: m.circle(16, 9.6, 2.2))
    c.fill(MID, lambda m: m.rect(14.1, 13.2, 17.9, 24.2, 1.2))
    return c


def icon_warning():
    c = Canvas(32, 32)
    c.fill(AMBER, lambda m: m.polygon([(16, 4.2), (28.4, 26.4), (3.6, 26.4)], grow=2.2))
    c.fill(DARK, lambda m: m.segment(16, 11.5, 16, 19.2, 3.2))
    c.fill(DARK, lambda m: m.circle(16, 23.4, 1.9))
    return c


def icon_error():
    c = Canvas(32, 32)
    badge(c, RED, None)
    c.fill(WHITE, lambda m: (m.segment(11, 11, 21, 21, 3.4), m.segment(21, 11, 11, 21, 3.4)))
    return c


def question_mark(m, cx, top, size, stroke):
    r = size * 0.24
    hook = arc(cx, top + r, r, r, 196, 400)
    end = hook[-1]
    stem = (cx, top + size * 0.66)
    m.polyline(hook + [(cx + (end[0] - cx) * 0.4, (end[1] + stem[1]) / 2), stem], stroke)
    m.circle(cx, top + size * 0.9, stroke * 0.62)


def icon_question():
    c = Canvas(32, 32)
    badge(c, WHITE, LIGHT)
    c.fill(MID, lambda m: question_mark(m, 16, 6.4, 20, 3.0))
    return c


# --- Title, logo and the large artwork ---------------------------------------------------

def title():
    """149 x 28, on the black title strips: the mark and the name."""
    c = Canvas(149, 28)
    mark(c, 6, 4, 20)
    name(c, 34, 21, 11, 2.1)
    return c


def logo():
    """130 x 40, on the dialogs' and the loading form's green."""
    c = Canvas(130, 40)
    mark(c, 2, 6, 28)
    xh, stroke = 10.6, 2.2
    width = text_width("Kestovar", xh, stroke)
    name(c, 35 + (93 - width) / 2, 25.5, xh, stroke)
    return c


def about():
    """417 x 260: the About window's face. White labels sit on it at (180, 45), from
    (8, 164) down and right-aligned at 368, 240."""
    c = Canvas(417, 260, DARK)
    c.vertical_gradient(MID, mix(MID, DARK, 0.45), 0, 146)
    # Rings spreading from the dock, faint, behind everything on the right.
    for i, r in enumerate((70, 100, 130, 160, 190)):
        c.fill(mix(MID, LIGHT, 0.55 - i * 0.08), lambda m, r=r: m.ring(350, 86, r, 1.2).keep(
            c.mask().rect(0, 0, 417, 146)))
    # The name ends before the version label at (180, 45) and shares its baseline.
    mark(c, 14, 38, 26)
    name(c, 48, 58, 14.5, 2.8)
    c.fill(LIGHT, lambda m: m.rect(14, 75, 270, 76))
    dock(c, 282, 24, 118)
    c.fill(LIGHT, lambda m: m.rect(0, 146, 417, 148))
    c.fill(LIGHT, lambda m: m.rect(0, 256, 417, 260))
    return c


def dock(c, x, y, w):
    """The two-bay dock seen from the front, a disk in each bay, the copy between them."""
    h = w * 0.92
    base_top = y + h * 0.58
    # Two disks standing in the bays, their upper halves out of the dock.
    dw, dh = w * 0.3, h * 0.5
    for i, left in enumerate((x + w * 0.12, x + w * 0.58)):
        c.fill(mix(LIGHT, WHITE, 0.15) if i == 0 else mix(LIGHT, DARK, 0.1),
               lambda m, left=left: m.rect(left, base_top - dh + h * 0.1, left + dw, base_top + 4, 3))
        c.fill(mix(DARK, LIGHT, 0.3), lambda m, left=left: m.rect(left + dw * 0.18, base_top - dh + h * 0.17,
                                                                  left + dw * 0.82, base_top - dh + h * 0.3, 2))
    # The copy from bay A to bay B.
    ax, bx = x + w * 0.27, x + w * 0.73
    top = y + h * 0.05
    path = arc((ax + bx) / 2, top + h * 0.2, (bx - ax) / 2, h * 0.16, 180, 335)
    c.fill(WHITE, lambda m: m.polyline(path, 3.2))
    tip = arc((ax + bx) / 2, top + h * 0.2, (bx - ax) / 2, h * 0.16, 180, 360)[-1]
    c.fill(WHITE, lambda m: m.polygon([(tip[0] - 8, tip[1] - 4), (tip[0] + 7, tip[1] - 4), (tip[0], tip[1] + 6)]))
    # The dock's body with its lamps.
    c.fill(DARK, lambda m: m.rect(x, base_top, x + w, y + h, 9))
    c.fill(LIGHT, lambda m: m.rect(x + 2, base_top + 2, x + w - 2, y + h - 2, 7))
    c.fill(mix(LIGHT, WHITE, 0.12), lambda m: m.rect(x + 2, base_top + 2, x + w - 2, base_top + 8, 3))
    for left in (x + w * 0.12, x + w * 0.58):
        c.fill(DARK, lambda m, left=left: m.rect(left - 2, base_top - 1, left + dw + 2, base_top + 6, 2))
    lamp_y = y + h * 0.82
    c.fill(BRIGHT, lambda m: (m.circle(x + w * 0.27, lamp_y, 3), m.circle(x + w * 0.73, lamp_y, 3)))


def banner():
    """431 x 139, opaque, over the banner strip: a source disk cloned onto a destination."""
    c = Canvas(431, 139, BANNER)
    # A soft band of light across, faded at both ends so it meets the strip.
    for i in range(431):
        t = max(0.0, 1.0 - abs(i - 215) / 215.0) ** 1.6
        col = mix(BANNER, MID, 0.75 * t)
        for y in range(139):
            k = 1.0 - abs(y - 69.5) / 69.5
            r, g, b = mix(BANNER, col, min(1.0, k * 1.6))
            c.px[y * 431 + i] = (r, g, b, 1.0)
    disk(c, 52, 26, 96, 88, mix(LIGHT, WHITE, 0.1), MID, PALE, WHITE)
    disk(c, 283, 26, 96, 88, LIGHT, DARK, LIGHT, PALE)
    # Chevrons carrying the data from the one to the other, growing brighter.
    for i, x in enumerate((170, 192, 214, 236)):
        colour = mix(mix(LIGHT, BANNER, 0.2), WHITE, i / 3.0)
        c.fill(colour, lambda m, x=x: chevron(m, x, 56, 13, 26, 4.2))
    # The bays under the disks.
    for x in (52, 283):
        c.fill(DARK, lambda m, x=x: m.rect(x - 6, 118, x + 102, 124, 3))
        c.fill(BRIGHT, lambda m, x=x: m.circle(x + 92, 121, 1.8))
    return c


# --- Buttons and small parts of the main window -------------------------------------------

def round_button(glyph):
    """25 x 25, on the banner strip; the same picture serves every state."""
    c = Canvas(25, 25)
    c.fill(LIGHT, lambda m: m.circle(12.5, 12.5, 12.2))
    c.fill(PALE, lambda m: m.ring(12.5, 12.5, 11.7, 1.0))
    if glyph == "setup":
        m = c.mask().polygon(gear_points(12.5, 12.5, 7.6, 5.7, 8), grow=0.3)
        m.cut(c.mask().circle(12.5, 12.5, 2.5))
        c.paint(m, WHITE)
    elif glyph == "help":
        c.fill(WHITE, lambda m: question_mark(m, 12.5, 5.0, 15, 2.3))
    else:
        c.fill(WHITE, lambda m: m.circle(12.5, 7.4, 1.75))
        c.fill(WHITE, lambda m: m.rect(11.2, 10.2, 13.8, 18.6, 0.8))
    return c


def minimise():
    """21 x 14, in the black title strip: down into the notification area."""
    c = Canvas(21, 14)
    c.fill(LIGHT, lambda m: m.rect(0, 0, 21, 14, 3))
    c.fill(WHITE, lambda m: chevron(m, 7.2, 3.2, 6.6, 3.4, 1.6, down=True))
    c.fill(WHITE, lambda m: m.rect(6, 9, 15, 11, 0.5))
    return c


def grip():
    """12 x 12, at the lower right of the dark green windows."""
    c = Canvas(12, 12)
    for row in range(3):
        for col in range(3):
            if row + col >= 2:
                c.fill(PALE, lambda m, row=row, col=col: m.rect(2 + 4 * col, 2 + 4 * row, 4 + 4 * col, 4 + 4 * row))
    return c


def transfer_arrow(frame):
    """50 x 28 on the work area: three chevrons down, the lit one moving down each frame."""
    c = Canvas(50, 28)
    for k in range(3):
        if frame == k:
            colour = WHITE
        elif frame == k + 1:
            colour = mix(LIGHT, WHITE, 0.45)
        else:
            colour = LIGHT
        c.fill(colour, lambda m, k=k: chevron(m, 15.5, 3 + 8 * k, 19, 6.5, 3.0, down=True))
    return c


def menu_button(look):
    """173 x 51 in the left column: the disk-to-disk mode, with room for the two disks'
    shell icons at (24, 10) and (104, 10)."""
    back = {"normal": COLUMN, "hot": MID, "active": LIGHT}[look]
    c = Canvas(173, 51, back)
    slot = {"normal": mix(COLUMN, LIGHT, 0.45), "hot": mix(MID, PALE, 0.35), "active": mix(LIGHT, WHITE, 0.3)}[look]
    arrow = {"normal": mix(COLUMN, PALE, 0.7), "hot": WHITE, "active": WHITE}[look]
    for x in (24, 104):
        c.fill(slot, lambda m, x=x: m.rect(x - 3, 7, x + 35, 45, 5).cut(c.mask().rect(x - 2, 8, x + 34, 44, 4)))
    c.fill(arrow, lambda m: m.segment(65, 26, 93, 26, 2.4))
    c.fill(arrow, lambda m: m.polygon([(90, 21), (98, 26), (90, 31)], grow=0.6))
    if look != "normal":
        c.fill(mix(back, WHITE, 0.18), lambda m: m.rect(0, 0, 173, 1))
        c.fill(mix(back, DARK, 0.4), lambda m: m.rect(0, 50, 173, 51))
    if look == "active":
        c.fill(WHITE, lambda m: m.rect(0, 0, 4, 51))
        # A notch toward the work area on the right: this is the mode it shows.
        c.fill(DARK, lambda m: m.polygon([(173, 17), (165, 25.5), (173, 34)]))
    return c


def port_indicator():
    """44 x 29 on the work area: the dock with both bays identified."""
    c = Canvas(44, 29)
    c.fill(LIGHT, lambda m: m.rect(2, 6, 42, 27, 4))
    c.fill(MID, lambda m: m.rect(3.5, 7.5, 40.5, 25.5, 3))
    for x in (7, 24):
        c.fill(DARK, lambda m, x=x: m.rect(x, 10.5, x + 13, 15.5, 1.2))
        c.fill(BRIGHT, lambda m, x=x: m.circle(x + 6.5, 20.5, 1.9))
    return c


# --- The uninstaller's pictures ---------------------------------------------------------

def uninstall_picture():
    """353 x 109 on the uninstaller's white page: the product leaving the computer."""
    c = Canvas(353, 109, WHITE)
    c.fill(mix(WHITE, LIGHT, 0.1), lambda m: m.rect(0, 84, 353, 86))
    mark(c, 40, 14, 68)
    for i, x in enumerate((132, 152, 172)):
        c.fill(mix(PALE, WHITE, 0.55 - 0.2 * i), lambda m, x=x: chevron(m, x, 33, 11, 24, 3.6))
    # A bin: lid, handle, body with ribs.
    bx, top = 225, 20
    c.fill(MID, lambda m: m.rect(bx + 20, top, bx + 44, top + 8, 3).cut(c.mask().rect(bx + 24, top + 4, bx + 40, top + 12)))
    c.fill(MID, lambda m: m.rect(bx + 4, top + 7, bx + 60, top + 13, 2))
    m = c.mask().polygon([(bx + 9, top + 16), (bx + 55, top + 16), (bx + 51, top + 64), (bx + 13, top + 64)], grow=1.5)
    for x in (bx + 21, bx + 32, bx + 43):
        m.cut(c.mask().segment(x, top + 24, x, top + 56, 3.4))
    c.paint(m, LIGHT)
    return c


def step_separator():
    """12 x 10 before each step marker of the uninstaller's pages, on white."""
    c = Canvas(12, 10)
    c.fill(GREY, lambda m: chevron(m, 4.0, 1.6, 4.0, 6.8, 2.0))
    return c


# --- Icons ------------------------------------------------------------------------------

def state_icon(state, size=16):
    """The main program's 16 x 16 state: grey chevrons (no clone possible), green ones (two
    dock disks ready), green ones with a yellow tip (clone running)."""
    c = Canvas(size, size)
    s = size / 16.0
    tile = rgb("#5A5F5C") if state == 0 else MID
    edge = rgb("#7A807C") if state == 0 else LIGHT
    c.fill(edge, lambda m: m.rect(0, 0, size, size, 3.5 * s))
    c.fill(tile, lambda m: m.rect(1 * s, 1 * s, size - 1 * s, size - 1 * s, 2.6 * s))
    first = rgb("#C9CCCA") if state == 0 else BRIGHT
    second = YELLOW if state == 2 else first
    c.fill(first, lambda m: chevron(m, 3.6 * s, 4.2 * s, 4.0 * s, 7.6 * s, 2.2 * s))
    c.fill(second, lambda m: chevron(m, 8.4 * s, 4.2 * s, 4.0 * s, 7.6 * s, 2.2 * s))
    return c


def program_icon(size, uninstall=False):
    c = Canvas(size, size)
    mark(c, 0, 0, size, outline=DARK)
    if uninstall:
        r = size * 0.26
        cx = cy = size - r - 0.2
        c.fill(WHITE, lambda m: m.circle(cx, cy, r))
        c.fill(RED, lambda m: m.circle(cx, cy, r - max(1.0, size / 24)))
        w = max(1.6, size * 0.075)
        d = r * 0.45
        if size < 24:
            # A cross is a blot at this size: a bar says "remove" as well.
            c.fill(WHITE, lambda m: m.rect(cx - d - 0.6, cy - 0.8, cx + d + 0.6, cy + 0.8))
        else:
            c.fill(WHITE, lambda m: (m.segment(cx - d, cy - d, cx + d, cy + d, w),
                                     m.segment(cx + d, cy - d, cx - d, cy + d, w)))
    return c
