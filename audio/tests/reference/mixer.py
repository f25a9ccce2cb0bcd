"""Reference mixer for the drum synthesizer, written from its description.

Reads a score (sounds, note events, master levels, the voice limit) and the
16-bit stereo output the program rendered from it, mixes the score again in
plain Python and compares. Exit status 0 when every value is within one
step, 1 otherwise (the first difference is printed).

    mixer.py SCORE OUTPUT
"""

import struct
import sys

BLOCK = 16
CHANNELS = 2

RIGHT = [0, 2, 4, 8, 10, 14, 16, 18, 22, 24, 28, 30, 32, 36, 38, 42, 44, 46, 50, 52, 56, 58, 62, 64,
         66, 70, 72, 76, 78, 80, 84, 86, 90, 92, 94, 98, 100, 104, 106, 110, 112, 114, 118, 120, 124,
         126, 128, 132, 134, 138, 140, 142, 146, 148, 152, 154, 158, 160, 162, 166, 168, 172, 174, 178,
         178, 182, 186, 188, 190, 194, 196, 200, 202, 206, 208, 210, 214, 216, 220, 222, 224, 228, 230,
         234, 236, 238, 242, 244, 248, 250, 252, 254] + [255] * 36
INT32_MAX = 2147483647


def pan_gains(pan):
    pan &= 127
    return [RIGHT[127 - pan] / 255.0, RIGHT[pan] / 255.0]


def frame_of(mode, position, loop_start, loop_end):
    """The wave frame a play position maps to, entering the loop from before it."""
    length = loop_end - loop_start
    if mode in (0, 8) or length <= 0 or position <= loop_end:
        return position
    if mode in (1, 9):
        return loop_start + 1 + (position - loop_start - 1) % length
    # Alternating: up to the loop end, back down to the loop start, up again.
    offset = position - loop_start
    turns, rest = divmod(offset, length)
    return loop_start + rest if turns % 2 == 0 else loop_end - rest


class Envelope:
    def __init__(self, ev):
        t1, l1, t2, l2, t3, l3, t4, r = ev['env']
        if r < 0:
            r = l3
        self.points = []
        if t1 == 0 and l1 == 1.0 and l2 == 1.0 and l3 == 1.0 and r == 1.0 and t4 == 0:
            return

        def span(t):
            return 1 if t == 0 else t

        x1 = span(t1)
        x2 = x1 + span(t2)
        x3 = x2 + span(t3)
        x4 = x3 + 1 if (l3 == 0 and r == 0) else INT32_MAX - t4
        if x4 == INT32_MAX:
            x4 -= 1
        points = [(0, 1.0 if t1 == 0 else 0.0), (x1, l1), (x2, l2), (x3, l3), (x4, r), (x4 + span(t4), 0.0)]
        xs = [p[0] for p in points]
        if len(set(xs)) == 6:
            self.points = sorted(points)

    def end(self):
        return int(self.points[-1][0]) if self.points else INT32_MAX

    def value(self, x):
        if not self.points:
            return 1.0
        p = self.points
        if x < p[0][0]:
            return p[0][1]
        if x >= p[-1][0]:
            return p[-1][1]
        for (ax, ay), (bx, by) in zip(p, p[1:]):
            if ax <= x < bx:
                return ay + (by - ay) * (x - ax) / (bx - ax)
        raise AssertionError("unreachable")


class Voice:
    def __init__(self, ev, sound):
        self.name = ev['name']
        self.data, self.k = sound
        self.gain = ev['gain']
        self.level = ev['level']
        self.mode = ev['loop']
        self.looping = self.mode not in (0, 8)
        frames = len(self.data) // self.k
        loop_end = frames - 1 if ev['loop_end'] == -1 else ev['loop_end']
        if self.looping:
            self.start, self.ls, self.le = ev['start'], ev['loop_start'], loop_end
        else:
            self.start, self.ls, self.le = 0, 0, 0
        self.env = Envelope(ev)
        self.gains = [0.5, 0.5]
        self.fade = 1.0
        self.rewind()

    def rewind(self):
        self.location = 0   # frames played since the start frame
        self.channel = 0    # channel within the frame
        self.index = 0      # sample index of a voice without loop

    def sample(self):
        if self.mode == 0:
            i = self.index
        else:
            i = frame_of(self.mode, self.start + self.location, self.ls, self.le) * self.k + self.channel
        s = self.data[i] if 0 <= i < len(self.data) else 0.0
        return s * self.env.value(self.location)

    def next(self):
        if self.mode == 0:
            if self.index < len(self.data):
                self.index += 1
            self.location = self.index // self.k
            self.channel = self.index % self.k
            return
        self.channel += 1
        if self.channel == self.k:
            self.channel = 0
            self.location += 1

    def has_next(self):
        if self.mode == 0:
            return self.index + 1 < len(self.data)
        i = frame_of(self.mode, self.start + self.location, self.ls, self.le) * self.k + self.channel
        return i + 1 < len(self.data)


