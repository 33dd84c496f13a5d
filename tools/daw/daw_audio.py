#!/usr/bin/env python3
"""Audio and state helpers for ardour-check.sh.

  make-input OUT.wav RATE SECONDS
      writes a stereo 32-bit float test signal (plucked chords, different
      on each side)
  fill-take FOLDER INPUT.wav PAD_SECONDS
      overwrites the samples of the placeholder take Ardour recorded (one
      mono float WAV per channel, "...%L.wav" and "...%R.wav", anywhere under
      FOLDER) with PAD
      seconds of silence, then the input, then silence to the file's end
  compare ARDOUR.wav REFERENCE.wav MAX_RESIDUAL_DB
      aligns the two by cross-correlation and reports the residual
  join OUT.wav LEFT.wav RIGHT.wav
      joins two mono files (a bounce's channels) into one stereo float file
  peak-dbfs FILE.wav
      prints the file's peak in dBFS, nothing else
  peak FILE.wav LIMIT_DBFS
      prints the file's peak; exits 1 when a sample is not finite or lies
      above LIMIT_DBFS (a burst)
  check-state SESSION.ardour PARAMS_OUTPUT EXPECTED
      checks the parameter values the reopened session printed, and the
      VST3 parameter IDs and values stored in the session file, against
      EXPECTED ("ID=VALUE,ID=VALUE,...")
  check-lv2-preset SNAPSHOT.ardour LABEL PRESET.kvp
      checks that the LV2 plug-in of the snapshot had the preset LABEL
      loaded and that the state Ardour saved from it holds every value of
      PRESET.kvp (and HQ off)
"""

import re
import struct
import sys
import xml.etree.ElementTree as ET

import numpy as np

IDS = ["POWER", "GAIN", "BASS", "MID", "TREB", "VOL", "IGAIN", "OGAIN", "MIX", "HQ", "GATE", "MODS"]


CHUNK_NAMES = dict(zip(IDS, ["Power", "Gain", "Bass", "Mid", "Treble", "Volume", "InputGain", "OutputGain", "Mix",
                             "HQ", "NoiseGate", "CircuitType"]))


def vst3_id(name):
    """JUCE's VST3 parameter ID: String::hashCode with the top bit cleared."""
    h = 0
    for c in name:
        h = (31 * h + ord(c)) & 0xFFFFFFFF
    return h & 0x7FFFFFFF


def read_chunks(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a RIFF WAVE file")
    chunks = {}
    pos = 12
    while pos + 8 <= len(data):
        cid, size = struct.unpack("<4sI", data[pos:pos + 8])
        chunks.setdefault(cid, (pos + 8, size))
        pos += 8 + size + (size & 1)
    return data, chunks


def read_wav(path):
    data, chunks = read_chunks(path)
    fpos, _ = chunks[b"fmt "]
    fmt, channels, rate, _, _, bits = struct.unpack("<HHIIHH", data[fpos:fpos + 16])
    if fmt == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: sub-format in the GUID
        fmt = struct.unpack("<H", data[fpos + 24:fpos + 26])[0]
    dpos, dsize = chunks[b"data"]
    raw = data[dpos:dpos + dsize]
    if fmt == 3 and bits == 32:
        samples = np.frombuffer(raw, "<f4").astype(np.float64)
    elif fmt == 3 and bits == 64:
        samples = np.frombuffer(raw, "<f8").copy()
    elif fmt == 1 and bits == 16:
        samples = np.frombuffer(raw, "<i2") / 32768.0
    elif fmt == 1 and bits == 24:
        b = np.frombuffer(raw, np.uint8).reshape(-1, 3).astype(np.int32)
        v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
        samples = np.where(v >= 1 << 23, v - (1 << 24), v) / 8388608.0
    else:
        raise ValueError(f"{path}: unsupported WAV format {fmt}/{bits} bit")
    return samples.reshape(-1, channels), rate


def write_wav_float(path, samples, rate):
    samples = np.asarray(samples, "<f4")
    if samples.ndim == 1:
        samples = samples[:, None]
    channels = samples.shape[1]
    raw = samples.tobytes()
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(raw), b"WAVE", b"fmt ", 16, 3, channels,
                         rate, rate * channels * 4, channels * 4, 32, b"data", len(raw))
    with open(path, "wb") as f:
        f.write(header + raw)


