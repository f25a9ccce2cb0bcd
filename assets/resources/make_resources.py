#!/usr/bin/env python3
"""Writes the program's resources, found by numeric id, into one folder.

usage: make_resources.py OUTPUT_FOLDER

Besides the pictures and tables it writes "resources.txt", the index the shell
reads: one resource a line, tab-separated, "#" starts a comment.
  cursor <id> <file> <hot x> <hot y>
  icon   <id> <file>                     (one line per size)
  bitmap <id> <file>
  pixels <id> <file> <width> <height>    (the same picture, ready to show)
  menu   <id> <file>                     (the table of every language)
  dialog <id> <file> <language>          (binary dialog template)
Languages are "en" and "ja".
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngdraw import Canvas, text_width  # noqa: E402

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)

# ---------------------------------------------------------------- cursors
# A cursor is drawn as a set of "ink" pixels; the writer gives ink black and a
# one-pixel white rim around it, so the cursor shows on dark and light ground.


class Ink:
    def __init__(self):
        self.canvas = Canvas(32, 32)

    def dot(self, x, y):
        self.canvas.set(x, y, BLACK)

    def hline(self, x0, x1, y):
        for x in range(x0, x1 + 1):
            self.dot(x, y)

    def vline(self, x, y0, y1):
        for y in range(y0, y1 + 1):
            self.dot(x, y)

    def poly(self, points):
        self.canvas.polygon(points, BLACK)

    def to_cursor(self, hollow=()):
        """Black ink, white rim; pixels in `hollow` are ink shown white (fills)."""
        out = Canvas(32, 32)
        ink = {(x, y) for y in range(32) for x in range(32) if self.canvas.get(x, y)[3]}
        for (x, y) in ink:
            out.set(x, y, WHITE if (x, y) in hollow else BLACK)
        for (x, y) in ink:
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    p = (x + dx, y + dy)
                    if p not in ink and 0 <= p[0] < 32 and 0 <= p[1] < 32:
                        out.set(p[0], p[1], WHITE)
        return out


def arrow(ink, x, y, size=1.0):
    """The pointer arrow with its tip at (x, y)."""
    shape = [(0, 0), (0, 16), (4, 12.5), (7, 19), (9.5, 18), (6.5, 11.5), (12, 11.5)]
    ink.poly([(x + px * size, y + py * size) for px, py in shape])


def harrow(ink, x0, x1, y):
    """A horizontal double arrow from x0 to x1 on row y."""
    ink.hline(x0, x1, y)
    for k in range(1, 4):
        ink.vline(x0 + k, y - k, y + k)
        ink.vline(x1 - k, y - k, y + k)


def varrow(ink, x, y0, y1):
    ink.vline(x, y0, y1)
    for k in range(1, 4):
        ink.hline(x - k, x + k, y0 + k)
        ink.hline(x - k, x + k, y1 - k)


def move_cross(ink, cx, cy, r):
    harrow(ink, cx - r, cx + r, cy)
    varrow(ink, cx, cy - r, cy + r)


def plus(ink, cx, cy):
    ink.hline(cx - 3, cx + 3, cy)
    ink.hline(cx - 3, cx + 3, cy + 1)
    ink.vline(cx, cy - 3, cy + 4)
    ink.vline(cx + 1, cy - 3, cy + 4)


def dotted_rect(ink, x0, y0, x1, y1):
    for x in range(x0, x1 + 1, 2):
        ink.dot(x, y0)
        ink.dot(x, y1)
    for y in range(y0, y1 + 1, 2):
        ink.dot(x0, y)
        ink.dot(x1, y)


def hand(closed):
    ink = Ink()
    hollow = set()
    # Palm and fingers as filled shapes; everything inside the outline is white.
    shape = Canvas(32, 32)
    shape.rect(3, 7 if not closed else 6, 13, 15, BLACK)  # palm
    shape.rect(4, 15, 12, 17, BLACK)                      # wrist
    if closed:
        for fx in (4, 6, 8, 10):
            shape.rect(fx, 4, fx + 2, 7, BLACK)           # knuckles
    else:
        for fx, top in ((4, 2), (6, 1), (8, 1), (10, 2)):
            shape.rect(fx, top, fx + 2, 8, BLACK)         # fingers
        shape.rect(1, 8, 3, 12, BLACK)                    # thumb
    cells = {(x, y) for y in range(32) for x in range(32) if shape.get(x, y)[3]}
    for (x, y) in cells:
        ink.dot(x, y)
        inner = all((x + dx, y + dy) in cells for dx in (-1, 0, 1) for dy in (-1, 0, 1))
        if inner:
            hollow.add((x, y))
    # Finger gaps: a black stroke between neighbouring fingers.
    for fx in (6, 8, 10):
        for y in range(3 if not closed else 5, 9 if not closed else 7):
            hollow.discard((fx, y))
    return ink.to_cursor(hollow)


def eraser():
    ink = Ink()
    hollow = set()
    # A slanted block: the rubber end (white) at the hot spot side, the sleeve black.
    for row in range(0, 9):
        y = 3 + row
        x0 = row // 2
        for x in range(x0, x0 + 16):
            ink.dot(x, y)
            if row in (0, 8) or x in (x0, x0 + 15):
                continue
            if x < x0 + 6:
                hollow.add((x, y))
    return ink.to_cursor(hollow)


def no_drop():
    ink = Ink()
    ink.canvas.disc(7, 7, 7, BLACK, inner=5)
    for k in range(-4, 5):
        ink.dot(7 + k, 7 + k)
        ink.dot(7 + k + 1, 7 + k)
    return ink.to_cursor()


def cursors():
    """(id, hot x, hot y, canvas) of the twelve cursors."""
    out = []

    ink = Ink()  # column resize: two vertical bars, horizontal double arrow
    ink.vline(7, 0, 14)
    ink.vline(9, 0, 14)
    harrow(ink, 1, 15, 7)
    out.append((3079, 8, 7, ink.to_cursor()))

    ink = Ink()  # row resize
    ink.hline(0, 14, 7)
    ink.hline(0, 14, 9)
    varrow(ink, 7, 1, 15)
    out.append((1037, 7, 8, ink.to_cursor()))

    out.append((3101, 7, 5, hand(closed=False)))
    out.append((3102, 7, 5, hand(closed=True)))
    out.append((3087, 0, 3, eraser()))

    ink = Ink()  # arrow with a horizontal double arrow below it
    arrow(ink, 2, 1)
    harrow(ink, 3, 17, 24)
    out.append((3090, 2, 1, ink.to_cursor()))

    ink = Ink()  # arrow with a vertical double arrow beside it
    arrow(ink, 1, 1)
    varrow(ink, 18, 8, 24)
    out.append((3089, 1, 1, ink.to_cursor()))

    ink = Ink()  # arrow with a move cross
    arrow(ink, 0, 0)
    move_cross(ink, 20, 22, 7)
    out.append((3088, 0, 0, ink.to_cursor()))

    ink = Ink()  # arrow, plus and move cross
    arrow(ink, 0, 0)
    move_cross(ink, 22, 23, 7)
    plus(ink, 12, 25)
    out.append((3091, 0, 0, ink.to_cursor()))

    out.append((3096, 7, 7, no_drop()))

    ink = Ink()  # arrow dragging a dotted rectangle
    arrow(ink, 2, 1)
    dotted_rect(ink, 10, 18, 24, 28)
    out.append((3097, 2, 1, ink.to_cursor()))

    ink = Ink()  # the same with a plus: dragging a copy
    arrow(ink, 2, 1)
    dotted_rect(ink, 10, 18, 24, 28)
    plus(ink, 27, 24)
    out.append((3098, 2, 1, ink.to_cursor()))
    return out


# ------------------------------------------------------- icon and splash
PAD_COLOURS = [(230, 90, 40, 255), (250, 190, 40, 255), (60, 170, 220, 255), (120, 200, 90, 255)]


def icon(size):
    c = Canvas(size, size)
    c.rect(0, 0, size, size, (40, 44, 52, 255))
    c.frame(0, 0, size, size, (10, 10, 14, 255))
    cell = (size - 4) // 4
    for row in range(4):
        for col in range(4):
            lit = (row + col) % 3 == 0
            base = PAD_COLOURS[(row + col) % 4] if lit else (90, 96, 108, 255)
            x0, y0 = 2 + col * cell, 2 + row * cell
            c.rect(x0 + 1, y0 + 1, x0 + cell - 1, y0 + cell - 1, base)
    return c


def splash():
    w, h = 480, 270
    c = Canvas(w, h)
    c.gradient(0, 0, w, h, (28, 32, 44, 255), (8, 10, 16, 255))
    c.frame(0, 0, w, h, (120, 130, 150, 255))
    # A row of pads as the program's emblem.
    for k in range(8):
        colour = PAD_COLOURS[k % 4] if k % 3 != 1 else (70, 76, 90, 255)
        c.rect(40 + k * 52, 40, 40 + k * 52 + 44, 84, colour)
        c.frame(40 + k * 52, 40, 40 + k * 52 + 44, 84, (0, 0, 0, 255))
    title = "ZT-315MX"
    scale = 6
    c.text((w - text_width(title, scale)) // 2, 112, title, (240, 240, 245, 255), scale)
    sub = "RHYTHM EDITOR"
    c.text((w - text_width(sub, 3)) // 2, 172, sub, (200, 205, 215, 255), 3)
    note = "LOADING..."
    c.text((w - text_width(note, 2)) // 2, 232, note, (140, 150, 170, 255), 2)
    return c


# ------------------------------------------------------------------ menu
TITLE = "ZT-315MX Rhythm Editor"
MENU = [
    # language, popup, item, command
    ("en", "&File", "E&xit", 32833),
    ("en", "&Setup", "&Set Up Audio Device...", 32857),
    ("en", "&Help", TITLE + " &Manual", 32845),
    ("en", "&Help", "&About " + TITLE + "...", 32844),
    ("ja", "ファイル(&F)", "終了(&X)", 32833),
    ("ja", "設定(&S)", "オーディオデバイスの設定(&S)...", 32857),
    ("ja", "ヘルプ(&H)", TITLE + " マニュアル(&M)", 32845),
    ("ja", "ヘルプ(&H)", TITLE + " のバージョン情報(&A)...", 32844),
]


def menu_table():
    lines = ["# Menu 3072: language, popup, item, command id (tab-separated, UTF-8).",
             "# Popups appear in the order of their first item; items in table order."]
    lines += ["\t".join((lang, popup, item, str(cmd))) for lang, popup, item, cmd in MENU]
    return "\n".join(lines) + "\n"


# ------------------------------------------------------ dialog templates
WS_POPUP, WS_CHILD, WS_VISIBLE = 0x80000000, 0x40000000, 0x10000000
WS_CAPTION, WS_SYSMENU, WS_VSCROLL, WS_TABSTOP = 0x00C00000, 0x00080000, 0x00200000, 0x00010000
DS_SETFONT, DS_MODALFRAME = 0x40, 0x80
BS_DEFPUSHBUTTON = 0x1
CBS_DROPDOWNLIST = 0x3
BUTTON, STATIC, COMBOBOX = 0x80, 0x82, 0x85


def utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


def dialog_template(caption, face, items):
    """The plain binary dialog-template layout: little-endian words, UTF-16 texts,
    items on four-byte boundaries."""
    data = bytearray(struct.pack("<IIH4hHH", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                 0, len(items), 0, 0, 250, 82, 0, 0))
    data += utf16z(caption)
    data += struct.pack("<H", 9) + utf16z(face)
    for style, box, ident, cls, title in items:
        while len(data) % 4:
            data.append(0)
        data += struct.pack("<II4hHHH", style | WS_CHILD | WS_VISIBLE, 0, *box, ident, 0xFFFF, cls)
        data += utf16z(title) + struct.pack("<H", 0)
    return bytes(data)


def audio_device_dialog(lang):
    if lang == "en":
        texts = ("Set Up Audio Device", "&Driver Type:", "&Output Device:", "OK", "Cancel")
        face = "DejaVu Sans"
    else:
        texts = ("オーディオデバイスの設定", "ドライバの種類(&D):", "出力デバイス(&O):", "OK", "キャンセル")
        face = "IPAGothic"
    caption, driver, device, ok, cancel = texts
    combo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
    items = [
        # Labels are wide enough for the Japanese texts in IPAGothic.
        (0, (7, 9, 80, 8), 0xFFFF, STATIC, driver),
        (combo, (90, 7, 153, 120), 4104, COMBOBOX, ""),
        (0, (7, 29, 80, 8), 0xFFFF, STATIC, device),
        (combo, (90, 27, 153, 120), 4103, COMBOBOX, ""),
        (BS_DEFPUSHBUTTON | WS_TABSTOP, (138, 60, 50, 14), 1, BUTTON, ok),
        (WS_TABSTOP, (193, 60, 50, 14), 2, BUTTON, cancel),
    ]
    return dialog_template(caption, face, items)


# ------------------------------------------------------------------ main
def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_resources.py OUTPUT_FOLDER\n")
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    index = ["# The program's resources by id: kind, id, file, then the kind's fields."]
    for ident, hx, hy, canvas in cursors():
        name = "cursor-%d.png" % ident
        canvas.write_png(os.path.join(folder, name))
        index.append("cursor\t%d\t%s\t%d\t%d" % (ident, name, hx, hy))
    for size in (16, 32, 48):
        name = "icon-3072-%d.png" % size
        icon(size).write_png(os.path.join(folder, name))
        index.append("icon\t3072\t%s" % name)
    picture = splash()
    picture.write_png(os.path.join(folder, "splash-3074.png"))
    index.append("bitmap\t3074\tsplash-3074.png")
    # The splash shows while the program starts: its pixels are stored as shown,
    # so nothing is decoded before it appears.
    picture.write_rgb32(os.path.join(folder, "splash-3074.rgb32"))
    index.append("pixels\t3074\tsplash-3074.rgb32\t%d\t%d" % (picture.width, picture.height))
    with open(os.path.join(folder, "menu-3072.txt"), "w", encoding="utf-8") as out:
        out.write(menu_table())
    index.append("menu\t3072\tmenu-3072.txt")
    for lang in ("en", "ja"):
        name = "dialog-3099-%s.bin" % lang
        with open(os.path.join(folder, name), "wb") as out:
            out.write(audio_device_dialog(lang))
        index.append("dialog\t3099\t%s\t%s" % (name, lang))
    with open(os.path.join(folder, "resources.txt"), "w", encoding="utf-8") as out:
        out.write("\n".join(index) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