class Synth:
    def __init__(self, sounds):
        self.sounds = sounds
        self.voices = []
        self.master = 1.0
        self.target = 1.0
        self.limit = INT32_MAX

    def unique(self, name):
        names = {v.name for v in self.voices}
        if name not in names:
            return name
        n = 0
        while '%s.%03d' % (name, n) in names:
            n += 1
        return '%s.%03d' % (name, n)

    def play(self, ev, mode):
        if ev['level'] == 0.0:
            return 0
        old = next((v for v in self.voices if v.name == ev['name']), None)
        if old is not None:
            if mode == 0:
                old.gain = ev['gain']
                old.gains = pan_gains(ev['pan'])
                old.rewind()
                return 2
            if mode == 2:
                ev = dict(ev, name=self.unique(ev['name']))
            else:
                old.name = self.unique(old.name)
                if old.fade >= 1.0:
                    old.fade = 0.99
        if sum(1 for v in self.voices if v.gain != 0.0) >= self.limit:
            first = next(v for v in self.voices if v.gain != 0.0)
            first.gain = 0.0
            first.fade = 0.0
        voice = Voice(ev, self.sounds[ev['wave']])
        voice.gains = pan_gains(ev['pan'])
        self.voices.append(voice)
        return 1

    def render(self):
        if not self.voices:
            self.master = self.target
            return [0.0] * (BLOCK * CHANNELS)
        block = [0.0] * (BLOCK * CHANNELS)
        for v in self.voices:
            for f in range(BLOCK):
                # The master level steps once per frame of each voice.
                if self.master < self.target:
                    self.master = min(self.master + 0.0004, self.target)
                elif self.master > self.target:
                    self.master = max(self.master - 0.0004, self.target)
                if v.k == 1:
                    s = v.sample()
                    v.next()
                    frame = [s * v.gains[0], s * v.gains[1]]
                else:
                    frame = []
                    for _ in range(CHANNELS):
                        frame.append(v.sample())
                        v.next()
                for i in range(CHANNELS):
                    x = frame[i] * v.gain
                    if v.fade != 1.0:
                        v.fade = max(v.fade - 0.0001, 0.0)
                        x *= v.fade
                    block[f * CHANNELS + i] += x * self.master * v.level
        kept = []
        for v in self.voices:
            finished = v.location > v.env.end() if v.looping else not v.has_next()
            if not finished and v.fade != 0.0:
                kept.append(v)
        self.voices = kept
        return block


def round_clamp(x):
    r = int(x + 0.5) if x >= 0 else -int(-x + 0.5)
    return max(-32767, min(32767, r))


def main(score_path, output_path):
    sounds, events, masters, frames = {}, [], [], 0
    synth = None
    with open(score_path) as score:
        lines = iter(score.read().split('\n'))
        for line in lines:
            f = line.split()
            if not f:
                continue
            if f[0] == 'sound':
                sounds[f[1]] = ([float(v) for v in next(lines).split()], int(f[2]))
            elif f[0] == 'event':
                ev = dict(frame=int(f[1]), mode=int(f[2]), name=f[3], wave=f[4], gain=float(f[5]),
                          pan=int(f[6]), level=float(f[7]), loop=int(f[8]), loop_start=int(f[9]),
                          start=int(f[10]), loop_end=int(f[11]),
                          env=[int(f[12]), float(f[13]), int(f[14]), float(f[15]), int(f[16]), float(f[17]),
                               int(f[18]), float(f[19])])
                events.append(ev)
            elif f[0] == 'master':
                masters.append((int(f[1]), float(f[2])))
            elif f[0] == 'limit':
                limit = int(f[1])
            elif f[0] == 'frames':
                frames = int(f[1])
    synth = Synth(sounds)
    synth.limit = limit
    with open(output_path, 'rb') as out:
        raw = out.read()
    got = struct.unpack('<%dh' % (len(raw) // 2), raw)
    if len(got) != frames * CHANNELS:
        print('output holds %d values, expected %d' % (len(got), frames * CHANNELS))
        return 1
    worst = 0
    for start in range(0, frames, BLOCK):
        for ev in events:
            if start <= ev['frame'] < start + BLOCK:
                synth.play(ev, ev['mode'])
        for at, level in masters:
            if start <= at < start + BLOCK:
                synth.target = level
        block = synth.render()
        for j, x in enumerate(block):
            expected = round_clamp(x)
            actual = got[start * CHANNELS + j]
            if abs(expected - actual) > 1:
                print('first difference at frame %d channel %d: expected %d, rendered %d'
                      % (start + j // CHANNELS, j % CHANNELS, expected, actual))
                return 1
            worst = max(worst, abs(expected - actual))
    print('agree within %d step(s) over %d frames' % (worst, frames))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
