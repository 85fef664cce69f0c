#!/usr/bin/python3
"""The kit sheet: every fitted hit of the measured instrument table rendered
one after another to a WAV (tools/sheet/render.js), and beside it a PNG that
shows, per recorded instrument, each hit's first 20 ms as a waveform and its
first second as a spectrogram, labelled with set, hit index, kind and level.

    tools/sheet/sheet.py out/sheet/kit.wav [--only SET[:I,J,...]]... \\
        [--length S] [--gap S] [--rate HZ]

The PNG takes the WAV's name with .png. Debian's python3 with
python3-matplotlib and python3-numpy; node on the PATH.
"""

import argparse
import json
import os
import subprocess
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
WAVE_MS = 20
SPEC_S = 1.0
FFT = 2048  # about 23 Hz a bin at 48 kHz: the frame drum's low modes stay apart
HOP = 256
FLOOR_DB = 90  # the spectrograms' range below the loudest cell of the sheet
PER_ROW = 4  # hits per row, each a waveform and a spectrogram
SET_TITLES = {
    "barrel": "barrel (small barrel drum)",
    "tiny": "tiny (tiny drum)",
    "frame": "frame (frame drum)",
    "cymbal": "cymbal (pair of finger cymbals)",
}


def read_wav_float(path):
    """Samples of a mono 32-bit float WAV, as render.js writes it."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    at = 12
    while at + 8 <= len(data):
        tag, size = data[at : at + 4], int.from_bytes(data[at + 4 : at + 8], "little")
        if tag == b"data":
            return np.frombuffer(data[at + 8 : at + 8 + size], dtype="<f4")
        at += 8 + size + (size & 1)
    raise ValueError(f"{path}: no data chunk")


def spectrogram(x, rate):
    """Power in dB per frame and bin over the first second; Hann window,
    frames centred on their times (the hit's own samples past the second
    fill the last frames, so that its cut shows nowhere)."""
    n = min(len(x), int(SPEC_S * rate))
    tail = x[n : n + FFT // 2]
    x = np.concatenate([np.zeros(FFT // 2), x[:n], tail, np.zeros(FFT // 2 - len(tail))])
    frames = 1 + n // HOP
    idx = np.arange(FFT)[None, :] + HOP * np.arange(frames)[:, None]
    win = np.hanning(FFT)
    power = np.abs(np.fft.rfft(x[idx] * win, axis=1)) ** 2 / np.sum(win**2)
    times = np.arange(frames) * HOP / rate
    freqs = np.fft.rfftfreq(FFT, 1 / rate)
    return times, freqs, 10 * np.log10(power.T + 1e-30)


def draw(index, samples, png):
    rate = index["rate"]
    hits = index["hits"]
    sets = []
    for h in hits:
        if h["set"] not in sets:
            sets.append(h["set"])
    by_set = {s: [h for h in hits if h["set"] == s] for s in sets}
    rows = [(s, by_set[s][k : k + PER_ROW]) for s in sets for k in range(0, len(by_set[s]), PER_ROW)]

    specs = {}
    for h in hits:
        x = samples[h["start"] : h["start"] + h["length"]]
        specs[(h["set"], h["index"])] = spectrogram(x, rate)
    top = max(s[2].max() for s in specs.values())

    heading = 0.35  # inches above a set's first row for its name
    row_h = 1.75
    fig_h = len(rows) * row_h + len(sets) * heading + 0.9
    fig = plt.figure(figsize=(4.6 * PER_ROW, fig_h), dpi=90)
    gain = index.get("gainDb", 0.0)
    fig.suptitle(
        f"Vellumet measured instrument table: {len(hits)} fitted hits, each alone at its recording's size "
        f"(waveform: first {WAVE_MS} ms; spectrogram: first second, log frequency, "
        f"{FLOOR_DB} dB range; WAV gain {gain:+.1f} dB)",
        fontsize=11,
        y=1 - 0.25 / fig_h,
    )
    y = fig_h - 0.9
    n_wave = int(WAVE_MS * rate / 1000)
    t_wave = np.arange(n_wave) / rate * 1000
    last_set = None
    for s, row in rows:
        if s != last_set:
            fig.text(0.01, (y - 0.1) / fig_h, SET_TITLES.get(s, s), fontsize=12, weight="bold", va="top")
            y -= heading
            last_set = s
        y -= row_h
        for k, h in enumerate(row):
            x0 = k / PER_ROW
            w = 1 / PER_ROW
            ax_w = fig.add_axes([x0 + 0.06 * w, (y + 0.3) / fig_h, 0.34 * w, (row_h - 0.6) / fig_h])
            ax_s = fig.add_axes([x0 + 0.47 * w, (y + 0.3) / fig_h, 0.5 * w, (row_h - 0.6) / fig_h])
            x = samples[h["start"] : h["start"] + n_wave]
            ax_w.plot(t_wave[: len(x)], x, lw=0.7, color="#1f4e79")
            ax_w.axhline(0, color="#999999", lw=0.4)
            lim = max(1e-9, float(np.max(np.abs(x)))) * 1.1
            ax_w.set_ylim(-lim, lim)
            ax_w.set_xlim(0, WAVE_MS)
            ax_w.tick_params(labelsize=6, length=2, pad=1)
            ax_w.set_xlabel("ms", fontsize=6, labelpad=0)
            label = f"{h['set']} {h['index']}  {h['kind']}  {h['db']:g} dB"
            ax_w.set_title(label, fontsize=8, loc="left", pad=2)
            times, freqs, db = specs[(h["set"], h["index"])]
            keep = freqs >= 40
            ax_s.pcolormesh(
                times, freqs[keep], db[keep], vmin=top - FLOOR_DB, vmax=top, cmap="magma", shading="auto", rasterized=True
            )
            ax_s.set_yscale("log")
            ax_s.set_ylim(40, min(20000, rate / 2))
            ax_s.set_xlim(0, SPEC_S)
            ax_s.set_yticks([100, 1000, 10000])
            ax_s.set_yticklabels(["100", "1k", "10k"])
            ax_s.tick_params(labelsize=6, length=2, pad=1)
            ax_s.set_xlabel("s", fontsize=6, labelpad=0)
    fig.savefig(png)
    plt.close(fig)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("wav", help="the WAV to write; the PNG goes beside it")
    ap.add_argument("--only", action="append", default=[], metavar="SET[:I,J,...]", help="only these sets or hits")
    ap.add_argument("--length", type=float, default=1.2, help="seconds of each hit (default 1.2)")
    ap.add_argument("--gap", type=float, default=0.3, help="seconds of silence after each hit (default 0.3)")
    ap.add_argument("--rate", type=int, default=48000, help="sample rate (default 48000)")
    a = ap.parse_args()
    cmd = ["node", os.path.join(HERE, "render.js"), a.wav, "--length", str(a.length), "--gap", str(a.gap)]
    cmd += ["--rate", str(a.rate)]
    for o in a.only:
        cmd += ["--only", o]
    done = subprocess.run(cmd, stdout=subprocess.PIPE, check=False)
    if done.returncode != 0:
        sys.exit(done.returncode)
    index = json.loads(done.stdout)
    png = os.path.splitext(a.wav)[0] + ".png"
    draw(index, read_wav_float(a.wav), png)
    print(f"wrote {a.wav} ({len(index['hits'])} hits) and {png}")


if __name__ == "__main__":
    main()