def make_input(out, rate, seconds):
    rate = int(rate)
    n = int(float(seconds) * rate)
    t = np.arange(n) / rate
    rng = np.random.default_rng(1234)
    out_ch = []
    for side, roots in enumerate(([82.41, 110.0, 98.0], [146.83, 123.47, 164.81])):
        x = np.zeros(n)
        step = n // len(roots)
        for k, f0 in enumerate(roots):
            start = k * step
            tt = t[: n - start]
            note = np.zeros_like(tt)
            for h, ratio in enumerate((1.0, 1.5, 2.0)):  # power chord
                for partial in range(1, 8):
                    note += np.sin(2 * np.pi * f0 * ratio * partial * tt + rng.uniform(0, 2 * np.pi)) / partial
            note *= np.exp(-tt * (2.5 + side)) * (1 - np.exp(-tt * 800))
            x[start:] += note
        x += 0.003 * rng.standard_normal(n)
        out_ch.append(0.3 * x / np.max(np.abs(x)))
    write_wav_float(out, np.stack(out_ch, axis=1), rate)


def fill_take(folder, input_path, pad_seconds):
    import glob
    import os

    signal, rate = read_wav(input_path)
    pad = int(round(float(pad_seconds) * rate))
    takes = sorted(glob.glob(os.path.join(folder, "**", "*.wav"), recursive=True))
    left = [p for p in takes if p.endswith("%L.wav")]
    right = [p for p in takes if p.endswith("%R.wav")]
    if len(left) != 1 or len(right) != 1:
        sys.exit(f"fill-take: expected one %L and one %R take in {folder}, found {takes}")
    for channel, path in enumerate((left[0], right[0])):
        data, chunks = read_chunks(path)
        fpos, _ = chunks[b"fmt "]
        fmt, channels, take_rate, _, _, bits = struct.unpack("<HHIIHH", data[fpos:fpos + 16])
        if fmt == 0xFFFE:
            fmt = struct.unpack("<H", data[fpos + 24:fpos + 26])[0]
        if (fmt, channels, bits) != (3, 1, 32) or take_rate != rate:
            sys.exit(f"fill-take: {path} is format {fmt}, {channels} ch, {bits} bit, {take_rate} Hz; "
                     f"expected mono 32-bit float at {rate} Hz")
        dpos, dsize = chunks[b"data"]
        frames = dsize // 4
        if pad + len(signal) > frames:
            sys.exit(f"fill-take: take has {frames} frames, need {pad + len(signal)}")
        body = np.zeros(frames, "<f4")
        body[pad:pad + len(signal)] = signal[:, channel]
        with open(path, "r+b") as f:
            f.seek(dpos)
            f.write(body.tobytes())
        print(f"fill-take: {os.path.basename(path)}: {frames} frames, input at {pad}")


