#!/usr/bin/env python3
"""Draws the plug-in's pictures at build time, so no binary image sits in the repository.

make_images.py ICON_CPP SPLASH_BMP...
  ICON_CPP    C++ source holding the raw data resources: "VeskLogoIcon" and the faces of the
              command bar's buttons ("MailboxesIcon", "MailboxIcon", "FolderIcon", "SyncIcon",
              "HelpIcon"), each a Windows .ico file
  SPLASH_BMP  "Splash.bmp", written to every path given (it ships next to the plug-in)
make_images.py --preview DIR
  Writes every picture as PNG into DIR (the button faces also eight times enlarged), to look at.
"""
import math
import os
import struct
import sys
import zlib

# Corvane blue, a fern green and white.
BLUE = (0x1F, 0x4E, 0x8C)
DEEP = (0x10, 0x2E, 0x5C)
TEAL = (0x1C, 0x7C, 0x8C)
GREEN = (0x3C, 0x8D, 0x2F)
LEAF = (0x8F, 0xD0, 0x6A)
WHITE = (0xFF, 0xFF, 0xFF)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def _frond():
    """The fern frond of the logo in unit coordinates (0..1, y down): a curved stem and leaflets
    that shrink towards the tip, alternating sides. Returns (stem points, leaflet ellipses)."""
    def stem(t):
        # A quadratic curve from the lower left up to the upper right.
        x0, y0, cx, cy, x1, y1 = 0.30, 0.88, 0.42, 0.35, 0.76, 0.14
        u = 1 - t
        return (u * u * x0 + 2 * u * t * cx + t * t * x1, u * u * y0 + 2 * u * t * cy + t * t * y1)

    points = [stem(i / 24.0) for i in range(25)]
    leaves = []
    count = 9
    for i in range(count):
        t = 0.10 + 0.82 * i / (count - 1)
        x, y = stem(t)
        nx, ny = stem(min(1.0, t + 0.02))
        dx, dy = nx - x, ny - y
        n = (dx * dx + dy * dy) ** 0.5 or 1.0
        dx, dy = dx / n, dy / n
        side = 1 if i % 2 == 0 else -1
        # Perpendicular to the stem, leaning towards the tip.
        px, py = -dy * side, dx * side
        ax, ay = px * 0.8 + dx * 0.6, py * 0.8 + dy * 0.6
        n = (ax * ax + ay * ay) ** 0.5
        ax, ay = ax / n, ay / n
        length = 0.20 * (1 - 0.62 * i / (count - 1))
        width = length * 0.36
        cx, cy = x + ax * length * 0.95, y + ay * length * 0.95
        leaves.append((cx, cy, ax, ay, length, width))
    return points, leaves


FROND = _frond()


def in_frond(u, v):
    points, leaves = FROND
    for cx, cy, ax, ay, a, b in leaves:
        dx, dy = u - cx, v - cy
        along = dx * ax + dy * ay
        across = -dx * ay + dy * ax
        if (along / a) ** 2 + (across / b) ** 2 <= 1.0:
            return True
    for i in range(len(points) - 1):
        (x0, y0), (x1, y1) = points[i], points[i + 1]
        ex, ey = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((u - x0) * ex + (v - y0) * ey) / (ex * ex + ey * ey)))
        qx, qy = x0 + ex * t - u, y0 + ey * t - v
        width = 0.030 * (1 - 0.5 * i / len(points))
        if qx * qx + qy * qy <= width * width:
            return True
    return False


def logo_sample(u, v):
    """The badge at (u, v) in 0..1: a rounded tile, blue fading to teal, with a white frond and a
    green ground line; None outside the tile."""
    r = 0.22
    qx = max(abs(u - 0.5) - (0.5 - r), 0.0)
    qy = max(abs(v - 0.5) - (0.5 - r), 0.0)
    if qx * qx + qy * qy > r * r:
        return None
    if in_frond(u, v):
        return WHITE
    if 0.86 <= v <= 0.90 and 0.16 <= u <= 0.84:
        return LEAF
    return mix(mix(BLUE, TEAL, u * 0.6), DEEP, v * 0.45)


