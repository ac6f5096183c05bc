#!/usr/bin/env python3
"""Draws the group icons of the printing design windows as 32 x 32 PNG images (and 64 x 64 ones for
high-density screens, named <name>@2x.png) under resources/printing/: flat coloured shapes on a
transparent ground, drawn on the 16-unit grid of the menu glyphs and painted by their renderer. The
file names are the image names the design windows ask for (app/spreadsheet_design_window.cpp).

    python3 tools/make_group_icon_art.py
"""
import os

from make_cursor_art import rect, write_png
from make_popup_menu_art import BLUE, BROWN, INK, LIGHT_BLUE, PAPER, circle, frame, minus, page, render, sheet

SIZE = 32


def almond(r):
    """The white of an eye: the overlap of two discs above and below its middle."""
    upper, lower = circle(8, 14, r), circle(8, 2, r)
    return lambda x, y: upper(x, y) and lower(x, y)


def eye():
    return [(almond(9), PAPER), (minus(almond(9), almond(7.6)), INK), (circle(8, 8, 3), BLUE), (circle(8, 8, 1.3), INK),
            (circle(9.1, 6.9, 0.6), PAPER)]


def framed_cells():
    """A block of cells inside a bold outer border."""
    return sheet(1.5, 1.5, 14.5, 14.5) + [(frame(1, 1, 15, 15, 2.2), BROWN)]


def headed_page(x0, y0, x1, y1):
    """A page whose top carries a header band."""
    return page(x0, y0, x1, y1) + [(rect(x0 + 1, y0 + 1, x1 - 1, y0 + 3.2), BLUE)]


def selected_cells():
    """A sheet with a block of its cells selected."""
    block = rect(5.5, 5.5, 13.5, 13.5)
    return sheet(1.5, 1.5, 14.5, 14.5) + [(block, LIGHT_BLUE), (frame(5.5, 5.5, 13.5, 13.5, 1.2), BLUE)]


ICONS = {
    "IDB_HXPSGROUPICON_SHOW": eye(),
    "IDB_HXPSGROUPICON_FRAMING": framed_cells(),
    "IDB_HXPSGROUPICON_ONEVERYPAGE": headed_page(1.5, 1.5, 10.5, 11.5) + headed_page(5.5, 4.5, 14.5, 14.5),
    "IDB_HXPSGROUPICON_SELECTION": selected_cells(),
}


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "printing")
    os.makedirs(out, exist_ok=True)
    for name, layers in ICONS.items():
        write_png(os.path.join(out, name + ".png"), render(layers, SIZE), SIZE)
        write_png(os.path.join(out, name + "@2x.png"), render(layers, 2 * SIZE), 2 * SIZE)