def compare(ardour_path, reference_path, max_db):
    a, ra = read_wav(ardour_path)
    r, rr = read_wav(reference_path)
    if ra != rr or a.shape[1] != r.shape[1]:
        print(f"compare: format mismatch ({ra} Hz x{a.shape[1]} vs {rr} Hz x{r.shape[1]})")
        return 1
    # Lag of the reference inside the Ardour export, by FFT cross-correlation
    # of the channel sums.
    x, y = a.sum(axis=1), r.sum(axis=1)
    size = 1
    while size < len(x) + len(y):
        size *= 2
    corr = np.fft.irfft(np.fft.rfft(x, size) * np.conj(np.fft.rfft(y, size)), size)
    lag = int(np.argmax(corr))
    if lag > size // 2:
        lag -= size
    # Compare over the reference's length (the part both hosts rendered).
    start_a, start_r = max(lag, 0), max(-lag, 0)
    n = min(len(a) - start_a, len(r) - start_r)
    seg_a, seg_r = a[start_a:start_a + n], r[start_r:start_r + n]
    diff = seg_a - seg_r
    ref_rms = np.sqrt(np.mean(seg_r ** 2))
    ref_peak = np.max(np.abs(seg_r))
    def db(v):
        return 20 * np.log10(max(v, 1e-30))
    residual_rms_db = db(np.sqrt(np.mean(diff ** 2)) / max(ref_rms, 1e-30))
    residual_peak_dbfs = db(np.max(np.abs(diff)))
    # Anything the export has outside the aligned part should be silence
    # (the padding) or the plug-in's tail beyond the reference's end.
    before = a[:start_a]
    before_peak_dbfs = db(np.max(np.abs(before))) if len(before) else -np.inf
    print(f"compare: lag {lag} samples ({lag / ra:.4f} s), {n} samples compared, reference "
          f"{db(ref_peak):.1f} dBFS peak / {db(ref_rms):.1f} dBFS RMS")
    print(f"compare: residual {residual_rms_db:.1f} dB RMS relative to the reference, "
          f"{residual_peak_dbfs:.1f} dBFS peak; export before the aligned part peaks at "
          f"{before_peak_dbfs:.1f} dBFS")
    ok = ref_rms > 1e-4 and residual_rms_db <= float(max_db) and n >= 0.9 * len(r)
    return 0 if ok else 1


def join(out, left_path, right_path):
    left, rate = read_wav(left_path)
    right, right_rate = read_wav(right_path)
    if rate != right_rate or len(left) != len(right):
        print(f"join: the channels differ ({rate} Hz, {len(left)} frames vs {right_rate} Hz, {len(right)} frames)")
        return 1
    write_wav_float(out, np.stack([left[:, 0], right[:, 0]], axis=1), rate)
    return 0


def peak_dbfs(path):
    a, _ = read_wav(path)
    print(f"{20 * np.log10(max(float(np.max(np.abs(a))) if a.size else 0.0, 1e-30)):.2f}")
    return 0


def peak(path, limit_dbfs):
    a, _ = read_wav(path)
    finite = bool(np.all(np.isfinite(a)))
    top = float(np.max(np.abs(a[np.isfinite(a)]))) if a.size else 0.0
    top_dbfs = 20 * np.log10(max(top, 1e-30))
    where = int(np.argmax(np.abs(np.nan_to_num(a, nan=np.inf)).max(axis=1))) if a.size else 0
    print(f"peak: {top_dbfs:.1f} dBFS at frame {where}{'' if finite else ', with non-finite samples'}")
    return 0 if finite and top_dbfs <= float(limit_dbfs) else 1


def check_state(session_path, params_output, expected_text):
    expected = {}
    for item in expected_text.split(","):
        if item:
            key, value = item.split("=")
            expected[key] = float(value)
    failures = 0
    # 1. What the reopened session reports through Ardour's Lua API
    #    (parameters in the plug-in's order: IDS).
    reported = {}
    for line in open(params_output):
        m = re.match(r"PARAM (\d+) (.*) (\S+)$", line.strip())
        if m:
            reported[int(m.group(1))] = (m.group(2), float(m.group(3)))
    for key, value in expected.items():
        index = IDS.index(key)
        got = reported.get(index)
        if got is None or abs(got[1] - value) > 1e-6:
            print(f"check-state: reopened session has {key} = {got}, expected {value}")
            failures += 1
    # 2. The session file: Ardour stores VST3 parameters by their VST3 ID.
    root = ET.parse(session_path).getroot()
    ports = {}
    for node in root.iter("vst3"):
        for port in node.iter("Port"):
            ports[int(port.get("id"))] = float(port.get("value"))
    for key, value in expected.items():
        got = ports.get(vst3_id(key))
        if got is None or abs(got - value) > 1e-6:
            print(f"check-state: session file has {key} (VST3 id {vst3_id(key)}) = {got}, expected {value}")
            failures += 1
    # 3. The plug-in's own state chunk (VST3 component state, base64) holds
    #    its preset XML; the circuit is stored as an index (0..23).
    chunks = [node.find("chunk") for node in root.iter("vst3") if node.find("chunk") is not None]
    if not chunks:
        print("check-state: session file holds no plug-in state chunk")
        failures += 1
    else:
        import base64
        blob = base64.b64decode(chunks[0].text.strip())
        m = re.search(rb"<Scorchbox_Preset[^>]*/>", blob)
        attributes = dict(re.findall(r'(\w+)="([^"]*)"', m.group(0).decode())) if m else {}
        for key, value in expected.items():
            name = CHUNK_NAMES[key]
            got = attributes.get(name)
            want = round(value * 23) if key == "MODS" else value
            if got is None or abs(float(got) - want) > 1e-6:
                print(f"check-state: plug-in state chunk has {name} = {got}, expected {want}")
                failures += 1
    print(f"check-state: {len(expected)} parameters checked, {failures} mismatches")
    return 0 if failures == 0 else 1


JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64_decode(text):
    """The framework's MemoryBlock::fromBase64Encoding ("<size>." and 6-bit
    groups, least significant bits first)."""
    size, _, chars = text.partition(".")
    data = bytearray(int(size))
    for i, c in enumerate(chars):
        value = JUCE_BASE64.index(c)
        for b in range(6):
            bit = i * 6 + b
            if value & (1 << b) and bit < len(data) * 8:
                data[bit // 8] |= 1 << (bit % 8)
    return bytes(data)


def check_lv2_preset(snapshot_path, label, kvp_path):
    import os
    root = ET.parse(snapshot_path).getroot()
    failures = 0
    state = None
    for proc in root.iter("Processor"):
        if proc.get("type") != "lv2":
            continue
        node = proc.find("lv2")
        if node is None:
            continue
        if node.get("last-preset-label") != label:
            print(f"check-lv2-preset: Ardour's last preset is {node.get('last-preset-label')!r}, expected {label!r}")
            failures += 1
        folder = os.path.join(os.path.dirname(snapshot_path), "plugins", proc.get("id"), node.get("state-dir", ""))
        path = os.path.join(folder, "state.ttl")
        if os.path.exists(path):
            m = re.search(r':StateString> "([^"]+)"', open(path, encoding="utf-8").read())
            state = juce_base64_decode(m.group(1)) if m else None
    if state is None:
        print("check-lv2-preset: no saved LV2 state of the plug-in in the snapshot")
        return 1
    m = re.search(rb"<Scorchbox_Preset[^>]*/>", state)
    saved = dict(re.findall(r'(\w+)="([^"]*)"', m.group(0).decode())) if m else {}
    preset = ET.parse(kvp_path).getroot().attrib
    for name, value in preset.items():
        if name == "HQ":
            continue
        got = saved.get(name)
        same = got == value if name in ("presetName", "CircuitType") else got is not None and float(got) == float(value)
        if not same:
            print(f"check-lv2-preset: saved state has {name} = {got}, the preset {value}")
            failures += 1
    if float(saved.get("isHQ", "nan")) != 0.0:
        print(f"check-lv2-preset: saved state has isHQ = {saved.get('isHQ')}, expected 0")
        failures += 1
    print(f"check-lv2-preset: {label}: {len(preset)} attributes checked, {failures} mismatches")
    return 0 if failures == 0 else 1


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    cmd, args = argv[1], argv[2:]
    if cmd == "make-input":
        make_input(*args)
        return 0
    if cmd == "fill-take":
        fill_take(*args)
        return 0
    if cmd == "compare":
        return compare(*args)
    if cmd == "join":
        return join(*args)
    if cmd == "peak-dbfs":
        return peak_dbfs(*args)
    if cmd == "peak":
        return peak(*args)
    if cmd == "check-state":
        return check_state(*args)
    if cmd == "check-lv2-preset":
        return check_lv2_preset(*args)
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
