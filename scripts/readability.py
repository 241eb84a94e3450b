#!/usr/bin/env python3
"""Measures the HUD and the hands on the start screenshot of every level (one sky each).

Renders each level's start with the release build under xvfb-run (or reads PNGs already
made, --shots DIR with level1.png ... level10.png) and prints, per level:
  text/pill  WCAG contrast of the level label's text against its pill
  ring/sky   contrast of the pill's light ring against the sky just above it
  body/sky   contrast of the pill's body against that sky
  hand       the left hand's lit colour (median of a patch on its back): HSL hue and lightness
The pixel places are those of the 540 x 960 portrait window.
"""
import argparse, colorsys, os, subprocess, sys, tempfile

from PIL import Image

SKY = (270, 12)            # above the level pill
RING_COLUMN = (270, 24, 46)  # x, first and last row crossing the pill's top edge
BODY = (270, 42)           # inside the pill, between its top edge and the text
TEXT_BOX = (215, 42, 330, 78)
HAND_BOX = (30, 915, 110, 950)


def linear(c):
    c = c / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def luminance(rgb):
    r, g, b = (linear(v) for v in rgb[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def median(pixels):
    pixels = sorted(pixels, key=luminance)
    return pixels[len(pixels) // 2]


def measure(path):
    im = Image.open(path).convert("RGB")
    sky = im.getpixel(SKY)
    x, y0, y1 = RING_COLUMN
    ring = max((im.getpixel((x, y)) for y in range(y0, y1)), key=luminance)
    body = im.getpixel(BODY)
    l, t, r, b = TEXT_BOX
    text = max((im.getpixel((i, j)) for i in range(l, r) for j in range(t, b)), key=luminance)
    l, t, r, b = HAND_BOX
    hand = median([im.getpixel((i, j)) for i in range(l, r) for j in range(t, b)])
    h, light, _ = colorsys.rgb_to_hls(*(v / 255.0 for v in hand))
    return {
        "text/pill": contrast(text, body),
        "ring/sky": contrast(ring, sky),
        "body/sky": contrast(body, sky),
        "hand": (h * 360.0, light, hand),
        "sky": sky,
    }


def render(binary, out_dir, level):
    shot = os.path.join(out_dir, f"level{level}.png")
    with tempfile.TemporaryDirectory() as data:
        subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", binary, "--data-dir", data,
                        "--level", str(level - 1), "--frames", "40", "--screenshot", shot],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return shot


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--shots", help="folder with level1.png ... level10.png (else rendered)")
    ap.add_argument("--binary", default="build/release/bubbleride")
    args = ap.parse_args()
    out = args.shots or tempfile.mkdtemp(prefix="readability-")
    print(f"{'level':>5} {'sky behind pill':>16} {'text/pill':>9} {'ring/sky':>8} {'body/sky':>8}"
          f" {'hand rgb':>15} {'hue':>5} {'light':>5}")
    for level in range(1, 11):
        path = os.path.join(out, f"level{level}.png")
        if not args.shots:
            path = render(args.binary, out, level)
        m = measure(path)
        hue, light, rgb = m["hand"]
        print(f"{level:>5} {str(m['sky']):>16} {m['text/pill']:>9.2f} {m['ring/sky']:>8.2f}"
              f" {m['body/sky']:>8.2f} {str(rgb):>15} {hue:>5.1f} {light:>5.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
