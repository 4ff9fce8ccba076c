#!/usr/bin/python3
"""Compare host renders of KELVO EQ with the kelvo-render reference.

usage: compare.py [--check] INPUT.wav REFERENCE.wav LABEL=CANDIDATE.wav [LABEL=CANDIDATE.wav ...]

For every candidate (and the reference itself) it prints
  * the lag that best aligns it with the reference (FFT cross-correlation, +-8192 samples),
  * the RMS level difference against the reference, per channel,
  * the largest absolute sample difference and the RMS of the difference after alignment
    (also as "null depth" = difference level relative to the reference level),
  * the gain of the whole chain at a few frequencies relative to INPUT (Welch H1 estimate),
    to show that the +6 dB bell at 1 kHz is really there.
Without --check the exit status is 0 and the numbers are the result. With --check every candidate
must also pass the verdict in verdict() (a line "FAIL label: why" each, exit status 1): a render
through a bundle equals the built-in one from the first sample; a host's bounce or export has the
reference's level (silence fails) and nulls against it, including the start of the file.
"""
import sys
import warnings

import numpy as np
import scipy.io.wavfile as wavfile
import scipy.signal as sig

MAXLAG = 8192
EDGE = 4800  # ignore 0.1 s at both ends when measuring differences (start-up / tail)
FREQS = [100, 500, 707, 1000, 1414, 2000, 5000]


