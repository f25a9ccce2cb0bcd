#!/usr/bin/python3
"""Prints every field of a device folder's files, read with struct alone.

usage: check_medium.py <device folder>   (the folder holding DISKINF2.ZT0)

Tests compare these lines with what the editor's readers make of the same
files, so the layout is checked by a reader that shares no code with them.
"""
import os
import struct
import sys

MAGIC = b"KELP ZT0 Format "


def header(data):
    if data[:16] != MAGIC:
        raise ValueError("magic")
    return data[48:]


def name(field):
    return field[:8].decode("latin-1")


def patterns(data):
    body = header(data)
    size, count, note_size, capacity = struct.unpack_from("<4I", body, 0)
    assert size == 28 and note_size == 8
    records = [struct.unpack_from("<12sBxH4xI4x", body, 16 + 28 * i) for i in range(count)]
    notes_at = 16 + 28 * count
    notes = [struct.unpack_from("<IHBB", body, notes_at + 8 * i) for i in range(capacity)]
    offsets = [r[3] for r in records if r[3] != 0]
    signed = [o - (1 << 32) if o >= 1 << 31 else o for o in offsets]
    base = min(signed) if signed else 0
    for i, (text, code, length, offset) in enumerate(records):
        out = []
        if offset:
            o = offset - (1 << 32) if offset >= 1 << 31 else offset
            index = (o - base) // 8
            while index < capacity:
                tick, ln, note, vel = notes[index]
                if tick == 0xFFFFFFFF or ln == 0xFFFF or note == 0xFF or vel == 0xFF:
                    break
                out.append("%d:%d:%d:%d" % notes[index])
                index += 1
        yield "pattern %d name=%s ts=%d len=%d notes=%s" % (i, name(text), code, length, ",".join(out))


def arranges(data):
    body = header(data)
    size, count, step_size, steps = struct.unpack_from("<4I", body, 0)
    assert size == 16 and step_size == 12
    records = [struct.unpack_from("<12sBB2x", body, 16 + 16 * i) for i in range(count)]
    area = 16 + 16 * count
    for i, (text, group, number) in enumerate(records):
        out = []
        for s in range(min(steps, 50)):
            start, tempo, bank, pattern = struct.unpack_from("<HHxBH4x", body, area + 12 * (i * steps + s))
            if 0xFFFF in (start, tempo, pattern):
                break
            out.append("%d:%d:%d:%d" % (start, tempo, bank, pattern))
        yield "arrange %d name=%s kit=%d:%d steps=%s" % (i, name(text), group, number, ",".join(out))


def kits(data):
    body = header(data)
    count, low, high = struct.unpack_from("<BxBB", body, 0)
    records = [struct.unpack_from("<12s4x", body, 4 + 16 * i)[0] for i in range(count)]
    area = 4 + 16 * count
    per_kit = high - low + 1
    for k, text in enumerate(records):
        out = []
        for n in range(low, high + 1):
            if 24 <= n <= 88:
                group, tone, att, pan, choke = struct.unpack_from("<5B3x", body, area + 8 * (k * per_kit + n - low))
                out.append("%d:%d:%d:%d:%d" % (group, tone, att, pan, 1 if choke == 0 else 0))
        yield "kit %d name=%s notes=%s" % (k, name(text), ",".join(out))


def tone(slot, data):
    body = header(data)
    t0, _, t1, l0, l1, _, code, zero, start, loop, end = struct.unpack_from("<3I3B6xBBxiii", body, 0)
    assert zero == 0
    count = end - start + 1
    samples = struct.unpack_from("<%dh" % count, body, 36)
    return "tone %d code=%d start=%d loop=%d end=%d env=%d:%d:%d:%d samples=%d sum=%d" % (
        slot, code, start, loop, end, t0, t1, l0, l1, count, sum(samples))


def main(device):
    with open(os.path.join(device, "DISKINF2.ZT0"), "rb") as f:
        print("disk current=%s" % header(f.read())[:4].decode("latin-1"))
    for folder in sorted(os.listdir(device)):
        path = os.path.join(device, folder)
        if not os.path.isdir(path):
            continue
        with open(os.path.join(path, "SONGINF2.ZT0"), "rb") as f:
            info = header(f.read())
        print("song %s name=%s protect=%d" % (folder, name(info[:32]), 1 if info[32] else 0))
        for file_name, reader in (("PATTERN.ZT0", patterns), ("ARRANGE2.ZT0", arranges), ("DRUMKIT.ZT0", kits)):
            with open(os.path.join(path, file_name), "rb") as f:
                for line in reader(f.read()):
                    print(line)
        for slot in range(200):
            tone_path = os.path.join(path, "SOUND%03d.ZT0" % slot)
            if os.path.exists(tone_path):
                with open(tone_path, "rb") as f:
                    print(tone(slot, f.read()))


if __name__ == "__main__":
    main(sys.argv[1])
