#!/usr/bin/env python3
"""Draws the launcher's pictures: background, icons, pointer, About logo and fallback preview.

Run with Debian's python3 and python3-pil; the results are committed under assets/pictures, and
the desktop icons under assets/icons.
The drawing is deterministic, so a rerun gives the same files.
"""
import math
import random
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

OUT = Path(__file__).resolve().parent.parent / "assets" / "pictures"
BOLD = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"
MONO_BOLD = "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf"


def font(path, size):
    return ImageFont.truetype(path, size)


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def save_gif(img, name, colours=256, transparent=None):
    pal = img.convert("RGB").quantize(colors=colours, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    if transparent is not None:
        pal.save(OUT / name, transparency=transparent)
    else:
        pal.save(OUT / name)


def background():
    """768 x 448 arcade night: a sunset grid, a skyline and a row of cabinets."""
    w, h = 768, 448
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    horizon = 250
    for y in range(horizon):
        d.line([(0, y), (w, y)], fill=lerp((16, 8, 48), (150, 40, 120), y / horizon))
    rnd = random.Random(1992)
    for _ in range(140):
        x, y = rnd.randrange(w), rnd.randrange(horizon - 90)
        c = rnd.choice([(255, 255, 255), (255, 240, 170), (170, 220, 255)])
        d.point((x, y), fill=c)
        if rnd.random() < 0.15:
            d.point((x + 1, y), fill=c)
    # Striped sun.
    cx, cy, r = 560, horizon - 10, 95
    for y in range(cy - r, horizon):
        dx = int(math.sqrt(max(0, r * r - (y - cy) ** 2)))
        band = (y - (cy - r)) / (2 * r)
        if y > cy - 40 and (y // 6) % 2 == 0:
            continue
        d.line([(cx - dx, y), (cx + dx, y)], fill=lerp((255, 230, 90), (255, 70, 120), band))
    # Skyline.
    x = 0
    while x < w:
        bw = rnd.randrange(22, 60)
        bh = rnd.randrange(30, 110)
        d.rectangle([x, horizon - bh, x + bw, horizon], fill=(28, 14, 58))
        for wy in range(horizon - bh + 6, horizon - 6, 9):
            for wx in range(x + 4, x + bw - 4, 8):
                if rnd.random() < 0.35:
                    d.rectangle([wx, wy, wx + 3, wy + 4], fill=(255, 214, 90))
        x += bw + rnd.randrange(0, 6)
    # Neon grid floor.
    d.rectangle([0, horizon, w, h], fill=(22, 6, 40))
    for i in range(1, 16):
        t = (i / 15) ** 2
        y = horizon + int(t * (h - horizon))
        d.line([(0, y), (w, y)], fill=lerp((90, 30, 160), (255, 60, 200), t), width=1)
    vx = w // 2
    for i in range(-16, 17):
        d.line([(vx + i * 8, horizon), (vx + i * 90, h)], fill=(200, 50, 200))
    d.line([(0, horizon), (w, horizon)], fill=(255, 120, 220), width=2)
    # Cabinets along the bottom edge.
    for i, colour in enumerate([(220, 40, 40), (40, 140, 255), (250, 200, 30), (60, 200, 90), (200, 80, 255)]):
        bx = 20 + i * 150
        by = h - 70
        d.polygon([(bx, h), (bx, by + 10), (bx + 10, by), (bx + 70, by), (bx + 80, by + 10), (bx + 80, h)],
                  fill=(30, 20, 40), outline=colour)
        d.rectangle([bx + 12, by + 10, bx + 68, by + 40], fill=lerp(colour, (0, 0, 0), 0.6), outline=colour)
        d.rectangle([bx + 8, by + 46, bx + 72, by + 52], fill=colour)
        d.ellipse([bx + 18, by + 44, bx + 26, by + 52], fill=(255, 255, 255))
    save_gif(img, "background.gif")


def monogram(size, line_colour=None):
    """The "T" monogram; with line_colour a line is drawn under it."""
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    s = size / 64
    d.rounded_rectangle([2 * s, 2 * s, 62 * s, 62 * s], radius=12 * s, fill=(20, 24, 90), outline=(0, 255, 255),
                        width=max(1, int(3 * s)))
    f = font(BOLD, int(46 * s))
    d.text((32 * s, 30 * s), "T", font=f, fill=(255, 214, 0), anchor="mm", stroke_width=max(1, int(2 * s)),
           stroke_fill=(200, 30, 60))
    if line_colour:
        d.rectangle([8 * s, 52 * s, 56 * s, 56 * s], fill=line_colour)
    return img


def palette_png(img, name, colours):
    rgba = img.convert("RGBA")
    alpha = rgba.getchannel("A")
    pal = rgba.convert("RGB").quantize(colors=colours - 1, dither=Image.Dither.NONE)
    pal.putpalette(pal.getpalette()[: (colours - 1) * 3] + [0, 0, 0])
    mask = alpha.point(lambda a: 255 if a < 128 else 0)
    pal.paste(colours - 1, mask=mask)
    pal.save(OUT / name, transparency=colours - 1)


def pointer():
    img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    arrow = [(1, 1), (1, 23), (7, 17), (11, 27), (15, 25), (11, 16), (19, 16)]
    d.polygon(arrow, fill=(255, 214, 0), outline=(0, 0, 0))
    d.line(arrow + [arrow[0]], fill=(0, 0, 0), width=1)
    d.line([(3, 5), (3, 17)], fill=(255, 255, 255))
    palette_png(img, "pointer.png", 16)


def chip():
    img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for i in range(4):
        p = 8 + i * 5
        d.rectangle([p, 2, p + 2, 7], fill=(192, 192, 192))
        d.rectangle([p, 24, p + 2, 29], fill=(192, 192, 192))
        d.rectangle([2, p, 7, p + 2], fill=(192, 192, 192))
        d.rectangle([24, p, 29, p + 2], fill=(192, 192, 192))
    d.rectangle([6, 6, 25, 25], fill=(30, 30, 30), outline=(128, 128, 128))
    d.ellipse([9, 9, 12, 12], fill=(128, 128, 128))
    return img


def dish():
    img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.line([(16, 20), (10, 30)], fill=(128, 128, 128), width=2)
    d.line([(16, 20), (22, 30)], fill=(128, 128, 128), width=2)
    d.pieslice([2, 0, 30, 28], 110, 290, fill=(192, 192, 192), outline=(0, 0, 0))
    d.line([(16, 14), (26, 6)], fill=(0, 0, 0), width=1)
    d.ellipse([24, 3, 29, 8], fill=(255, 0, 0))
    for r in (4, 7):
        d.arc([26 - r, 5 - r, 26 + r + 4, 5 + r + 4], 270, 360, fill=(0, 128, 255))
    return img


def gear():
    img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    cx = cy = 16
    pts = []
    for i in range(32):
        a = i * math.pi / 16
        r = 14 if (i // 2) % 2 == 0 else 10
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    d.polygon(pts, fill=(160, 160, 170), outline=(40, 40, 50))
    d.ellipse([11, 11, 21, 21], fill=(0, 0, 0, 0), outline=(40, 40, 50))
    return img


def logo():
    """254 x 43 product lettering on a transparent ground."""
    img = Image.new("RGBA", (254, 43), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    f = font(BOLD, 36)
    for i, offset in enumerate([(3, 3), (0, 0)]):
        colour = (120, 0, 60) if i == 0 else None
        x = 6 + offset[0]
        for j, ch in enumerate("TARVENOR"):
            fill = colour or lerp((255, 230, 0), (255, 60, 40), j / 7)
            d.text((x, 2 + offset[1]), ch, font=f, fill=fill)
            x += d.textlength(ch, font=f) + 2
    d.rectangle([6, 40, 248, 42], fill=(0, 255, 0))
    palette_png(img, "logo.gif", 256)
    # Pillow writes GIF from the palette image when the name says so.


def fallback():
    """The fallback preview: a test card saying that no preview is there."""
    w, h = 200, 136
    img = Image.new("RGB", (w, h), (10, 10, 30))
    d = ImageDraw.Draw(img)
    bars = [(192, 192, 192), (192, 192, 0), (0, 192, 192), (0, 192, 0), (192, 0, 192), (192, 0, 0), (0, 0, 192)]
    bw = w / len(bars)
    for i, c in enumerate(bars):
        d.rectangle([i * bw, 0, (i + 1) * bw, 70], fill=c)
    d.rectangle([0, 70, w, h], fill=(16, 16, 40))
    d.text((w / 2, 92), "404", font=font(MONO_BOLD, 28), fill=(255, 214, 0), anchor="mm")
    d.text((w / 2, 120), "NO PREVIEW", font=font(MONO_BOLD, 14), fill=(0, 255, 255), anchor="mm")
    save_gif(img, "404.gif", colours=64)


ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
ICONS = OUT.parent / "icons" / "hicolor"
APP_ID = "org.example.tarvenor"


def desktop_icons():
    """The monogram in full colour at the sizes desktops look for, for the menu entry."""
    for size in ICON_SIZES:
        folder = ICONS / f"{size}x{size}" / "apps"
        folder.mkdir(parents=True, exist_ok=True)
        monogram(size).save(folder / f"{APP_ID}.png", optimize=True)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    desktop_icons()
    background()
    palette_png(monogram(64), "tarvenor.png", 256)
    palette_png(monogram(32, (0, 200, 0)), "about.png", 16)
    pointer()
    palette_png(chip(), "chip.png", 16)
    palette_png(dish(), "dish.png", 16)
    palette_png(gear(), "gear.png", 16)
    logo()
    fallback()


if __name__ == "__main__":
    main()
