#!/usr/bin/env python3
"""Writes the committed seed corpora in tests/fuzz/corpus/<target>/. Run by hand when the formats change;
the audio seeds need sox (apt-get install sox) but the fuzz runs themselves do not."""
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
ROOT = os.path.dirname(os.path.dirname(HERE))


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def blob(xml):
    """The framework's binary wrapper around an XML document: magic, length, text, terminating NUL."""
    text = xml.encode("utf-8")
    return struct.pack("<II", 0x21324356, len(text)) + text + b"\0"


def params(pairs, root="KELVO_EQ"):
    children = "".join('<PARAM id="%s" value="%s"/>' % p for p in pairs)
    return '<?xml version="1.0" encoding="UTF-8"?><%s>%s</%s>' % (root, children, root)


SETTINGS = [("b0_on", "1.0"), ("b0_type", "3.0"), ("b0_freq", "30.0"), ("b0_slope", "1.0"),
            ("b1_on", "1.0"), ("b1_gain", "4.5"), ("b1_q", "2.0"), ("b1_dyn", "1.0"), ("b1_dthr", "-30.0"),
            ("b1_drat", "4.0"), ("b1_datk", "5.0"), ("b1_drel", "80.0"), ("b2_chan", "3.0"),
            ("b5_on", "1.0"), ("b5_type", "7.0"), ("b5_gain", "-3.0"),
            ("inGain", "-2.0"), ("outGain", "1.5"), ("chanMode", "1.0"), ("procMode", "1.0"),
            ("osMode", "1.0"), ("phaseFix", "1.0"), ("pfMode", "2.0"), ("polFlip", "1.0"), ("autoGain", "1.0")]

# The plug-in state blob.
write("state_blob", "settings", blob(params(SETTINGS)))
write("state_blob", "lower-case-root", blob(params(SETTINGS[:4], root="kelvo_eq")))
write("state_blob", "non-finite-values", blob(params([("b1_gain", "nan"), ("b2_freq", "1e999"), ("inGain", "-inf")])))
write("state_blob", "foreign-root", blob(params(SETTINGS[:3], root="OTHER_PLUGIN")))
write("state_blob", "truncated", blob(params(SETTINGS))[:60])
write("state_blob", "length-past-end", struct.pack("<II", 0x21324356, 0x7FFFFFFF) + b"<KELVO_EQ/>")
write("state_blob", "plain-xml", params(SETTINGS[:5]))

# Preset documents and files: three factory presets and the shapes a hand-edited file takes.
presets = sorted(os.listdir(os.path.join(ROOT, "source/resources/presets")))
for name in (presets[0], presets[23], presets[59]):
    with open(os.path.join(ROOT, "source/resources/presets", name), "rb") as f:
        write("preset_document", name, f.read())
write("preset_document", "empty-object", "{}")
write("preset_document", "array", "[1, 2, {}]")
write("preset_document", "extremes", '{"name": "x", "global": {"inGain": 1e30, "outGain": -1e30, "autoGain": 7,'
      ' "chanMode": -1, "phaseFix": 1, "phaseFixAmt": "0.5", "pfMode": 9, "polFlip": 2},'
      ' "bands": [{"i": 23, "on": 1, "type": 99, "freq": 0, "gain": -100, "q": 0, "slope": 6, "dyn": 1,'
      ' "dthr": -1e9, "drat": 0, "datk": -5, "drel": 1e9, "chan": 4, "solo": 1, "extsc": 1},'
      ' {"i": -1, "on": 1}, {"i": 24}, {"i": "3", "gain": null}, 5]}')
write("preset_document", "single-quoted", "{'global': {'inGain': 3}, 'bands': [{'i': 2, 'on': 1}]}")

# The render tool's command line, arguments separated by NUL.
for name, args in [
    ("render", ["in.wav", "out.wav"]),
    ("options", ["--block", "256", "--bit-depth=24", "--report", "--quiet", "in.aiff", "out.flac"]),
    ("hosted", ["--plugin=KELVO EQ.vst3", "--sidechain", "key.wav", "--state", "s.xml", "--preset",
                "Vocal Clarity", "--json", "a.wav", "b.wav"]),
    ("analyze", ["--analyze", "--json", "mix.flac"]),
    ("list", ["--list-presets"]),
    ("help", ["-h"]),
    ("bad-block", ["--block", "65537", "a", "b"]),
    ("missing-value", ["a", "b", "--state"]),
    ("normalize", ["--normalize", "-23.5", "--ceiling=-2", "--limit", "in.wav", "out.wav"]),
    ("album", ["--normalize=apple-music", "--album", "--jobs", "2", "--overwrite", "--output-dir", "out", "a.wav",
               "b.flac"]),
]:
    write("render_options", name, "\0".join(args))

# The render tool's --state file.
write("state_file", "parameters.xml", params(SETTINGS))
write("state_file", "saved-blob", blob(params(SETTINGS[:6])))
write("state_file", "unknown-id.xml", params([("b24_gain", "1")]))
write("state_file", "foreign-child.xml", '<KELVO_EQ><PARAM id="inGain" value="1"/><BAND n="1"/></KELVO_EQ>')
write("state_file", "foreign-root.xml", params([("inGain", "1")], root="SOMETHING_ELSE"))

# Audio files: one byte choosing the extension (0 .wav, 1 .aiff, 2 .flac, 3 .ogg), then the file.
with tempfile.TemporaryDirectory() as tmp:
    for name, selector, ext, sox_args in [
        ("pcm16-mono.wav", 0, "wav", ["-r", "8000", "-c", "1", "-b", "16"]),
        ("pcm24-stereo.wav", 0, "wav", ["-r", "44100", "-c", "2", "-b", "24"]),
        ("float32.wav", 0, "wav", ["-r", "48000", "-c", "1", "-b", "32", "-e", "floating-point"]),
        ("pcm8.wav", 0, "wav", ["-r", "8000", "-c", "2", "-b", "8"]),
        ("pcm16.aiff", 1, "aiff", ["-r", "22050", "-c", "2", "-b", "16"]),
        ("pcm16.flac", 2, "flac", ["-r", "8000", "-c", "2", "-b", "16"]),
        ("vorbis.ogg", 3, "ogg", ["-r", "8000", "-c", "1"]),
    ]:
        path = os.path.join(tmp, "seed." + ext)
        subprocess.run(["sox", "-n"] + sox_args + [path, "synth", "0.01", "sine", "440", "gain", "-6"], check=True)
        with open(path, "rb") as f:
            write("audio_file", name, bytes([selector]) + f.read())
