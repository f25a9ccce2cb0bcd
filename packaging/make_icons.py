"""Draws the desktop icon of the program in the sizes of the icon theme and as SVG.

usage: make_icons.py OUTPUT_FOLDER APPLICATION_ID
writes OUTPUT_FOLDER/<size>x<size>/apps/<id>.png for each size and
OUTPUT_FOLDER/scalable/apps/<id>.svg: the pads of the window icon
(assets/resources/make_resources.py), drawn at every size from one layout.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "assets", "resources"))

from make_resources import icon, PAD_COLOURS  # noqa: E402

# The sizes desktops look for in the hicolor icon theme.
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SVG_SIZE = 256


def svg(size):
    """The layout of make_resources.icon() as vector shapes in a size x size view."""
    def colour(rgba):
        return "#%02x%02x%02x" % rgba[:3]

    shapes = ['<rect width="%d" height="%d" fill="#0a0a0e"/>' % (size, size),
              '<rect x="1" y="1" width="%d" height="%d" fill="%s"/>' % (size - 2, size - 2, colour((40, 44, 52, 255)))]
    cell = (size - 4) // 4
    for row in range(4):
        for col in range(4):
            lit = (row + col) % 3 == 0
            base = PAD_COLOURS[(row + col) % 4] if lit else (90, 96, 108, 255)
            x0, y0 = 2 + col * cell, 2 + row * cell
            shapes.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                          % (x0 + 1, y0 + 1, cell - 2, cell - 2, colour(base)))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n  %s\n</svg>\n'
            % (size, size, size, size, "\n  ".join(shapes)))


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: make_icons.py OUTPUT_FOLDER APPLICATION_ID\n")
        return 2
    folder, application_id = argv[1], argv[2]
    for size in SIZES:
        apps = os.path.join(folder, "%dx%d" % (size, size), "apps")
        os.makedirs(apps, exist_ok=True)
        icon(size).write_png(os.path.join(apps, application_id + ".png"))
    scalable = os.path.join(folder, "scalable", "apps")
    os.makedirs(scalable, exist_ok=True)
    with open(os.path.join(scalable, application_id + ".svg"), "w", encoding="utf-8", newline="\n") as out:
        out.write(svg(SVG_SIZE))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
