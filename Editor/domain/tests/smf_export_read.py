"""Reads exported Standard MIDI Files with two outside readers, python3-mido and
midicsv, and prints what both found, one event a line:

    <absolute tick> <event> <values...>

for each file given, after a line "file <path>". Exits 1 when a reader fails or
the two readers disagree, saying so on standard error.
"""

import csv
import subprocess
import sys

import mido


def with_mido(path):
    midi = mido.MidiFile(path)  # raises on a malformed file
    lines = ["format %d tracks %d division %d" % (midi.type, len(midi.tracks), midi.ticks_per_beat)]
    for track in midi.tracks:
        tick = 0
        for message in track:
            tick += message.time
            kind = message.type
            if kind == "note_on":
                lines.append("%d note_on %d %d %d" % (tick, message.channel + 1, message.note, message.velocity))
            elif kind == "note_off":
                lines.append("%d note_off %d %d %d" % (tick, message.channel + 1, message.note, message.velocity))
            elif kind == "set_tempo":
                lines.append("%d tempo %d" % (tick, message.tempo))
            elif kind == "time_signature":
                power = message.denominator.bit_length() - 1
                lines.append("%d time_signature %d %d %d %d" % (tick, message.numerator, power,
                                                                message.clocks_per_click,
                                                                message.notated_32nd_notes_per_beat))
            elif kind == "track_name":
                lines.append("%d track_name %s" % (tick, message.name))
            elif kind == "marker":
                lines.append("%d marker %s" % (tick, message.text))
            elif kind == "end_of_track":
                lines.append("%d end" % tick)
            else:
                lines.append("%d other %s" % (tick, kind))
    return lines


def with_midicsv(path):
    run = subprocess.run(["midicsv", path], capture_output=True, text=True, encoding="latin-1")
    if run.returncode != 0 or run.stderr.strip():
        raise RuntimeError("midicsv: %s" % run.stderr.strip())
    lines = []
    for row in csv.reader(run.stdout.splitlines(), skipinitialspace=True):
        track, tick, kind = int(row[0]), int(row[1]), row[2]
        values = row[3:]
        if kind == "Header":
            lines.append("format %s tracks %s division %s" % tuple(values))
        elif kind == "Note_on_c":
            lines.append("%d note_on %d %s %s" % (tick, int(values[0]) + 1, values[1], values[2]))
        elif kind == "Note_off_c":
            lines.append("%d note_off %d %s %s" % (tick, int(values[0]) + 1, values[1], values[2]))
        elif kind == "Tempo":
            lines.append("%d tempo %s" % (tick, values[0]))
        elif kind == "Time_signature":
            lines.append("%d time_signature %s %s %s %s" % (tick, *values))
        elif kind == "Title_t":
            lines.append("%d track_name %s" % (tick, values[0]))
        elif kind == "Marker_t":
            lines.append("%d marker %s" % (tick, values[0]))
        elif kind == "End_track":
            lines.append("%d end" % tick)
        elif kind in ("Start_track", "End_of_file"):
            continue
        else:
            lines.append("%d other %s" % (tick, kind))
    return lines


def main():
    failed = False
    for path in sys.argv[1:]:
        try:
            by_mido = with_mido(path)
            by_midicsv = with_midicsv(path)
        except Exception as error:  # any reader's refusal fails the file
            print("%s: %s" % (path, error), file=sys.stderr)
            failed = True
            continue
        if by_mido != by_midicsv:
            for a, b in zip(by_mido, by_midicsv):
                if a != b:
                    print("%s: mido %r, midicsv %r" % (path, a, b), file=sys.stderr)
                    break
            else:
                print("%s: mido read %d events, midicsv %d" % (path, len(by_mido), len(by_midicsv)), file=sys.stderr)
            failed = True
            continue
        print("file %s" % path)
        for line in by_mido:
            print(line)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
