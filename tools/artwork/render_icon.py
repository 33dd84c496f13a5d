#!/usr/bin/python3
"""Application icon of the standalone app: the pedal artwork on a square canvas.

icons/scorch-box-<N>.png for N = 48, 64, 128 and 256 pixels: the pedal
(pedal.png, drawn by render_pedal.py) fitted to the square with a small margin,
centred, on transparency. Each size is resampled from the full artwork.
"""

import os

from PIL import Image

import common

SIZES = (48, 64, 128, 256)
MARGIN = 0.03  # of the icon size, on each side


def render(pedal, size):
    inner = size * (1.0 - 2.0 * MARGIN)
    scale = inner / max(pedal.width, pedal.height)
    w, h = max(1, round(pedal.width * scale)), max(1, round(pedal.height * scale))
    icon = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    icon.alpha_composite(pedal.resize((w, h), Image.Resampling.LANCZOS), ((size - w) // 2, (size - h) // 2))
    return icon


def main():
    pedal = Image.open(common.resource_path("pedal.png")).convert("RGBA")
    for size in SIZES:
        path = common.resource_path(os.path.join("icons", "scorch-box-%d.png" % size))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        render(pedal, size).save(path, optimize=True)
        print("wrote %s (%d bytes)" % (os.path.relpath(path, common.REPO), os.path.getsize(path)))


if __name__ == "__main__":
    main()
