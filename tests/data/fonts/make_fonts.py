#!/usr/bin/python3
# Writes the tiny fonts the font-loading tests serve from their local server: box-shaped glyphs
# for space and A-Z under a chosen family name. Needs Debian's python3-fonttools; the outputs
# are committed, so the tests themselves need nothing but these files.
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
import os
import sys


def box(width, inset):
    pen = TTGlyphPen(None)
    pen.moveTo((inset, 0))
    pen.lineTo((inset, 700))
    pen.lineTo((width - inset, 700))
    pen.lineTo((width - inset, 0))
    pen.closePath()
    return pen.glyph()


def build(family, style, weight, path):
    letters = [chr(c) for c in range(ord("A"), ord("Z") + 1)]
    order = [".notdef", "space"] + letters
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x20: "space", **{ord(c): c for c in letters}})
    glyphs = {".notdef": box(500, 50), "space": TTGlyphPen(None).glyph()}
    metrics = {".notdef": (500, 50), "space": (300, 0)}
    for i, c in enumerate(letters):
        # Widths differ per letter so a test can tell this face from any other.
        width = 500 + 20 * i
        glyphs[c] = box(width, 40)
        metrics[c] = (width, 40)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": style})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                usWeightClass=weight)
    fb.setupPost()
    fb.save(path)


here = os.path.dirname(os.path.abspath(__file__))
build("Lobster", "Regular", 400, os.path.join(here, "lobster-400.ttf"))
build("Lobster", "Bold", 700, os.path.join(here, "lobster-700.ttf"))
build("Tinctora Impostor", "Regular", 400, os.path.join(here, "impostor-400.ttf"))
sys.exit(0)