def load(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", wavfile.WavFileWarning)
        rate, data = wavfile.read(path)
    if data.dtype == np.int16:
        data = data.astype(np.float64) / 32768.0
    elif data.dtype == np.int32:
        data = data.astype(np.float64) / 2147483648.0
    else:
        data = data.astype(np.float64)
    if data.ndim == 1:
        data = data[:, None]
    return rate, data


def db(x):
    return 20.0 * np.log10(max(float(x), 1e-30))


def rms(x):
    return float(np.sqrt(np.mean(np.square(x))))


def best_lag(ref, cand):
    """lag L such that cand[n + L] ~ ref[n] (positive: candidate is late)."""
    a = ref[:, 0]
    b = cand[:, 0]
    n = len(a) + len(b)
    nfft = 1 << (n - 1).bit_length()
    xc = np.fft.irfft(np.fft.rfft(b, nfft) * np.conj(np.fft.rfft(a, nfft)), nfft)
    lags = np.concatenate([np.arange(0, MAXLAG + 1), np.arange(-MAXLAG, 0)])
    vals = np.concatenate([xc[: MAXLAG + 1], xc[-MAXLAG:]])
    return int(lags[np.argmax(vals)])


def align(ref, cand, lag):
    if lag >= 0:
        c = cand[lag:]
        r = ref
    else:
        c = cand
        r = ref[-lag:]
    n = min(len(r), len(c))
    return r[:n], c[:n]


def gains(inp, out, rate):
    """H1 transfer-function magnitude (dB) of out vs inp at FREQS, channel 0 and 1."""
    res = []
    for ch in range(min(inp.shape[1], out.shape[1])):
        f, pxy = sig.csd(inp[:, ch], out[:, ch], fs=rate, nperseg=16384)
        _, pxx = sig.welch(inp[:, ch], fs=rate, nperseg=16384)
        h = np.abs(pxy) / np.maximum(pxx, 1e-30)
        res.append([db(np.interp(fr, f, h)) for fr in FREQS])
    return res


# Verdict thresholds. Renders through a bundle must equal the built-in render to float rounding from
# the first sample. A host's output may differ by the host's own fades at the region's ends, so its
# start is judged after START_SKIP samples, far earlier than a wrong kernel start would show.
RENDER_MAX_DIFF = 1e-5
HOST_NULL_DB = -90.0
HOST_LEVEL_DB = 0.05
HOST_START_MAX_DIFF = 1e-3
START_SKIP = 128
SILENCE_DBFS = -80.0


def verdict(label, ref, out, lag):
    """Reasons why a candidate fails, or an empty list."""
    why = []
    if not np.all(np.isfinite(out)):
        return ["non-finite samples (NaN or infinity)"]
    r_all, c_all = align(ref, out, lag)
    if db(rms(c_all)) < SILENCE_DBFS:
        return [f"silent (RMS {db(rms(c_all)):.1f} dBFS)"]
    if label.startswith("render-"):
        if lag != 0:
            why.append(f"lag {lag}")
        maxd = float(np.max(np.abs(c_all - r_all)))
        if maxd > RENDER_MAX_DIFF:
            first = int(np.argmax(np.max(np.abs(c_all - r_all), axis=1) > RENDER_MAX_DIFF))
            why.append(f"max |diff| {maxd:.3e} (first over {RENDER_MAX_DIFF:g} at sample {first})")
        return why
    r2, c2 = r_all[EDGE:-EDGE], c_all[EDGE:-EDGE]
    for ch in range(2):
        lvl = db(rms(c2[:, ch])) - db(rms(r2[:, ch]))
        if abs(lvl) > HOST_LEVEL_DB:
            why.append(f"level {lvl:+.3f} dB on channel {ch}")
    null = db(rms(c2 - r2)) - db(rms(r2))
    if null > HOST_NULL_DB:
        why.append(f"null depth {null:.1f} dB")
    start = np.abs(c_all[START_SKIP:EDGE] - r_all[START_SKIP:EDGE])
    if start.size and float(np.max(start)) > HOST_START_MAX_DIFF:
        first = START_SKIP + int(np.argmax(np.max(start, axis=1) > HOST_START_MAX_DIFF))
        why.append(f"start differs: max |diff| {float(np.max(start)):.3e} in samples {START_SKIP}..{EDGE} "
                   f"(first at {first})")
    return why


def main():
    args = sys.argv[1:]
    check = bool(args) and args[0] == "--check"
    if check:
        args = args[1:]
    if len(args) < 3:
        print(__doc__)
        return 2
    rate_in, inp = load(args[0])
    rate_ref, ref = load(args[1])
    cands = [("reference", args[1])]
    for a in args[2:]:
        label, _, path = a.partition("=")
        cands.append((label, path))

    print(f"input     : {args[0]}  {rate_in} Hz  {inp.shape[0]} samples x {inp.shape[1]} ch  "
          f"RMS {db(rms(inp[:, 0])):.2f} / {db(rms(inp[:, 1])):.2f} dBFS")
    print(f"reference : {args[1]}  {rate_ref} Hz  {ref.shape[0]} samples x {ref.shape[1]} ch")
    print()
    print("gain vs input (dB) at " + ", ".join(f"{f} Hz" for f in FREQS) + "   [left | right]")
    for label, path in cands:
        rate, out = load(path)
        lag = best_lag(inp, out)
        i2, o2 = align(inp, out, lag)
        g = gains(i2, o2, rate)
        print(f"  {label:28s} lag {lag:+5d}  L: " + " ".join(f"{x:+6.2f}" for x in g[0])
              + "  | R: " + " ".join(f"{x:+6.2f}" for x in g[1]))
    print()
    hdr = (f"{'candidate':28s} {'rate':>6s} {'samples':>8s} {'lag':>6s} {'level diff L/R (dB)':>21s} "
           f"{'max |diff|':>11s} {'max |diff| dBFS':>15s} {'diff RMS dBFS':>13s} {'null depth dB':>13s} {'max|diff| all':>14s}")
    print(f"  (level/diff columns exclude the first and last {EDGE} samples; 'max|diff| all' is over the whole aligned file)")
    print(hdr)
    failures = []
    for label, path in cands[1:]:
        rate, out = load(path)
        if rate != rate_ref:
            print(f"{label:28s} sample rate {rate} differs from the reference ({rate_ref}); skipped")
            continue
        lag = best_lag(ref, out)
        r_all, c_all = align(ref, out, lag)
        maxd_all = float(np.max(np.abs(c_all - r_all)))
        r2, c2 = r_all[EDGE:-EDGE], c_all[EDGE:-EDGE]
        lvl = [db(rms(c2[:, ch])) - db(rms(r2[:, ch])) for ch in range(2)]
        d = c2 - r2
        maxd = float(np.max(np.abs(d)))
        drms = rms(d)
        null = db(drms) - db(rms(r2))
        print(f"{label:28s} {rate:6d} {out.shape[0]:8d} {lag:+6d} {lvl[0]:+10.5f} {lvl[1]:+10.5f} "
              f"{maxd:11.3e} {db(maxd):15.1f} {db(drms):13.1f} {null:13.1f} {maxd_all:14.3e}")
        if check:
            failures += [f"FAIL {label}: {w}" for w in verdict(label, ref, out, lag)]
    if check:
        print()
        print("\n".join(failures) if failures else "every candidate passed")
        return 1 if failures else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
