#!/usr/bin/env python3
"""Draws the script's bitmaps (PNG, states stacked top to bottom) into a folder.

usage: make_bitmaps.py OUTPUT_FOLDER

Every file named here is referred to by a "bitmap" element of Script.xml with the
same state count; the script check compares the two.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngdraw import Canvas  # noqa: E402

CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)


def shade(colour, factor):
    return tuple(max(0, min(255, round(c * factor))) for c in colour[:3]) + (colour[3],)


def stack(states):
    """One picture holding the states one below the other."""
    w, h = states[0].width, states[0].height
    out = Canvas(w, h * len(states))
    for k, s in enumerate(states):
        out.paste(s, 0, k * h)
    return out


def bevel_box(w, h, face, pressed=False):
    c = Canvas(w, h)
    light, dark = shade(face, 1.45), shade(face, 0.55)
    if pressed:
        light, dark = dark, light
    c.gradient(1, 1, w - 1, h - 1, shade(face, 1.15), shade(face, 0.9))
    c.rect(1, 1, w - 1, 2, light)
    c.rect(1, 1, 2, h - 1, light)
    c.rect(1, h - 2, w - 1, h - 1, dark)
    c.rect(w - 2, 1, w - 1, h - 1, dark)
    c.frame(0, 0, w, h, (16, 18, 22, 255))
    # Rounded look: the outer corner pixels stay clear.
    for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
        c.set(x, y, CLEAR)
    return c


def button():
    # Dark enough for the light label in every state (4.5:1 or more); pressed is
    # darker still with the bevel turned in, disabled flat grey.
    face = (76, 84, 100, 255)
    return stack([bevel_box(160, 28, face), bevel_box(160, 28, shade(face, 0.8), pressed=True),
                  bevel_box(160, 28, (54, 55, 58, 255))])


def play_stop():
    states = []
    for stop in (False, True):
        for pressed in (False, True):
            face = (60, 120, 70, 255) if not stop else (130, 60, 60, 255)
            c = bevel_box(40, 24, shade(face, 1.3) if pressed else face, pressed)
            ink = (240, 240, 240, 255)
            if stop:
                c.rect(14, 6, 26, 18, ink)
            else:
                c.polygon([(15, 5), (15, 19), (27, 12)], ink)
            states.append(c)
    return stack(states)


def pop_button():
    states = []
    for pressed in (False, True):
        c = bevel_box(14, 20, (90, 96, 110, 255), pressed)
        c.polygon([(3, 8), (11, 8), (7, 13)], (235, 235, 235, 255))
        states.append(c)
    return stack(states)


def zoom_button(plus):
    states = []
    for pressed in (False, True):
        c = bevel_box(18, 18, (90, 96, 110, 255), pressed)
        c.rect(4, 8, 14, 10, (235, 235, 235, 255))
        if plus:
            c.rect(8, 4, 10, 14, (235, 235, 235, 255))
        states.append(c)
    return stack(states)


def note_items():
    """Five velocity levels from soft to loud, then the mark of a cell with several notes."""
    states = []
    for level in range(5):
        c = Canvas(16, 16)
        t = level / 4
        colour = (round(90 + 160 * t), round(140 - 60 * t), round(230 - 190 * t), 255)
        c.rect(1, 1, 15, 15, colour)
        c.frame(0, 0, 16, 16, shade(colour, 0.5))
        c.rect(2, 2, 14, 4, shade(colour, 1.3))
        states.append(c)
    c = Canvas(16, 16)
    c.rect(4, 0, 16, 12, (250, 250, 250, 255))
    c.frame(4, 0, 16, 12, BLACK)
    c.rect(0, 4, 12, 16, (255, 210, 60, 255))
    c.frame(0, 4, 12, 16, BLACK)
    states.append(c)
    return stack(states)


def mask_current():
    c = Canvas(20, 216, (255, 230, 80, 70))
    c.rect(0, 0, 2, 216, (255, 230, 80, 200))
    return c


def arrange_items():
    """Normal, selected, current. The step's texts are light, so every face is dark;
    the selected and the current step stand out by a bright frame of their own hue."""
    states = []
    for face, edge in (((46, 78, 130, 255), None), ((150, 44, 38, 255), (255, 120, 96, 255)),
                       ((14, 86, 100, 255), (96, 230, 250, 255))):
        c = Canvas(240, 85)
        c.gradient(1, 1, 239, 84, shade(face, 1.2), shade(face, 0.8))
        c.frame(0, 0, 240, 85, edge or shade(face, 0.4), 2)
        c.rect(2, 2, 238, 18, shade(face, 0.65))
        states.append(c)
    return stack(states)


def drag_symbol():
    states = []
    for face in ((90, 170, 230, 255), (150, 210, 250, 255), (110, 110, 118, 255)):
        c = Canvas(32, 32)
        c.rect(2, 2, 30, 30, face)
        c.frame(2, 2, 30, 30, BLACK)
        for row in range(3):
            for col in range(4):
                if (row + col) % 2 == 0:
                    c.rect(5 + col * 6, 6 + row * 7, 9 + col * 6, 10 + row * 7, shade(face, 0.45))
        states.append(c)
    return stack(states)


def drum_pads():
    """With a sound (normal, pressed), without one (normal, pressed); then the same
    four for the pad of the current note, ringed in bright yellow; then a disabled
    pad, plain and ringed: sunk into the panel, flat, without the shine."""
    def pad(face, current, shine=True):
        c = Canvas(40, 40)
        c.disc(19.5, 19.5, 19.5, (255, 236, 110, 255) if current else (20, 20, 24, 255))
        c.disc(19.5, 19.5, 16.5 if current else 17.5, (20, 20, 24, 255))
        c.disc(19.5, 19.5, 15.5 if current else 17.5, face)
        if shine:
            c.disc(15.5, 14.5, 6, shade(face, 1.25))
        return c

    states = []
    for current in (False, True):
        for face in ((220, 120, 40, 255), (255, 190, 80, 255), (90, 94, 104, 255), (130, 134, 144, 255)):
            states.append(pad(face, current))
    for current in (False, True):
        states.append(pad((56, 58, 66, 255), current, shine=False))
    return stack(states)


def knob(count=31):
    states = []
    for k in range(count):
        c = Canvas(32, 32)
        c.disc(15.5, 15.5, 15.5, (20, 20, 24, 255))
        c.disc(15.5, 15.5, 13.5, (120, 126, 140, 255))
        angle = math.radians(30 + 300 * k / (count - 1))
        dx, dy = -math.sin(angle), math.cos(angle)
        for r in range(4, 13):
            x, y = 15.5 + dx * r, 15.5 + dy * r
            c.rect(int(x), int(y), int(x) + 2, int(y) + 2, (250, 250, 250, 255))
        states.append(c)
    return stack(states)


# The lamp of a lit switch; the pads mark a choke pad in the same colour.
CHOKE_LAMP = (90, 210, 255, 255)


def switch():
    """A latching switch with a lamp: off and off pressed, on (lamp lit) and on pressed."""
    states = []
    for on in (False, True):
        for pressed in (False, True):
            c = bevel_box(36, 20, (76, 84, 100, 255) if not pressed else (60, 66, 80, 255), pressed)
            c.rect(10, 7, 26, 13, (14, 15, 19, 255))
            c.rect(11, 8, 25, 12, CHOKE_LAMP if on else (46, 50, 60, 255))
            states.append(c)
    return stack(states)


def slider_knob():
    return bevel_box(10, 18, (200, 204, 214, 255))


def scroll_track(c, left, top, width, height):
    # The scroll bars draw only their knob: a sunken track under each shows
    # where the knob can go, which matters once a long pattern shrinks it to a
    # few pixels.
    c.rect(left, top, left + width, top + height, (18, 20, 25, 255))
    c.frame(left, top, left + width, top + height, (60, 64, 76, 255))


def main_back():
    w, h = 1000, 680
    c = Canvas(w, h)
    c.gradient(0, 0, w, h, (44, 48, 58, 255), (26, 28, 34, 255))
    for top, bottom in ((4, 56), (60, 376), (380, 556), (560, 676)):
        c.rect(4, top, w - 4, bottom, (34, 37, 45, 255))
        c.frame(4, top, w - 4, bottom, (84, 90, 104, 255))
    # Grooves under the volume slider and the zoom bar: without them the knob
    # floats alone on the panel and does not read as a slider.
    for left, top, width, height in ((490, 26, 150, 18), (422, 403, 140, 18)):
        middle = top + height // 2
        c.rect(left, middle - 2, left + width, middle + 2, (14, 15, 19, 255))
        c.rect(left, middle + 2, left + width, middle + 3, (84, 90, 104, 255))
    # The pattern grid's and the arrangement's scroll bars.
    scroll_track(c, 110, 354, 880, 14)
    scroll_track(c, 70, 540, 860, 12)
    return c


def modal_back():
    w, h = 420, 300
    c = Canvas(w, h)
    c.gradient(0, 0, w, h, (48, 52, 62, 255), (30, 32, 38, 255))
    c.frame(0, 0, w, h, (84, 90, 104, 255))
    # The choosers' list scroll bar, at the same place in each.
    scroll_track(c, 396, 30, 14, 222)
    return c


# File name -> (drawing, state count). Script.xml names the same files.
BITMAPS = {
    "mainBack.png": (main_back, 1),
    "modalBack.png": (modal_back, 1),
    "button.png": (button, 3),
    "playStop.png": (play_stop, 4),
    "popButton.png": (pop_button, 2),
    "zoomOut.png": (lambda: zoom_button(False), 2),
    "zoomIn.png": (lambda: zoom_button(True), 2),
    "noteItem.png": (note_items, 6),
    "maskCurrent.png": (mask_current, 1),
    "arrangeItem.png": (arrange_items, 3),
    "dragSymbol.png": (drag_symbol, 3),
    "drumPad.png": (drum_pads, 10),
    "knob.png": (knob, 31),
    "sliderKnob.png": (slider_knob, 1),
    "switch.png": (switch, 4),
}


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_bitmaps.py OUTPUT_FOLDER\n")
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for name, (draw, states) in BITMAPS.items():
        picture = draw()
        assert picture.height % states == 0, name
        picture.write_png(os.path.join(argv[1], name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
