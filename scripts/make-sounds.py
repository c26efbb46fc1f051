#!/usr/bin/env python3
"""Writes the program's own short notification sounds as 16-bit mono WAV files.

Usage: scripts/make-sounds.py [output-folder]   (default: src/shell/sounds beside this script's repository)
The sounds are synthesised here (tones, sweeps, a little shaped noise), so the repository holds both the
recipe and its result; running the script again gives the same bytes.
"""
import math
import pathlib
import random
import struct
import sys
import wave

RATE = 22050


def envelope(t, length, attack=0.004, decay=8.0):
    """A fast attack, then an exponential fall that reaches silence at the end."""
    if t < attack:
        return t / attack
    fade = 1.0 - max(0.0, (t - (length - 0.01)) / 0.01)
    return math.exp(-decay * (t - attack)) * max(0.0, fade)


def tone(length, partials, decay=8.0, sweep=None):
    """Sine partials (frequency, weight); `sweep` moves every frequency from 1.0 to that factor."""
    samples = []
    phases = [0.0] * len(partials)
    for n in range(int(length * RATE)):
        t = n / RATE
        factor = 1.0 if sweep is None else 1.0 + (sweep - 1.0) * (t / length)
        value = 0.0
        for i, (freq, weight) in enumerate(partials):
            phases[i] += 2 * math.pi * freq * factor / RATE
            value += weight * math.sin(phases[i])
        samples.append(value * envelope(t, length, decay=decay))
    return samples


def square(length, freq, decay=8.0, sweep=None):
    return [math.copysign(1.0, s) * 0.5 * abs(s) ** 0.2 if s else 0.0 for s in tone(length, [(freq, 1.0)], decay, sweep)]


def noise(length, seed, decay=6.0, smooth=0.15):
    rng = random.Random(seed)
    value = 0.0
    samples = []
    for n in range(int(length * RATE)):
        value += smooth * (rng.uniform(-1, 1) - value)
        samples.append(value * 3.0 * envelope(n / RATE, length, attack=0.03, decay=decay))
    return samples


def silence(length):
    return [0.0] * int(length * RATE)


def notes(parts):
    out = []
    for part in parts:
        out.extend(part)
    return out


def amplitude_modulated(samples, rate):
    return [s * (0.6 + 0.4 * math.sin(2 * math.pi * rate * n / RATE)) for n, s in enumerate(samples)]


SOUNDS = {
    "Pop": lambda: tone(0.09, [(900, 1.0)], decay=30, sweep=0.35),
    "Tink": lambda: tone(0.14, [(2600, 1.0), (5200, 0.2)], decay=28),
    "Glass": lambda: tone(0.38, [(1800, 0.7), (2710, 0.4), (4020, 0.15)], decay=9),
    "Purr": lambda: amplitude_modulated(tone(0.26, [(180, 1.0), (360, 0.3)], decay=6), 32),
    "Bottle": lambda: tone(0.2, [(520, 1.0), (1040, 0.15)], decay=12, sweep=1.12),
    "Morse": lambda: notes([tone(0.045, [(800, 1.0)], decay=4), silence(0.035)] * 3),
    "Ping": lambda: tone(0.3, [(1320, 1.0), (2640, 0.1)], decay=11),
    "Frog": lambda: notes([square(0.07, 240, decay=10, sweep=0.8), silence(0.03), square(0.09, 220, decay=9, sweep=0.75)]),
    "Blow": lambda: noise(0.3, seed=7, decay=7),
    "Hero": lambda: notes([tone(0.09, [(523, 1.0)], decay=6), tone(0.09, [(659, 1.0)], decay=6),
                           tone(0.2, [(784, 1.0), (1568, 0.2)], decay=8)]),
    "Submarine": lambda: tone(0.38, [(440, 1.0), (880, 0.25), (1320, 0.1)], decay=6),
    "Funk": lambda: square(0.2, 330, decay=12, sweep=0.7),
    "Basso": lambda: tone(0.3, [(110, 1.0), (220, 0.6), (330, 0.3)], decay=7),
    "Sosumi": lambda: notes([tone(0.1, [(880, 1.0)], decay=10), tone(0.16, [(660, 1.0)], decay=10)]),
}


def write(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.6 * 32767 / peak
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(round(s * scale))) for s in samples))


def main():
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src/shell/sounds"
    folder.mkdir(parents=True, exist_ok=True)
    for name, make in SOUNDS.items():
        write(folder / f"{name}.wav", make())
    return 0


if __name__ == "__main__":
    sys.exit(main())
