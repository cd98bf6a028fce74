#!/usr/bin/python3
"""Gives the bundled Geist faces a narrow no-break space (U+202F).

French amounts group their digits with U+202F ("12 500 F CFA"). Geist has no glyph for it, so
every amount drew that one character from a system font, found and opened at start-up, and on a
machine whose fonts lack it too, as a missing-glyph box. The glyph added here is blank and
0.2 em wide, the width the space took from DejaVu Sans until now, so amounts keep their width.

Run once on the faces as copied from the `geist` npm package (needs the Debian package
python3-fonttools; the build does not):

    scripts/fonts/add-narrow-no-break-space.py assets/fonts/Geist-*.ttf

A face that already has the character is left as it is.
"""
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph

CODEPOINT = 0x202F
NAME = "uni202F"
WIDTH_EM = 0.2


def add_space(path):
    font = TTFont(path)
    if CODEPOINT in font.getBestCmap():
        print(f"{path}: already has U+{CODEPOINT:04X}")
        return
    width = round(WIDTH_EM * font["head"].unitsPerEm)
    order = font.getGlyphOrder() + [NAME]
    font["glyf"].glyphs[NAME] = Glyph()  # no contours: a blank glyph
    font["hmtx"].metrics[NAME] = (width, 0)
    font.setGlyphOrder(order)
    font["glyf"].glyphOrder = order
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[CODEPOINT] = NAME
    font.save(path)
    print(f"{path}: U+{CODEPOINT:04X} added, {width} units wide")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for path in sys.argv[1:]:
        add_space(path)
