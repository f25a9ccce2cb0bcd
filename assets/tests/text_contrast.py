#!/usr/bin/env python3
"""Contrast of every text the script's text writers draw against what lies under it.

usage: text_contrast.py SCRIPT_FOLDER PATTERN_EDITOR_HEADER
       text_contrast.py --self-test

Each control that names a text writer is looked up in a table of what its text
is drawn on: an opaque writer's own background; a button's bitmap states; the
editors' margins, the pattern editor's current-row colour (from its header) and
the arrangement's step pictures; for everything else the window's background
bitmap under the control. The WCAG 2 ratio against every such pixel must reach
4.5:1. Every text writer of the script must be drawn somewhere the table knows.
Text the build draws into its own pictures (the splash) is held to the same
ratio as it is drawn (pngdraw's Canvas.text); the self-test checks that too.
Prints one row per writer and background; exits 1 on any failure.
"""
import os
import re
import struct
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngdraw import MINIMUM_TEXT_CONTRAST as MINIMUM, Canvas, contrast  # noqa: E402

BUTTON_TYPES = {"unlatchButton", "connectButton", "commandButton", "writeButton", "playButton", "rectButton",
                "circleButton", "noteDrumPad"}
WRITER_TAGS = ("textWriterRef", "headerWriterRef", "currentWriterRef", "selectWriterRef",
               "inactiveCurrentWriterRef", "inactiveSelectWriterRef")
# Bevels and frames of buttons and step pictures: no text is drawn on them.
EDGE = 2


def read_png(path):
    """RGBA rows of an 8-bit RGB or RGBA PNG, any filter."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    pos, idat, header = 8, b"", None
    while pos + 8 <= len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, kind = header[0], header[1], header[2], header[3]
    if depth != 8 or kind not in (2, 6):
        raise ValueError(path + ": only 8-bit RGB or RGBA")
    channels = 4 if kind == 6 else 3
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind_of_filter = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind_of_filter == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind_of_filter == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind_of_filter == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind_of_filter == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) + ((line[x * channels + 3],) if channels == 4
                                                                   else (255,)) for x in range(width)])
        previous = line
    return rows


def colour16(text):
    """A script colour "r,g,b" of 16-bit channels; drawing takes the high bytes."""
    return tuple(int(v) >> 8 for v in text.split(","))


def pair(text):
    a, b = text.split(",")
    return int(a), int(b)


class Script:
    def __init__(self, folder):
        self.folder = folder
        text = open(os.path.join(folder, "Script.xml"), "rb").read().decode("cp932")
        root = ET.fromstring(re.sub(r"^<\?xml[^>]*\?>", "", text.lstrip()))
        self.writers = {}
        for w in root.findall("textWriter"):
            self.writers[w.findtext("name")] = {
                "font": colour16(w.findtext("fontColor", "0,0,0")),
                "back": colour16(w.findtext("backgroundColor", "65535,65535,65535")),
                "opaque": w.findtext("backgroundMode", "opaque") == "opaque",
            }
        self.bitmaps = {b.findtext("name"): int(b.findtext("stateCount", "1")) for b in root.findall("bitmap")}
        self.types = {t.findtext("type"): t for t in root.findall("panelType")}
        self.controls = []  # (root panel name, full name, tags, absolute rect)
        self.root_bitmap = {}
        for panel in root.findall("panel"):
            self.expand(panel, None, (0, 0), {})
        self.pictures = {}

    def expand(self, element, root_name, origin, macros):
        macros = dict(macros)
        for child in element:
            if child.tag != "type":
                macros["$" + child.tag] = (child.text or "").strip()
        kind = self.types[element.findtext("type")]

        def sub(text):
            for key in sorted(macros, key=len, reverse=True):
                text = text.replace(key, macros[key])
            return text

        name = sub(kind.findtext("name", ""))
        x, y = pair(sub(kind.findtext("position", "0,0"))) if root_name else (0, 0)
        here = (origin[0] + x, origin[1] + y)
        root_name = root_name or name
        if root_name == name and kind.findtext("bitmapRef"):
            self.root_bitmap[root_name] = kind.findtext("bitmapRef")
        for child in kind:
            if child.tag == "panel":
                self.expand(child, root_name, here, macros)
            elif child.tag == "control":
                tags = {c.tag: sub((c.text or "").strip()) for c in child}
                cx, cy = pair(tags.get("position", "0,0"))
                w, h = pair(tags.get("size", "0,0"))
                self.controls.append((root_name, name + "." + tags.get("name", "?"), tags,
                                      (here[0] + cx, here[1] + cy, here[0] + cx + w, here[1] + cy + h)))

    def picture(self, name):
        if name not in self.pictures:
            self.pictures[name] = read_png(os.path.join(self.folder, name))
        return self.pictures[name]

    def state_pixels(self, name):
        """Every opaque pixel of each state inside its edge, per state."""
        rows = self.picture(name)
        count = self.bitmaps[name]
        height = len(rows) // count
        for state in range(count):
            block = rows[state * height:(state + 1) * height]
            yield state, {p[:3] for row in block[EDGE:height - EDGE] for p in row[EDGE:len(row) - EDGE] if p[3]}

    def pixels_under(self, bitmap, rect):
        rows = self.picture(bitmap)
        left, top, right, bottom = rect
        return {rows[y][x][:3] for y in range(max(0, top), min(len(rows), bottom))
                for x in range(max(0, left), min(len(rows[0]), right))}


def pattern_editor_colour(header, constant):
    text = open(header).read()
    match = re.search(constant + r"\{(0x[0-9A-Fa-f]+),\s*(0x[0-9A-Fa-f]+),\s*(0x[0-9A-Fa-f]+)\}", text)
    if not match:
        raise ValueError(header + ": no " + constant)
    return tuple(int(v, 16) >> 8 for v in match.groups())


def backgrounds(script, control, header):
    """(what, set of colours) that the control's texts are drawn on."""
    root, full, tags, rect = control
    kind = tags.get("type")
    margin = colour16(tags["embankmentBackColor"]) if "embankmentBackColor" in tags else (0, 0, 0)
    if kind in BUTTON_TYPES and "bitmapRef" in tags:
        for state, pixels in script.state_pixels(tags["bitmapRef"]):
            yield "%s state %d" % (tags["bitmapRef"], state), pixels
    elif kind == "patternMatrixEdit":
        yield "the margins", {margin}
        yield "the current row's name", {pattern_editor_colour(header, "kCurrentNameColor")}
    elif kind == "arrangeEdit":
        yield "the margins", {margin}
        for state, pixels in script.state_pixels(tags["itemPictureRef"]):
            yield "%s state %d" % (tags["itemPictureRef"], state), pixels
    elif root in script.root_bitmap:
        yield "%s under %s" % (script.root_bitmap[root], full), script.pixels_under(script.root_bitmap[root], rect)


