#!/usr/bin/python3
"""Writes the seed corpus of every fuzz target to fuzz/corpus/<target>/: small valid
inputs of each kind and the malformed ones that matter. Inputs a fuzzer finds are
added by hand beside them (named found-*) and kept; this script leaves them alone.

    /usr/bin/python3 fuzz/make-seeds.py DEVICE_FOLDER

DEVICE_FOLDER is one that zte-devicegen made (the medium readers' valid files).
Wave files come from sox, MP3 files from lame."""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def track(events):
    body = b"".join(varlen(delta) + data for delta, data in events) + b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def smf(fmt, division, tracks):
    return b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division) + b"".join(tracks)


def checksum(payload):
    return (128 - sum(payload) % 128) % 128


def dt1(address, data):
    payload = bytes(address) + bytes(data)
    return bytes([0xF0, 0x41, 0x10, 0x00, 0x6B, 0x12]) + payload + bytes([checksum(payload), 0xF7])


def sysex_event(message):
    return b"\xf0" + varlen(len(message) - 1) + message[1:]


def drum_notes(channel=9, step=96, count=8):
    events = [(0, b"\xff\x58\x04\x04\x02\x18\x08"), (0, b"\xff\x51\x03\x07\xa1\x20")]
    for i in range(count):
        note = (36, 38, 42, 46)[i % 4]
        events.append((0 if i == 0 else step // 2, bytes([0x90 | channel, note, 100])))
        events.append((step // 2, bytes([0x80 | channel, note, 0])))
    return events


def midi_files():
    one = smf(0, 96, [track(drum_notes())])
    two = smf(1, 480, [track([(0, b"\xff\x03\x04Kick"), (0, b"\xff\x58\x04\x03\x02\x18\x08")]),
                       track(drum_notes(9, 480, 6))])
    running = smf(0, 96, [track([(0, b"\x99\x24\x64"), (48, b"\x26\x64"), (48, b"\x24\x00"), (0, b"\x26\x00")])])
    timecode = smf(0, 0xE728, [track(drum_notes(9, 40, 4))])
    sysex = smf(0, 96, [track([(0, sysex_event(dt1([0x10, 0, 0, 0], [0x01, 0x78]))),
                               (10, b"\xf7\x03\x01\x02\xf7"),
                               (10, sysex_event(bytes([0xF0, 0x7E, 0x10, 0x06, 0x01, 0xF7])))])])
    return {
        "format0-drums.mid": one,
        "format1-two-tracks.mid": two,
        "running-status.mid": running,
        "timecode-division.mid": timecode,
        "sysex-and-escape.mid": sysex,
        "cut-in-track.mid": one[:40],
        "track-longer-than-file.mid": one[:18] + struct.pack(">I", 0x7FFFFFF0) + one[22:],
        "header-only.mid": one[:14],
        "varlen-too-long.mid": smf(0, 96, [b"MTrk\x00\x00\x00\x08\xff\xff\xff\xff\xff\x90\x24\x64"]),
    }


def wave_files(work):
    files = {}
    for name, args in [("mono16.wav", ["-r", "8000", "-b", "16", "-c", "1"]),
                       ("stereo8.wav", ["-r", "11025", "-b", "8", "-c", "2"]),
                       ("mono24.aif", ["-r", "8000", "-b", "24", "-c", "1"]),
                       ("stereo16.aif", ["-r", "22050", "-b", "16", "-c", "2"]),
                       ("float32.wav", ["-r", "8000", "-e", "floating-point", "-b", "32", "-c", "1"])]:
        path = os.path.join(work, name)
        subprocess.run(["sox", "-n"] + args + [path, "synth", "0.01", "sine", "440"], check=True)
        with open(path, "rb") as f:
            files[name] = f.read()
    good = files["mono16.wav"]
    files["data-size-past-end.wav"] = good[:40] + struct.pack("<I", 0x7FFFFFF0) + good[44:]
    files["riff-size-zero.wav"] = good[:4] + b"\0\0\0\0" + good[8:]
    files["cut-in-fmt.wav"] = good[:30]
    files["no-data-chunk.wav"] = good[:36]
    files["zero-channels.wav"] = good[:22] + b"\0\0" + good[24:]
    aiff = files["stereo16.aif"]
    files["comm-cut.aif"] = aiff[:30]
    return files


def tone_files(work):
    """Sound files of the types the tone import decodes, each behind the byte that
    chooses the decode's limit (below 128: the longest tone; else a few frames)."""
    files = {}
    for name, args in [("s24-48k.wav", ["-r", "48000", "-b", "24", "-c", "1"]),
                       ("f32-96k-2ch.wav", ["-r", "96000", "-e", "floating-point", "-b", "32", "-c", "2"]),
                       ("s16-8k-6ch.wav", ["-r", "8000", "-b", "16", "-c", "6"]),
                       ("s16-22k.flac", ["-r", "22050", "-b", "16", "-c", "2"]),
                       ("vorbis-16k.ogg", ["-r", "16000", "-c", "1"]),
                       ("aifc-float.aifc", ["-t", "aifc", "-r", "32000", "-e", "floating-point", "-b", "32", "-c", "1"])]:
        path = os.path.join(work, name)
        subprocess.run(["sox", "-n"] + args + [path, "synth", "0.02", "sine", "440"], check=True)
        with open(path, "rb") as f:
            files[name] = b"\x00" + f.read()
    wav = files["s24-48k.wav"]
    files["s24-48k-small-limit.wav"] = b"\x90" + wav[1:]
    data = wav.find(b"data") + 4
    files["data-claims-hours.wav"] = wav[:data] + struct.pack("<I", 0x7FFFFFF0) + wav[data + 4:]
    flac = files["s16-22k.flac"]
    files["flac-cut.flac"] = flac[:len(flac) // 2]
    files["flac-damaged.flac"] = flac[:len(flac) // 3] + b"\xff" * 64 + flac[len(flac) // 3 + 64:]
    # One byte of the set-up header changed (the file keeps the tone's byte in front): a
    # header the sound library refuses.
    ogg = files["vorbis-16k.ogg"]
    files["vorbis-damaged-header.ogg"] = ogg[:1974] + b"\x7f" + ogg[1975:]
    rate = wav.find(b"fmt ") + 12
    files["rate-zero.wav"] = wav[:rate] + b"\0\0\0\0" + wav[rate + 4:]
    files["not-sound.txt"] = b"\x00fLaC and nothing more"
    files["wav-cut-to-a-third.wav"] = wav[:len(wav) // 3]
    aifc = files["aifc-float.aifc"]
    files["aifc-cut-to-a-third.aifc"] = aifc[:len(aifc) // 3]
    source = os.path.join(work, "mp3-source.wav")
    subprocess.run(["sox", "-n", "-r", "22050", "-b", "16", "-c", "1", source, "synth", "0.1", "sine", "440"], check=True)
    mp3 = os.path.join(work, "tone.mp3")
    subprocess.run(["lame", "--quiet", source, mp3], check=True)
    with open(mp3, "rb") as f:
        files["mp3-22k.mp3"] = b"\x00" + f.read()
    files["mp3-unnamed-extension.mp3"] = b"\x00" + without_encoder_name(files["mp3-22k.mp3"][1:])
    return files


def lame_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def without_encoder_name(mp3):
    """The MP3 file with its Info frame's LAME extension naming no encoder, its CRC
    made right again: the delay and padding stay stated."""
    name = mp3.find(b"LAME")
    data = bytearray(mp3)
    data[name:name + 9] = bytes(9)
    data[name + 34:name + 36] = struct.pack(">H", lame_crc(data[:name + 34]))
    return bytes(data)


def info_frame(name, delay, padding):
    """The first frame of an MP3 file (MPEG-1 layer III, mono): its Info frame and LAME extension."""
    frame = b"\xff\xfb\x50\xc4" + bytes(17) + b"Info" + struct.pack(">III", 15, 37, 4000) + bytes(100)
    frame += struct.pack(">I", 0) + name.ljust(9, b"\0") + bytes(12)
    frame += bytes([delay >> 4, (delay & 0xF) << 4 | padding >> 8, padding & 0xFF]) + bytes(10)
    return frame + struct.pack(">H", lame_crc(frame)) + bytes(200)


def header_files(tones):
    """What sound files' headers state beyond libsndfile: WAV and AIFF files cut short, and MP3 Info frames."""
    files = {
        "info-named.mp3": info_frame(b"LAME3.100", 576, 1531),
        "info-unnamed.mp3": info_frame(b"", 576, 1531),
        "id3-then-info.mp3": b"ID3\4\0\x10\0\0\1\0" + b"x" * 128 + b"f" * 10 + info_frame(b"", 1105, 4095),
        "info-unnamed-crc-wrong.mp3": info_frame(b"", 576, 1531)[:175] + b"\0\0" + bytes(200),
    }
    for name in ("wav-cut-to-a-third.wav", "aifc-cut-to-a-third.aifc", "mp3-unnamed-extension.mp3", "s24-48k.wav"):
        files[name] = tones[name][1:]
    return files


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    device = os.path.join(sys.argv[1], "QUORIX/ZT0")
    with tempfile.TemporaryDirectory() as work:
        waves = wave_files(work)
        tones = tone_files(work)
    for name, data in tones.items():
        put("import_tone_decoder_fuzzer", name, data)
    for name, data in header_files(tones).items():
        put("import_sound_headers_fuzzer", name, data)
    for target in ("cachedwave_fuzzer", "wavefile_fuzzer"):
        for name, data in waves.items():
            put(target, name, data)

    # Channels and back: format codes, byte order, channel count, margin, then bytes.
    for name, head in [("int16-stereo", [1, 1, 0, 3, 2]), ("float-mono-big-endian", [5, 3, 1, 2, 0]),
                       ("no-channels", [0, 0, 0, 0, 5]), ("seven-channels-odd-bytes", [2, 7, 0, 8, 15])]:
        put("interleaved_fuzzer", name, bytes(head) + bytes(range(0, 250, 3)))
    put("interleaved_fuzzer", "header-only", bytes([1, 1, 0, 3, 0]))

    put("domain_preferences_fuzzer", "preferences.txt",
        "<volume>80</volume>\n<arrangeItemCellWidth>24</arrangeItemCellWidth>\n<songPath>/media/u/ZT</songPath>\n")
    put("domain_preferences_fuzzer", "huge-numbers.txt", "<volume>99999999999999999999</volume>\n<arrangeItemCellWidth>-2147483649</arrangeItemCellWidth>\n")
    put("domain_preferences_fuzzer", "no-digits.txt", "<volume></volume> <arrangeItemCellWidth>x</arrangeItemCellWidth>")
    # The clipboard's own form: header, kind, then little-endian fields (see Clips.cpp).
    clip = b"ZTE clip\0\2"
    put("domain_clip_fuzzer", "notes.bin", clip + b"N" + struct.pack("<IHHBBHB", 384, 384, 1, 1, 19, 1, 8) + b"Groove  " +
        struct.pack("<H", 2) + struct.pack("<IBBH", 0, 36, 100, 10) + struct.pack("<IBBH", 96, 38, 90, 10))
    put("domain_clip_fuzzer", "rows.bin", clip + b"N" + struct.pack("<IHHBH", 192, 384, 0, 0, 2) +
        struct.pack("<IBBH", 0, 42, 60, 0) + struct.pack("<IBBH", 48, 42, 61, 0))
    put("domain_clip_fuzzer", "steps.bin", clip + b"S" + struct.pack("<B", 2) + struct.pack("<BHHH", 0, 1, 1200, 2) +
        struct.pack("<BHHH", 1, 0, 1300, 4))
    put("domain_clip_fuzzer", "malformed.bin", clip + b"N" + struct.pack("<IHHBH", 384, 384, 1, 0, 1) +
        struct.pack("<IBBH", 384, 36, 100, 10))

    values = ("<structType><type>common</type><name>$name</name><address>$address</address>"
              "<value><type>int1x7</type><name>level</name><range>0,127</range><default>100</default></value>"
              "<value><type>int2x7</type><name>tempo</name><range>20,300</range><default>120</default></value>"
              "<value><type>string</type><name>title</name><size>00 08</size><default>Song</default></value>"
              "</structType><structType><type>song</type><name>$name</name><address>$address</address>"
              "<struct><type>common</type><name>c</name><address>00 00</address></struct></structType>"
              "<struct><type>song</type><name>wq</name><address>10 00 00 00</address></struct>\n")
    panels = ("<panelType><type>mainPanel</type><name>main</name><size>320,200</size>"
              "<windowPosition>40,30</windowPosition>%s</panelType><panel><type>mainPanel</type></panel>\n")
    script = '<?xml version="1.0" encoding="Shift_JIS"?>\n<script>\n' + values + (panels % "") + "</script>\n"
    put("script_reader_fuzzer", "values-and-panel.xml", script)
    put("script_reader_fuzzer", "macros-unresolved.xml",
        "<structType><type>t</type><name>$name</name><address>$missing</address>"
        "<value><type>int1x7</type><name>$name</name></value></structType><struct><type>t</type><name>a</name></struct>")
    put("script_reader_fuzzer", "unclosed-tags.xml", "<script><panelType><type>p<name>main</panelType")
    put("script_reader_fuzzer", "shift-jis-bytes.xml", b'<?xml version="1.0" encoding="Shift_JIS"?><script><struct><name>\x83\x65\x83\x93\x83\x7c</name></struct></script>')

    put("value_tree_fuzzer", "tree-and-expression.xml", values + "wq.c.level + wq.c.tempo * 2\n")
    put("value_tree_fuzzer", "table-and-overlap.xml", values.replace("<address>00 00</address>", "<address>7F 7F</address>")
        + "<table><name>t</name><item>1</item></table>\n(wq.c.level / 0) - -2147483648\n")
    put("value_tree_fuzzer", "bad-sizes.xml", values.replace("00 08", "7F 7F 7F 7F") + "wq.c.title\n")

    bar = ('<control><type>barGraph</type><name>bar</name><position>2,1</position><size>40,10</size>'
           '<valueRef>wq.c.level</valueRef><valueRef>wq.c.tempo</valueRef></control>'
           '<control><type>popButton</type><name>pop</name><position>60,1</position><size>20,10</size>'
           '<valueRef>wq.c.level</valueRef></control>')
    put("views_fuzzer", "panel-with-controls.xml", values + (panels % bar) + "5\n")
    put("views_fuzzer", "child-panel-and-condition.xml", values + (panels % (
        '<panel><type>sub</type><position>10,10</position></panel>')) +
        '<panelType><type>sub</type><name>s</name><size>50,50</size><openCondition>wq.c.level</openCondition>'
        '<closeValueRef>wq.c.level</closeValueRef></panelType>\n-1\n')
    put("views_fuzzer", "negative-size.xml", values + (panels % "").replace("320,200", "-5,70000") + "2147483647\n")

    put("editor_controls_fuzzer", "rect-button.xml", values + "<bitmap><name>cut</name></bitmap>" + (panels % (
        '<control><type>rectButton</type><name>b</name><position>10,10</position><bitmapRef>cut</bitmapRef>'
        '<valueRef>wq.c.level</valueRef></control>')) + "1\n")
    put("editor_controls_fuzzer", "arrange-edit.xml", values + (panels % (
        '<control><type>arrangeEdit</type><name>a</name><position>0,0</position><size>200,100</size></control>')) + "3\n")
    put("editor_controls_fuzzer", "knob-unknown-bitmap.xml", values + (panels % (
        '<control><type>knob</type><name>k</name><position>0,0</position><bitmapRef>none</bitmapRef>'
        '<valueRef>wq.c.tempo</valueRef></control>')) + "-7\n")

    for index, control in enumerate(["barGraph", "keyboard", "bias", "fadeRange", "envelope", "lfo"]):
        attributes = ("<position>0,0</position><size>60,60</size><valueRef>c.p.v3</valueRef><valueRef>c.p.v4</valueRef>"
                      "<valueRef>c.p.v7</valueRef><valueRef>c.p.v9</valueRef>")
        put("graph_controls_fuzzer", control, bytes([index]) + (attributes + "\n\n3\n200\n5\n1\n0\n0\n0\n10\n10\n30\n40\n50\n60\n").encode())
    put("graph_controls_fuzzer", "keyboard-extreme-numbers", bytes([1]) + b"<size>64,64</size><valueRef>c.p.v0</valueRef><bitmapRef>keys</bitmapRef>\n\n2147483647\n-2147483648\n")
    put("graph_controls_fuzzer", "no-numbers", bytes([4]) + b"<size>0,0</size>")

    put("window_position_fuzzer", "three-panels.txt", "main\n40,30\nkit\n80,60\npattern\n-10,2000\n")
    put("window_position_fuzzer", "unknown-and-bad.txt", "other\n1,2\nmain\nx,y\nkit\n99999999999,1\n")
    put("window_position_fuzzer", "ask-mode.txt", "main\n40,30\nask\n80,60\n")

    header = b"PimDataFile00001" + b"wq".ljust(64) + b"song".ljust(16) + bytes(160)
    put("data_file_fuzzer", "song.dat", header + bytes([0, 120 - 128 + 128, 65, 66, 0, 0]) + bytes(122) + bytes([1, 44, 67, 68, 0, 0]))
    put("data_file_fuzzer", "short-data.dat", header + b"\x00\x78")
    put("data_file_fuzzer", "other-kind.dat", header.replace(b"song", b"kit ") + bytes(134))
    put("data_file_fuzzer", "short-header.dat", header[:200])

    put("data_smf_fuzzer", "two-writes.mid", smf(0, 96, [track([
        (0, sysex_event(dt1([0x10, 0, 0, 0], [0x00, 0x78, 0x41, 0x42, 0x00, 0x00]))),
        (10, sysex_event(dt1([0x10, 0, 1, 0], [0x01, 0x2C]))),
        (10, b"\x90\x24\x64")])]))
    put("data_smf_fuzzer", "bad-checksum.mid", smf(0, 96, [track([(0, sysex_event(dt1([0x10, 0, 0, 0], [5]))[:-2] + b"\x00\xf7")])]))
    put("data_smf_fuzzer", "write-past-struct.mid", smf(0, 96, [track([(0, sysex_event(dt1([0x10, 0x7F, 0x7F, 0x7F], [1, 2, 3])))])]))

    for name, data in midi_files().items():
        put("ml_smf_fuzzer", name, data)
        put("import_smf_pattern_fuzzer", name, data)
        put("import_normalize_smf_fuzzer", name, bytes([0x29 if "drums" in name else 0x70, 1]) + data)
    for name, data in {"note-on.bin": b"\x99\x24\x64", "note-off.bin": b"\x99\x24\x00",
                       "sysex.bin": b"\xf0\x7e\x7f\x09\x01\xf7", "clock.bin": b"\xf8",
                       "running-status.bin": b"\x24\x64"}.items():
        put("ml_live_fuzzer", name, data)
    put("import_normalize_smf_fuzzer", "small-target.mid", bytes([0x89, 4]) + midi_files()["format1-two-tracks.mid"])

    readers = {"pattern": "SONG0001.ZT0/PATTERN.ZT0", "arrange": "SONG0001.ZT0/ARRANGE2.ZT0",
               "drumkit": "SONG0001.ZT0/DRUMKIT.ZT0", "tone": "SONGFRGN.ZT0/SOUND000.ZT0",
               "diskinfo": "DISKINF2.ZT0", "songinfo": "SONG0001.ZT0/SONGINF2.ZT0"}
    for reader, path in readers.items():
        with open(os.path.join(device, path), "rb") as f:
            good = f.read()
        target = "medium_%s_fuzzer" % reader
        put(target, "valid", good)
        put(target, "cut-in-header", good[:10])
        put(target, "one-byte-short", good[:-1])
        put(target, "header-only", good[:32])
    with open(os.path.join(device, "SONGFRGN.ZT0/SONGINF2.ZT0"), "rb") as f:
        put("medium_songinfo_fuzzer", "foreign-name", f.read())

    mounts = ("22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
              "28 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw\n"
              "40 28 8:17 / /media/u/ZT\\040STICK rw,nosuid shared:1 - vfat /dev/sdb1 rw,uid=1000\n")
    put("platform_mountinfo_fuzzer", "mountinfo", mounts)
    put("platform_mountinfo_fuzzer", "escapes-and-short-lines", "40 28 8:17 / /media/u/a\\134b\\012c rw - vfat\n41 28\n\n- - - -\n42 28 8:1 /x /mnt/\\0 rw - ext4 /dev/sda1 rw\n")
    put("platform_mountinfo_fuzzer", "relative-mount-point", "50 28 8:1 / media rw - vfat /dev/sdc1 rw\n")

    put("platform_settings_fuzzer", "sections.ini",
        "[AudioOutConnection]\nAudioOutDriver=ALSA\nAudioOutDevice=default\n\n[Version]\nMajor=1\nMinor=0\n")
    put("platform_settings_fuzzer", "odd-lines.ini", "no section=1\n[ spaced ]\n key = value with = sign \n[]\n=empty\n[unclosed\nkey\n;comment\r\n")
    put("platform_settings_fuzzer", "repeated-keys.ini", "[A]\nk=1\nk=2\n[A]\nk=3\n")

    put("shell_resources_fuzzer", "resources.txt",
        "# kind, id, file, fields\ncursor\t3079\tcursor-3079.png\t8\t7\nicon\t3072\ticon-16.png\n"
        "icon\t3072\ticon-48.png\r\nbitmap\t3074\tsplash-3074.png\ndialog\t3099\tdialog-en.bin\ten\nmenu\t3072\tmenu-3072.txt\n")
    put("shell_resources_fuzzer", "outside-the-folder.txt",
        "cursor\t3101\t../outside.png\t7\t5\ncursor\t3102\t/etc/passwd\t7\t5\nicon\t3072\t..\nbitmap\t3074\ta/b.png\n")
    # Stored pixels whose listed size is the index's own length (2 x 4 words): read as pixels.
    put("shell_resources_fuzzer", "pixels.txt", "pixels\t3074\tresources.txt\t2\t4\n#\n")
    put("shell_resources_fuzzer", "bad-ids.txt", "cursor\t3087x\tbad-id.png\ncursor\t3088\n\ncursor\t99999999999\tbig.png\n")

    put("gt_text_fuzzer", "numbers.txt", "12, -3, 0x10, 2147483647, -2147483648")
    put("gt_text_fuzzer", "doubles.txt", "1.5e3")
    put("gt_text_fuzzer", "rect.txt", "1,2,300,-4")
    put("gt_text_fuzzer", "escaped-list.txt", "a\\,b,c\\\\,\"quoted, text\",<&>")
    put("gt_text_fuzzer", "hex-bytes.txt", "F0 41 10 00 6B 12 7")


if __name__ == "__main__":
    main()
