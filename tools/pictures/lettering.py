"""The product's lettering: a geometric stroke alphabet of the letters its name needs,
drawn as round-capped strokes along centre lines, and a 3 x 5 pixel digit font for the
labels of the contact sheet."""
from raster import arc

# Glyph units: baseline 0, x-height 1, capitals 1.4, y upward. Each glyph is
# (advance, [stroke, ...]) with a stroke a list of points or an ellipse arc
# ("arc", cx, cy, rx, ry, start, end) with angles counter-clockwise from the right.
GLYPHS = {
    "K": (0.86, [[(0, 0), (0, 1.4)], [(0.84, 1.4), (0.03, 0.52)], [(0.31, 0.82), (0.88, 0)]]),
    "e": (1.0, [[(0.02, 0.5), (1.0, 0.5)], ("arc", 0.5, 0.5, 0.5, 0.5, 0, 318)]),
    "s": (0.64, [("arc", 0.32, 0.75, 0.3, 0.25, 28, 270), ("arc", 0.32, 0.25, 0.3, 0.25, 90, -152)]),
    "t": (0.6, [[(0.2, 1.34), (0.2, 0.24)], ("arc", 0.46, 0.24, 0.26, 0.26, 180, 292), [(0.0, 1.0), (0.56, 1.0)]]),
    "o": (1.0, [("arc", 0.5, 0.5, 0.5, 0.5, 0, 360)]),
    "v": (0.9, [[(0, 1), (0.45, 0), (0.9, 1)]]),
    "a": (0.96, [("arc", 0.48, 0.5, 0.48, 0.5, 0, 360), [(0.96, 1.0), (0.96, 0)]]),
    "r": (0.62, [[(0, 0), (0, 1)], ("arc", 0.5, 0.5, 0.5, 0.5, 180, 72)]),
    " ": (0.5, []),
}


def _strokes(text, spacing):
    """Yields (stroke points in glyph units, x offset) and answers the total advance."""
    out, x = [], 0.0
    for i, ch in enumerate(text):
        advance, strokes = GLYPHS[ch]
        for s in strokes:
            if isinstance(s, tuple) and s and s[0] == "arc":
                _, cx, cy, rx, ry, a0, a1 = s
                pts = arc(cx, cy, rx, ry, a0, a1, step=6.0)
            else:
                pts = list(s)
            out.append(([(px + x, py) for px, py in pts]))
        x += advance + (spacing if i + 1 < len(text) else 0.0)
    return out, x


def _spacing(x_height, stroke):
    # The gap between two letters is about one stroke and a bit, whatever the size; in
    # glyph units, which span x_height - stroke pixels between the centre lines.
    return (stroke * 2.1 + 0.6) / (x_height - stroke)


def text_width(text, x_height, stroke, spacing=None):
    spacing = _spacing(x_height, stroke) if spacing is None else spacing
    return _strokes(text, spacing)[1] * (x_height - stroke) + stroke


def draw_text(mask, text, left, baseline, x_height, stroke, spacing=None):
    """Draws text with its letters' outer edges from left, standing on baseline (pixels),
    their x-height x_height. Answers the right edge."""
    spacing = _spacing(x_height, stroke) if spacing is None else spacing
    strokes, width = _strokes(text, spacing)
    half, unit = stroke / 2, x_height - stroke
    for pts in strokes:
        mask.polyline([(left + half + px * unit, baseline - half - py * unit) for px, py in pts], stroke)
    return left + width * unit + stroke


DIGITS = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111", "3": "111001111001111",
    "4": "101101111001001", "5": "111100111001111", "6": "111100111101111", "7": "111001010010010",
    "8": "111101111101111", "9": "111101111001111", "x": "000101010101000", "-": "000000111000000",
}


def draw_digits(canvas, text, left, top, colour, scale=1):
    """Pixel digits for labels: 3 x 5 cells, one column apart."""
    r, g, b = colour
    x = left
    for ch in text:
        bits = DIGITS.get(ch)
        if bits is None:
            x += 2 * scale
            continue
        for i, bit in enumerate(bits):
            if bit == "1":
                for dy in range(scale):
                    for dx in range(scale):
                        px, py = x + (i % 3) * scale + dx, top + (i // 3) * scale + dy
                        if 0 <= px < canvas.w and 0 <= py < canvas.h:
                            canvas.px[py * canvas.w + px] = (r, g, b, 1.0)
        x += 4 * scale
    return x
