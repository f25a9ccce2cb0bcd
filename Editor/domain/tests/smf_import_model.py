"""Standard MIDI File fixtures written with mido, and what a pattern import and
a track merge must make of them, computed from mido's reading of the files.

  fixtures DIR            writes the fixture files, prints their names
  pattern FILE            the pattern an import gives: "code length" and one
                          "tick length note velocity" line per note, or "refused"
  merged SOURCE DIVISION CHANNEL SYSEX TEMPO
                          the events a merge of SOURCE keeps: one
                          "delta hex-bytes" line per event
  events FILE             the events of a one-track file, as "merged" prints them
"""

import math
import sys

import mido

NOTE_MAP = {31: 31, 35: 36, 36: 36, 37: 31, 38: 38, 40: 38, 41: 41, 42: 42,
            45: 45, 46: 46, 48: 48, 49: 49, 50: 50, 51: 51, 56: 56}
LONGEST = 65534
TICK_LIMIT = 999 * 3072
MAX_NOTES = 4999


def reduce_numerator(n):
    if n <= 0:
        return 1
    for f in (2, 3, 5, 7):
        while n > 8 and n % f == 0:
            n //= f
    return 1 if n > 8 else n


def pattern(path):
    with open(path, 'rb') as source:
        if len(source.read()) > 2 * 1024 * 1024:
            return ['refused']
    f = mido.MidiFile(path)
    if f.type == 2 or f.ticks_per_beat <= 0:
        return ['refused']
    div = f.ticks_per_beat
    notes, open_notes, end, signature = [], {}, 0, None
    for track in f.tracks:
        t = 0
        ended = False
        for m in track:
            t += m.time
            tick = t * 96 // div
            if m.type == 'end_of_track':
                end = max(end, tick)
                ended = True
                break
            elif m.type == 'time_signature' and (signature is None or signature[0] == 0):
                signature = (m.numerator, int(math.log2(m.denominator)))
            elif m.type in ('note_on', 'note_off') and m.channel == 9 and m.note in NOTE_MAP:
                n = NOTE_MAP[m.note]
                if n in open_notes:
                    note = notes[open_notes.pop(n)]
                    note[1] = min(max(tick - note[0], 0), LONGEST)
                if m.type == 'note_on' and m.velocity > 0 and tick < TICK_LIMIT:
                    open_notes[n] = len(notes)
                    notes.append([tick, LONGEST, n, m.velocity])
        if not ended:
            # A track without end-of-track ends at its last event.
            end = max(end, t * 96 // div)
    numerator, power = (4, 2) if signature is None else (
        reduce_numerator(signature[0]), min(max(signature[1], 0), 3))
    measure = numerator * 384 // 2 ** power
    end = min(max(-(-end // measure) * measure, measure), 999 * measure)
    notes = [n for n in notes if n[0] < end]
    notes.sort(key=lambda n: (n[0], n[2], -n[3]))
    kept = []
    for n in notes:
        if not kept or (kept[-1][0], kept[-1][2]) != (n[0], n[2]):
            kept.append(n)
    if len(kept) > MAX_NOTES:
        return ['refused']
    return ['%d %d' % (numerator + 8 * power - 1, end // measure)] + [
        '%d %d %d %d' % tuple(n) for n in kept]


def hexed(message):
    return ' '.join('%02X' % b for b in message.bytes())


def merged(path, division, channel, sysex, tempo):
    f = mido.MidiFile(path)
    events = []
    for track in f.tracks[:32]:
        t = 0
        for m in track:
            t += m.time
            if m.type == 'end_of_track':
                break
            if m.is_meta:
                keep = tempo and m.type == 'set_tempo'
            elif m.type == 'sysex':
                keep = sysex
            else:
                keep = hasattr(m, 'channel') and (channel < 0 or m.channel == channel)
            if keep:
                events.append((t, m))
    events.sort(key=lambda e: e[0])  # stable: tracks in order on a tie
    lines, last = [], 0
    for t, m in events:
        scaled = division * t // f.ticks_per_beat
        lines.append('%d %s' % (scaled - last, hexed(m)))
        last = scaled
    return lines


def events(path):
    f = mido.MidiFile(path)
    assert f.type == 0 and len(f.tracks) == 1
    track = f.tracks[0]
    assert track[-1].type == 'end_of_track' and track[-1].time == 0
    return ['%d %s' % (m.time, hexed(m)) for m in track[:-1]]


def note(kind, n, velocity, time, channel=9):
    return mido.Message(kind, channel=channel, note=n, velocity=velocity, time=time)


def signature(numerator, denominator, time=0):
    return mido.MetaMessage('time_signature', numerator=numerator, denominator=denominator, time=time)


def save(directory, name, tracks, division=96, kind=None):
    f = mido.MidiFile(type=kind if kind is not None else (0 if len(tracks) == 1 else 1),
                      ticks_per_beat=division)
    for events in tracks:
        f.tracks.append(mido.MidiTrack(events))
    f.save('%s/%s' % (directory, name))
    return name


def beat(division, bars=2, drums=(36, 42, 38, 42), channel=9):
    """Quarter notes on the drum sounds, each closed half a beat later."""
    events = []
    for i in range(bars * 4):
        events.append(note('note_on', drums[i % len(drums)], 60 + i, 0 if i == 0 else division // 2, channel))
        events.append(note('note_off', drums[i % len(drums)], 0, division // 2, channel))
    return events


def fixtures(directory):
    names = []
    # Format 0 at 96: two notes folding into one sound at one tick (35 and 36,
    # the louder kept), an unmapped note, velocity-0 note-ons closing notes,
    # another channel on the same drum numbers.
    names.append(save(directory, 'format0-div96.mid', [[
        note('note_on', 35, 90, 0), note('note_on', 36, 110, 0), note('note_on', 60, 100, 0),
        note('note_on', 42, 80, 0, channel=0),
        note('note_on', 35, 0, 48), note('note_on', 36, 0, 0), note('note_on', 38, 127, 48),
        note('note_on', 38, 0, 24), note('note_on', 46, 70, 72),
        mido.MetaMessage('end_of_track', time=384)]]))
    # Format 1 at 480: drums in the second track, the first the longest.
    names.append(save(directory, 'format1-div480.mid', [
        [mido.MetaMessage('set_tempo', tempo=400000), signature(3, 4),
         note('note_on', 60, 100, 0, channel=1), note('note_off', 60, 0, 480 * 9, channel=1)],
        beat(480, 2)], division=480))
    # Division 1: a tick of the file is a beat.
    names.append(save(directory, 'div1.mid', [[
        note('note_on', 36, 100, 0), note('note_on', 36, 0, 1), note('note_on', 42, 90, 1),
        note('note_off', 42, 0, 2), mido.MetaMessage('end_of_track', time=3)]], division=1))
    # Two time signatures: the first counts, unless its numerator is 0.
    names.append(save(directory, 'two-signatures.mid', [[signature(3, 4), signature(4, 4, 96)] + beat(96)]))
    names.append(save(directory, 'signature-0-8-then-3-4.mid',
                      [[signature(0, 8), signature(3, 4, 24), signature(5, 8, 24)] + beat(96, 3)]))
    names.append(save(directory, 'signature-0-8-then-0-2.mid', [[signature(0, 8), signature(0, 2, 24)] + beat(96)]))
    for numerator, denominator in ((12, 8), (6, 8), (9, 8), (16, 4), (11, 4), (0, 4), (7, 16), (5, 1)):
        names.append(save(directory, 'signature-%d-%d.mid' % (numerator, denominator),
                          [[signature(numerator, denominator)] + beat(96, 5)]))
    # A track ending at pattern tick 100, notes after it dropped.
    names.append(save(directory, 'end-at-100.mid', [[
        note('note_on', 36, 100, 0), note('note_on', 38, 100, 99), note('note_on', 42, 100, 1),
        mido.MetaMessage('end_of_track', time=0)]]))
    # Notes past 999 measures, a track running far beyond them.
    names.append(save(directory, 'past-999.mid', [[
        note('note_on', 36, 100, 0), note('note_on', 38, 100, 998 * 384),
        note('note_on', 42, 100, 384), note('note_on', 46, 100, 384 * 5),
        mido.MetaMessage('end_of_track', time=384 * 2000)]]))
    # Times past 32 bits: the largest deltas, summed.
    names.append(save(directory, 'huge-deltas.mid', [[note('note_on', 36, 100, 0)] +
                      [mido.MetaMessage('marker', text='x', time=0x0FFFFFFF) for _ in range(17)] +
                      [note('note_on', 38, 100, 0x0FFFFFFF)]]))
    # Notes held past what a length can say, and one never closed.
    names.append(save(directory, 'long-notes.mid', [[
        note('note_on', 36, 100, 0), note('note_on', 38, 100, 0), note('note_off', 36, 0, 70000),
        note('note_on', 42, 100, 10), note('note_off', 42, 0, 65533),
        mido.MetaMessage('end_of_track', time=10)]]))
    # 4,999 notes and 5,000.
    for count in (4999, 5000):
        names.append(save(directory, 'notes-%d.mid' % count, [
            [note('note_on', 36 if i % 2 == 0 else 42, 100, 0 if i == 0 else 24) for i in range(count)]]))
    # Nothing on channel 10.
    names.append(save(directory, 'no-drums.mid', [beat(96, 2, channel=0)]))
    # A timing clock byte between two notes; the same notes without it.
    # mido writes no real-time byte: a marker stands in for it and is swapped.
    name = save(directory, 'clock.mid', [[
        note('note_on', 36, 100, 10), mido.MetaMessage('marker', text='CLOCK', time=5),
        note('note_on', 38, 100, 15)]])
    with open('%s/%s' % (directory, name), 'rb') as written:
        data = bytearray(written.read())
    marker = b'\xff\x06\x05CLOCK'
    at = data.index(marker)
    data[at:at + len(marker)] = b'\xf8'
    data[18:22] = (int.from_bytes(data[18:22], 'big') - len(marker) + 1).to_bytes(4, 'big')
    with open('%s/%s' % (directory, name), 'wb') as written:
        written.write(data)
    names.append(name)
    names.append(save(directory, 'no-clock.mid', [[
        note('note_on', 36, 100, 10), note('note_on', 38, 100, 20)]]))
    # For merging: 33 tracks of notes on every channel, tempos, sysex and
    # other meta events at clashing times.
    tracks = []
    for t in range(33):
        events = [mido.MetaMessage('track_name', name='T%d' % t)]
        if t % 4 == 0:
            events.append(mido.MetaMessage('set_tempo', tempo=400000 + t, time=t))
        if t % 5 == 1:
            events.append(mido.Message('sysex', data=[0x43, 0x10, t], time=7))
        for i in range(12):
            channel = (t + i) % 16
            events.append(note('note_on', 36 + i, 1 + t, 10 * (i % 3) + t % 2, channel))
            events.append(mido.Message('control_change', channel=channel, control=7, value=t, time=3))
            events.append(note('note_off', 36 + i, 0, 5, channel))
        tracks.append(events)
    names.append(save(directory, 'tracks-33.mid', tracks, division=480))
    # Exactly 2 MiB, and one byte more: drums after text events of 50,000
    # bytes (mido reads no event of more than 1,000,000).
    for size in (2 * 1024 * 1024, 2 * 1024 * 1024 + 1):
        name = 'size-%d.mid' % size
        last = 1000
        for _ in range(4):
            events = [mido.MetaMessage('text', text='a' * 50000) for _ in range(41)]
            events += [mido.MetaMessage('text', text='a' * last)] + beat(96)
            save(directory, name, [events])
            with open('%s/%s' % (directory, name), 'rb') as written:
                have = len(written.read())
            if have == size:
                break
            last += size - have
        names.append(name)
    return names


def main():
    command = sys.argv[1]
    if command == 'fixtures':
        lines = fixtures(sys.argv[2])
    elif command == 'pattern':
        lines = pattern(sys.argv[2])
    elif command == 'merged':
        lines = merged(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5] == '1', sys.argv[6] == '1')
    elif command == 'events':
        lines = events(sys.argv[2])
    else:
        raise SystemExit('unknown command')
    print('\n'.join(lines))


if __name__ == '__main__':
    main()