def check(folder, header, out=sys.stdout):
    script = Script(folder)
    failures, seen, worst = [], set(), {}
    for control in script.controls:
        tags = control[2]
        for tag in WRITER_TAGS:
            name = tags.get(tag)
            if not name:
                continue
            writer = script.writers[name]
            seen.add(name)
            if writer["opaque"]:
                cases = [("its own background", {writer["back"]})]
            else:
                cases = list(backgrounds(script, control, header))
            if not cases:
                failures.append("%s: no known background for %s" % (control[1], name))
            for what, pixels in cases:
                if not pixels:
                    failures.append("%s: %s covers no pixel" % (control[1], what))
                    continue
                ratio, colour = min((contrast(writer["font"], p), p) for p in pixels)
                key = (name, what if writer["opaque"] or "under" not in what else what.split(" under ")[0])
                if key not in worst or ratio < worst[key][0]:
                    worst[key] = (ratio, colour, control[1])
                if ratio < MINIMUM:
                    failures.append("%s: %s %s on %s %s: %.2f:1" % (control[1], name, writer["font"], what,
                                                                     colour, ratio))
    for name in script.writers:
        if name not in seen:
            failures.append("text writer %s is drawn on nothing this check knows" % name)
    for (name, what), (ratio, colour, where) in sorted(worst.items()):
        out.write("%-20s %-34s %6.2f:1  (%s, %s)\n" % (name, what, ratio, colour, where))
    for failure in failures:
        out.write("FAIL " + failure + "\n")
    return failures


def self_test():
    assert abs(contrast((0, 0, 0), (255, 255, 255)) - 21) < 1e-9
    assert abs(contrast((119, 119, 119), (255, 255, 255)) - 4.48) < 0.01
    assert contrast((10, 20, 30), (10, 20, 30)) == 1
    # A fixture: a light label on a background light on its right half, a dark
    # writer no control uses.
    # Text the build draws into a picture is held to the same ratio.
    canvas = Canvas(40, 10, (40, 40, 40, 255))
    canvas.text(1, 1, "OK", (240, 240, 240, 255))
    try:
        canvas.text(20, 1, "NO", (60, 60, 60, 255))
        raise AssertionError("dark text on a dark picture was drawn")
    except ValueError:
        pass
    with tempfile.TemporaryDirectory() as folder:
        back = Canvas(40, 20, (20, 20, 20, 255))
        back.rect(20, 0, 40, 20, (200, 200, 200, 255))
        back.write_png(os.path.join(folder, "back.png"))
        script = """<?xml version="1.0" encoding="Shift_JIS"?><script>
<bitmap><name>back.png</name><stateCount>1</stateCount></bitmap>
<textWriter><name>light</name><fontColor>60000,60000,60000</fontColor><backgroundMode>transparent</backgroundMode></textWriter>
<textWriter><name>unused</name><fontColor>0,0,0</fontColor><backgroundMode>transparent</backgroundMode></textWriter>
<panelType><type>w</type><name>main</name><size>40,20</size><bitmapRef>back.png</bitmapRef>
<control><type>silkText</type><name>dark</name><position>0,0</position><size>20,20</size><textWriterRef>light</textWriterRef></control>
<control><type>silkText</type><name>both</name><position>10,0</position><size>20,20</size><textWriterRef>light</textWriterRef></control>
</panelType><panel><type>w</type></panel></script>"""
        open(os.path.join(folder, "Script.xml"), "wb").write(script.encode("cp932"))
        header = os.path.join(folder, "h.h")
        open(header, "w").write("")
        sink = open(os.devnull, "w")
        failures = check(folder, header, sink)
    assert any(f.startswith("main.both: light") for f in failures), failures
    assert not any(f.startswith("main.dark") for f in failures), failures
    assert any("unused" in f for f in failures), failures
    assert len(failures) == 2, failures
    print("self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    return 1 if check(argv[1], argv[2]) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
