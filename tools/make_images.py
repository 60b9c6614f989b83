#!/usr/bin/env python3
"""Draws the programs' images into data/image/: the window icon (favicon.ico),
the updater's logo (logo.png) and its download picture (download.png).

Needs Pillow (Debian: python3-pil). Run from anywhere:
    /usr/bin/python3 tools/make_images.py
"""
import os
from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "image")

INK = (28, 28, 36, 255)
PAPER = (246, 238, 220, 255)
SEAL = (196, 40, 40, 255)


def brush(size):
    """A brush over an ink stroke on paper: the controller's mark."""
    scale = 4
    big = size * scale
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, big - 1, big - 1], radius=big // 6, fill=PAPER)
    # An ink stroke that thickens and thins like a brush stroke.
    steps = 60
    for i in range(steps + 1):
        t = i / steps
        x = big * (0.18 + 0.64 * t)
        y = big * (0.70 - 0.18 * t + 0.10 * (t - 0.5) ** 2)
        r = big * (0.035 + 0.05 * (1 - abs(2 * t - 0.6)))
        d.ellipse([x - r, y - r, x + r, y + r], fill=INK)
    # The brush: a handle and a pointed tip.
    d.line([(big * 0.80, big * 0.12), (big * 0.56, big * 0.46)], fill=(150, 90, 40, 255),
           width=max(1, big // 14))
    d.polygon([(big * 0.52, big * 0.42), (big * 0.62, big * 0.50), (big * 0.50, big * 0.60)],
              fill=INK)
    d.rectangle([big * 0.70, big * 0.74, big * 0.86, big * 0.90], fill=SEAL)
    return img.resize((size, size), Image.LANCZOS)


def logo():
    img = Image.new("RGBA", (240, 80), (0, 0, 0, 0))
    img.alpha_composite(brush(72), (4, 4))
    d = ImageDraw.Draw(img)
    for k, w in enumerate((120, 90, 140)):
        y = 18 + k * 20
        d.rounded_rectangle([88, y, 88 + w, y + 8], radius=4, fill=INK)
    return img


def download_symbol(size):
    """A white arrow into a tray on a blue disc."""
    scale = 4
    big = size * scale
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse([8, 8, big - 8, big - 8], fill=(0, 143, 196, 255))
    c = big / 2
    d.rectangle([c - big * 0.08, big * 0.22, c + big * 0.08, big * 0.55], fill=(255, 255, 255, 255))
    d.polygon([(c - big * 0.22, big * 0.50), (c + big * 0.22, big * 0.50), (c, big * 0.74)],
              fill=(255, 255, 255, 255))
    d.rectangle([big * 0.26, big * 0.78, big * 0.74, big * 0.84], fill=(255, 255, 255, 255))
    return img.resize((size, size), Image.LANCZOS)


def download():
    """The updater window's whole background (449 x 306, which its style sheet
    would otherwise tile): a pale wash with the symbol in the free top-left
    corner, clear of the label, the bar, the file name and the button."""
    width, height = 449, 306
    img = Image.new("RGBA", (width, height), (255, 255, 255, 255))
    d = ImageDraw.Draw(img)
    for y in range(height):
        t = y / (height - 1)
        shade = (int(255 - 22 * t), int(255 - 12 * t), 255, 255)
        d.line([(0, y), (width, y)], fill=shade)
    img.alpha_composite(download_symbol(84), (24, 14))
    return img


def main():
    os.makedirs(OUT, exist_ok=True)
    icon = brush(256)
    icon.save(os.path.join(OUT, "favicon.ico"), sizes=[(16, 16), (32, 32), (48, 48), (256, 256)])
    logo().save(os.path.join(OUT, "logo.png"), optimize=True)
    download().save(os.path.join(OUT, "download.png"), optimize=True)
    print("wrote", os.path.normpath(OUT))


if __name__ == "__main__":
    main()
