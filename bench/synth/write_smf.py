"""Writes a note list as a Standard MIDI File on the drum channel.

    write_smf.py NOTES OUT.mid

NOTES holds one note a line: "tick key velocity"; 96 ticks per quarter note
at 120 beats per minute, each note a sixteenth long.
"""

import sys

import mido


def main(notes_path, out_path):
    events = []
    with open(notes_path) as notes:
        for line in notes:
            tick, key, velocity = (int(v) for v in line.split())
            events.append((tick, 1, key, velocity))
            events.append((tick + 24, 0, key, 0))
    events.sort()
    track = mido.MidiTrack()
    track.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
    now = 0
    for tick, on, key, velocity in events:
        kind = 'note_on' if on else 'note_off'
        track.append(mido.Message(kind, channel=9, note=key, velocity=velocity, time=tick - now))
        now = tick
    song = mido.MidiFile(ticks_per_beat=96)
    song.tracks.append(track)
    song.save(out_path)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