def logo_pixel(x, y, size, samples=4):
    """The badge's pixel as (r, g, b, alpha 0..255), averaged over samples x samples points."""
    total = [0.0, 0.0, 0.0]
    hits = 0
    for sy in range(samples):
        for sx in range(samples):
            p = logo_sample((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size)
            if p is not None:
                hits += 1
                for i in range(3):
                    total[i] += p[i]
    if hits == 0:
        return None
    return (tuple(int(round(c / hits)) for c in total), int(round(255 * hits / samples ** 2)))


def icon_image(size):
    """A 32-bit image of the ICO container (BITMAPINFOHEADER, bottom-up BGRA, AND mask)."""
    pixels = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in range(size - 1, -1, -1):
        mask_row = bytearray(mask_stride)
        for x in range(size):
            p = logo_pixel(x, row, size)
            if p is None:
                pixels += bytes((0, 0, 0, 0))
                mask_row[x // 8] |= 0x80 >> (x % 8)
            else:
                (r, g, b), a = p
                pixels += bytes((b, g, r, a))
        mask += mask_row
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def icon_bytes(sizes=(16, 32, 48)):
    """An ICO file holding the badge at each size."""
    images = [icon_image(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def splash_bytes(width=468, height=287):
    """24-bit bottom-up BMP: a deep blue to teal sky over the whole picture, faint fronds on the
    right, the badge on the left, a green line at the foot."""
    logo_size, logo_x, logo_y = 150, 44, (height - 150) // 2 - 6
    logo = {}
    for y in range(logo_size):
        for x in range(logo_size):
            p = logo_pixel(x, y, logo_size, 3)
            if p is not None:
                logo[(x, y)] = p
    stride = (width * 3 + 3) & ~3
    rows = bytearray()
    for row in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            t = row / float(height)
            p = mix(mix(DEEP, BLUE, t), TEAL, (x / float(width)) * 0.55)
            # Large faint fronds in the background, right of the badge.
            u = (x - 250) / 240.0
            v = (row + 20) / 240.0
            if 0 <= u <= 1 and 0 <= v <= 1 and in_frond(u, v):
                p = mix(p, WHITE, 0.10)
            u = (x - 330) / 150.0
            v = (row - 120) / 150.0
            if 0 <= u <= 1 and 0 <= v <= 1 and in_frond(1 - u, v):
                p = mix(p, WHITE, 0.07)
            q = logo.get((x - logo_x, row - logo_y))
            if q is not None:
                (r, g, b), a = q
                p = mix(p, (r, g, b), a / 255.0)
            if row >= height - 5:
                p = GREEN
            line += bytes((p[2], p[1], p[0]))
        line += bytes(stride - len(line))
        rows += line
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    offset = 14 + len(info)
    head = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return head + info + rows


# The button faces: 16 by 16, 16 colours, as the command bar takes them. Each face is a list of
# layers (shape, colour), later layers over earlier ones; a shape is a test of a point in unit
# coordinates (0..1, y down).
def rect(x0, y0, x1, y1):
    return lambda u, v: x0 <= u <= x1 and y0 <= v <= y1


def ellipse(cx, cy, rx, ry):
    return lambda u, v: ((u - cx) / rx) ** 2 + ((v - cy) / ry) ** 2 <= 1.0


def polygon(*points):
    def inside(u, v):
        hit = False
        n = len(points)
        for i in range(n):
            (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
            if (y0 > v) != (y1 > v) and u < x0 + (v - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
        return hit
    return inside


def segment(x0, y0, x1, y1, width):
    def near(u, v):
        ex, ey = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((u - x0) * ex + (v - y0) * ey) / (ex * ex + ey * ey)))
        qx, qy = x0 + ex * t - u, y0 + ey * t - v
        return qx * qx + qy * qy <= (width / 2) ** 2
    return near


def arc(cx, cy, r, width, start, end):
    """A ring piece from angle `start` to `end` (degrees, counter-clockwise from east, y up)."""
    def on(u, v):
        d = math.hypot(u - cx, v - cy)
        if abs(d - r) > width / 2:
            return False
        a = math.degrees(math.atan2(cy - v, u - cx)) % 360
        return (a - start) % 360 <= (end - start) % 360
    return on


def outline(shape, width, inner=None):
    """The rim of `shape`: the points of it that have a point outside within `width`."""
    steps = [(math.cos(k * math.pi / 4) * width, math.sin(k * math.pi / 4) * width)
             for k in range(8)]
    return lambda u, v: shape(u, v) and any(not shape(u + dx, v + dy) for dx, dy in steps)


def unite(*shapes):
    return lambda u, v: any(shape(u, v) for shape in shapes)


def arrow_head(cx, cy, r, angle, size):
    """A triangle at angle `angle` of a circle, pointing counter-clockwise along it."""
    a = math.radians(angle)
    px, py = cx + r * math.cos(a), cy - r * math.sin(a)
    tx, ty = -math.sin(a), -math.cos(a)  # counter-clockwise tangent, y down
    nx, ny = math.cos(a), -math.sin(a)
    return polygon((px + tx * size, py + ty * size),
                   (px - tx * size * 0.2 + nx * size * 0.9, py - ty * size * 0.2 + ny * size * 0.9),
                   (px - tx * size * 0.2 - nx * size * 0.9, py - ty * size * 0.2 - ny * size * 0.9))


INK = (0x1A, 0x2A, 0x40)
PAPER = (0xFA, 0xFA, 0xF4)
SKY = (0x8C, 0xB8, 0xE8)
AMBER = (0xF2, 0xC2, 0x4C)
BROWN = (0xB0, 0x7A, 0x18)
GREY = (0x8A, 0x94, 0xA0)

# The faces' palette; entry 0 stands behind the transparent pixels.
PALETTE = [(0, 0, 0), INK, DEEP, BLUE, SKY, WHITE, PAPER, AMBER, BROWN, GREEN, LEAF, TEAL, GREY,
           (0xC8, 0xCE, 0xD6), (0xD0, 0x3A, 0x2A), (0x22, 0x5A, 0x1A)]


def envelope(x0, y0, x1, y1, body=PAPER, rim=INK):
    box = rect(x0, y0, x1, y1)
    mid = (x0 + x1) / 2
    flap = unite(segment(x0 + 0.03, y0 + 0.03, mid, y0 + (y1 - y0) * 0.58, 0.085),
                 segment(x1 - 0.03, y0 + 0.03, mid, y0 + (y1 - y0) * 0.58, 0.085))
    return [(box, rim), (rect(x0 + 0.07, y0 + 0.07, x1 - 0.07, y1 - 0.07), body), (flap, BLUE)]


def gear(cx, cy, r):
    teeth = unite(*[segment(cx, cy, cx + r * math.cos(k * math.pi / 4),
                            cy + r * math.sin(k * math.pi / 4), r * 0.55) for k in range(8)])
    return [(teeth, INK), (ellipse(cx, cy, r * 0.72, r * 0.72), GREY),
            (ellipse(cx, cy, r * 0.30, r * 0.30), WHITE)]


def folder_shape(x0, y0, x1, y1):
    tab = polygon((x0, y0 + 0.10), (x0 + 0.05, y0), (x0 + 0.36, y0), (x0 + 0.42, y0 + 0.10))
    return unite(tab, rect(x0, y0 + 0.08, x1, y1))


def sync_arrows(cx, cy, r, width, colour):
    return [(arc(cx, cy, r, width, 15, 140), colour),
            (arrow_head(cx, cy, r, 140, width * 1.3), colour),
            (arc(cx, cy, r, width, 195, 320), colour),
            (arrow_head(cx, cy, r, 320, width * 1.3), colour)]


def faces():
    mailboxes = (envelope(0.30, 0.06, 0.98, 0.56, body=(0xC8, 0xCE, 0xD6)) +
                 envelope(0.02, 0.40, 0.72, 0.94))
    # The two settings buttons carry a gear on what they set up.
    mailbox = envelope(0.0, 0.10, 0.875, 0.69) + gear(0.72, 0.72, 0.26)
    body = folder_shape(0.0, 0.06, 1.0, 0.82)
    folder = [(body, BROWN), (rect(0.0625, 0.25, 0.9375, 0.76), AMBER),
              (rect(0.0625, 0.25, 0.9375, 0.3125), (0xF8, 0xDC, 0x8A))] + gear(0.72, 0.72, 0.26)
    disc = ellipse(0.5, 0.5, 0.49, 0.49)
    sync = [(disc, GREEN), (outline(disc, 0.07), (0x22, 0x5A, 0x1A))] + \
        sync_arrows(0.5, 0.5, 0.27, 0.13, WHITE)
    # An "i", on whole pixels so that it stays sharp.
    px = 1 / 16
    about = [(disc, BLUE), (outline(disc, 0.07), DEEP),
             (rect(7 * px, 3 * px, 9 * px, 5 * px), WHITE),
             (rect(7 * px, 6 * px, 9 * px, 12 * px), WHITE), (rect(6 * px, 6 * px, 9 * px, 7 * px), WHITE),
             (rect(6 * px, 12 * px, 10 * px, 13 * px), WHITE)]
    return [("MailboxesIcon", mailboxes), ("MailboxIcon", mailbox), ("FolderIcon", folder),
            ("SyncIcon", sync), ("HelpIcon", about)]


def face_pixels(layers, size=16, samples=5):
    """Rows of palette indices (None: transparent). Each pixel takes the colour most of its
    samples have, so edges stay crisp in 16 colours; it is opaque where half of them are covered."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            counts = {}
            for sy in range(samples):
                for sx in range(samples):
                    u = (x + (sx + 0.5) / samples) / size
                    w = (y + (sy + 0.5) / samples) / size
                    colour = None
                    for shape, c in layers:
                        if shape(u, w):
                            colour = c
                    counts[colour] = counts.get(colour, 0) + 1
            if counts.get(None, 0) * 2 > samples * samples:
                row.append(None)
                continue
            counts.pop(None, None)
            colour = max(counts, key=counts.get)
            row.append(min(range(1, len(PALETTE)),
                           key=lambda k: sum((PALETTE[k][i] - colour[i]) ** 2 for i in range(3))))
        rows.append(row)
    return rows


def face_icon(rows):
    """An ICO file with one 16 by 16 image of 16 colours (4 bits a pixel, AND mask)."""
    size = len(rows)
    pixels = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(size // 2)
        mask_line = bytearray(4)
        for x, index in enumerate(row):
            if index is None:
                mask_line[x // 8] |= 0x80 >> (x % 8)
                index = 0
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        pixels += line
        mask += mask_line
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(pixels) + len(mask), 0, 0, 16, 0)
    image = header + palette + pixels + mask
    return struct.pack("<HHH", 0, 1, 1) + \
        struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 22) + image


def png_bytes(width, height, rgba_rows):
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rgba_rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def preview(folder):
    os.makedirs(folder, exist_ok=True)
    for name, layers in faces():
        rows = face_pixels(layers)
        rgba = [[PALETTE[i] + (255,) if i is not None else (0, 0, 0, 0) for i in row]
                for row in rows]
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(png_bytes(16, 16, rgba))
        # Enlarged on a light grey ground, as a toolbar shows it.
        big = [[px if px[3] else (0xF0, 0xF0, 0xF0, 255) for px in row for _ in range(8)]
               for row in rgba for _ in range(8)]
        with open(os.path.join(folder, name + "_x8.png"), "wb") as out:
            out.write(png_bytes(128, 128, big))


def write_cpp(path, resources):
    with open(path, "w") as out:
        out.write("// Generated by make_images.py.\n#include <cstdint>\n#include <cstddef>\n\n")
        out.write("namespace fernlink::resource_data {\n")
        for name, data in resources:
            body = ",".join(str(b) for b in data)
            out.write(f"extern const std::uint8_t k{name}[] = {{{body}}};\n")
            out.write(f"extern const std::size_t k{name}Size = sizeof(k{name});\n")
        out.write("}  // namespace fernlink::resource_data\n")


def main(argv):
    if len(argv) == 3 and argv[1] == "--preview":
        preview(argv[2])
        return 0
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    write_cpp(argv[1], [("VeskLogoIcon", icon_bytes())] +
              [(name, face_icon(face_pixels(layers))) for name, layers in faces()])
    splash = splash_bytes()
    for path in argv[2:]:
        with open(path, "wb") as out:
            out.write(splash)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
