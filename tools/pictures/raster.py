"""A small anti-aliased rasteriser: shapes are signed distance functions, a pixel's
coverage is how far its centre lies inside the edge (clamped to 0..1), which is exact for
straight edges and close enough for curves at these sizes. Shapes are gathered into
coverage masks (union = maximum, cut = multiply by the complement) and masks are painted
onto a canvas of premultiplied RGBA floats."""
import math


def rgb(text):
    """'#RRGGBB' -> (r, g, b) in 0..1."""
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def mix(a, b, t):
    """Colour a moved toward b by t (0..1)."""
    return tuple(x + (y - x) * t for x, y in zip(a, b))


class Mask:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.a = [0.0] * (w * h)

    def _add(self, box, dist):
        x0, y0, x1, y1 = box
        x0 = max(0, int(math.floor(x0)) - 1)
        y0 = max(0, int(math.floor(y0)) - 1)
        x1 = min(self.w, int(math.ceil(x1)) + 1)
        y1 = min(self.h, int(math.ceil(y1)) + 1)
        a, w = self.a, self.w
        for y in range(y0, y1):
            py = y + 0.5
            row = y * w
            for x in range(x0, x1):
                c = 0.5 - dist(x + 0.5, py)
                if c > 0.0:
                    if c > 1.0:
                        c = 1.0
                    if c > a[row + x]:
                        a[row + x] = c
        return self

    # Shapes. Coordinates are in pixels, (0, 0) the top-left corner of the top-left pixel.
    def rect(self, x0, y0, x1, y1, r=0.0):
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

        def dist(px, py):
            qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
            outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
            return outside + min(max(qx, qy), 0.0) - r
        return self._add((x0, y0, x1, y1), dist)

    def circle(self, cx, cy, r):
        return self._add((cx - r, cy - r, cx + r, cy + r), lambda px, py: math.hypot(px - cx, py - cy) - r)

    def ring(self, cx, cy, r, width):
        half = width / 2
        e = r + half
        return self._add((cx - e, cy - e, cx + e, cy + e), lambda px, py: abs(math.hypot(px - cx, py - cy) - r) - half)

    def segment(self, ax, ay, bx, by, width):
        """A stroke with round ends."""
        half = width / 2
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy or 1e-12

        def dist(px, py):
            t = ((px - ax) * dx + (py - ay) * dy) / length2
            t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
            return math.hypot(px - ax - t * dx, py - ay - t * dy) - half
        box = (min(ax, bx) - half, min(ay, by) - half, max(ax, bx) + half, max(ay, by) + half)
        return self._add(box, dist)

    def polyline(self, points, width):
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            self.segment(ax, ay, bx, by, width)
        if len(points) == 1:
            self.circle(points[0][0], points[0][1], width / 2)
        return self

    def polygon(self, points, grow=0.0):
        """A filled polygon (non-zero winding); grow > 0 rounds its corners outward."""
        edges = list(zip(points, points[1:] + points[:1]))

        def dist(px, py):
            best = 1e9
            winding = 0
            for (ax, ay), (bx, by) in edges:
                dx, dy = bx - ax, by - ay
                length2 = dx * dx + dy * dy or 1e-12
                t = ((px - ax) * dx + (py - ay) * dy) / length2
                t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
                d = math.hypot(px - ax - t * dx, py - ay - t * dy)
                if d < best:
                    best = d
                cross = dx * (py - ay) - dy * (px - ax)
                if ay <= py < by and cross > 0:
                    winding += 1
                elif by <= py < ay and cross < 0:
                    winding -= 1
            return (-best if winding else best) - grow
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        return self._add((min(xs) - grow, min(ys) - grow, max(xs) + grow, max(ys) + grow), dist)

    def cut(self, other):
        """Removes other's coverage from this mask."""
        self.a = [x * (1.0 - y) for x, y in zip(self.a, other.a)]
        return self

    def keep(self, other):
        """Keeps only what other covers too."""
        self.a = [x * y for x, y in zip(self.a, other.a)]
        return self


def arc(cx, cy, rx, ry, start, end, step=8.0):
    """Points along an ellipse from angle start to end in degrees; angles grow clockwise
    on screen (y grows downward), 0 at the right."""
    count = max(2, int(abs(end - start) / step) + 1)
    return [(cx + rx * math.cos(math.radians(start + (end - start) * i / (count - 1))),
             cy + ry * math.sin(math.radians(start + (end - start) * i / (count - 1)))) for i in range(count)]


class Canvas:
    """Premultiplied RGBA in 0..1, row 0 at the top."""

    def __init__(self, w, h, background=None):
        self.w, self.h = w, h
        if background is None:
            self.px = [(0.0, 0.0, 0.0, 0.0)] * (w * h)
        else:
            r, g, b = background
            self.px = [(r, g, b, 1.0)] * (w * h)

    def mask(self):
        return Mask(self.w, self.h)

    def paint(self, mask, colour, opacity=1.0):
        r, g, b = colour
        px = self.px
        for i, c in enumerate(mask.a):
            if c > 0.0:
                c *= opacity
                pr, pg, pb, pa = px[i]
                k = 1.0 - c
                px[i] = (r * c + pr * k, g * c + pg * k, b * c + pb * k, c + pa * k)
        return self

    def fill(self, colour, build):
        """Paints one shape: build(mask) draws it."""
        m = self.mask()
        build(m)
        return self.paint(m, colour)

    def vertical_gradient(self, top, bottom, y0=0, y1=None, x0=0, x1=None):
        y1 = self.h if y1 is None else y1
        x1 = self.w if x1 is None else x1
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            r, g, b = mix(top, bottom, t)
            for x in range(x0, x1):
                self.px[y * self.w + x] = (r, g, b, 1.0)
        return self

    def blit(self, other, left, top):
        """Draws other (a Canvas) over this one at (left, top)."""
        for y in range(other.h):
            ty = top + y
            if not 0 <= ty < self.h:
                continue
            for x in range(other.w):
                tx = left + x
                if not 0 <= tx < self.w:
                    continue
                sr, sg, sb, sa = other.px[y * other.w + x]
                if sa <= 0.0:
                    continue
                i = ty * self.w + tx
                pr, pg, pb, pa = self.px[i]
                k = 1.0 - sa
                self.px[i] = (sr + pr * k, sg + pg * k, sb + pb * k, sa + pa * k)
        return self

    def rgba8(self, matte):
        """Straight RGBA bytes, top row first; a fully transparent pixel takes the matte
        colour, and a partly covered one keeps the colour of what covers it."""
        mr, mg, mb = matte
        out = bytearray()
        for r, g, b, a in self.px:
            if a <= 1.0 / 510:
                out += bytes((round(mr * 255), round(mg * 255), round(mb * 255), 0))
            else:
                out += bytes((min(255, round(r / a * 255)), min(255, round(g / a * 255)),
                              min(255, round(b / a * 255)), min(255, round(a * 255))))
        return bytes(out)
