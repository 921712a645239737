#!/usr/bin/env python3
"""Draws the plug-in's pictures at build time, so no binary image sits in the repository.

make_images.py ICON_CPP SPLASH_BMP...
  ICON_CPP    C++ source holding the "VeskLogoIcon" raw data resource (a Windows .ico file)
  SPLASH_BMP  "Splash.bmp", written to every path given (it ships next to the plug-in)
"""
import struct
import sys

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


def write_cpp(path, name, data):
    body = ",".join(str(b) for b in data)
    with open(path, "w") as out:
        out.write("// Generated by make_images.py.\n#include <cstdint>\n#include <cstddef>\n\n")
        out.write("namespace fernlink::resource_data {\n")
        out.write(f"extern const std::uint8_t k{name}[] = {{{body}}};\n")
        out.write(f"extern const std::size_t k{name}Size = sizeof(k{name});\n")
        out.write("}  // namespace fernlink::resource_data\n")


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    write_cpp(argv[1], "VeskLogoIcon", icon_bytes())
    splash = splash_bytes()
    for path in argv[2:]:
        with open(path, "wb") as out:
            out.write(splash)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
