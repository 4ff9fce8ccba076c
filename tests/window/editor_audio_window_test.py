#!/usr/bin/env python3
"""The editor in a real window under Xvfb while a loud programme plays through the engine in real time.

Usage (inside an X server, e.g. xvfb-run): editor_audio_window_test.py HOST_EXE OUTPUT_DIR

The host plays swelling stereo pink noise through a strong low-mid Bell, so the output clips and the problem
bar flags MUD. Two screenshots of the meter panel a moment apart must differ (the meters move) and show
lit segments; a real click on the flagged MUD marker must add the corrective Bell at the first free band,
select it and leave one "Add Band" undo step. Then the window is closed as a window manager closes it and
the host must leave cleanly. Screenshots go to OUTPUT_DIR; exits non-zero on the first failed check.
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import Driver, check_clean_exit  # noqa: E402

HOST, OUT = sys.argv[1], sys.argv[2]


def describe(s):
    return json.dumps(s["zones"]) + " band 2 " + json.dumps(s["bands"][1]) + " undo " + json.dumps(s["undo"])


def crop(shot, area, name):
    x, y, w, h = area
    path = os.path.join(OUT, name)
    subprocess.run(["/usr/bin/convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", path], check=True)
    return path


def changed_pixels(a, b):
    # ImageMagick's compare prints the number of differing pixels on stderr (exit status 1 when they differ).
    run = subprocess.run(["/usr/bin/compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    return int(float(run.stderr.split()[0]))


def lit_fraction(path):
    # Share of strongly coloured, bright pixels: lit segments; an unlit track is dark grey.
    run = subprocess.run(["/usr/bin/convert", path, "-colorspace", "HSL", "-fx", "u.g > 0.35 && u.b > 0.12 ? 1 : 0",
                          "-format", "%[fx:mean]", "info:"], capture_output=True, text=True, check=True)
    return float(run.stdout)


def zone(s, name):
    return next(z for z in s["zones"] if z["name"] == name)


driver = Driver(HOST, OUT, "editor-audio-state.json", ["--programme"])
try:
    s = driver.wait_for("the problem bar flags MUD while the programme plays",
                        lambda s: "zones" in s and zone(s, "MUD")["level"] == 2, 20.0, describe)
    if any(b["on"] > 0.5 for b in s["bands"][1:]):
        driver.fail("bands other than the boost on at the start")

    first = driver.screenshot("editor-audio-meters-1.png")
    time.sleep(0.4)
    second = driver.screenshot("editor-audio-meters-2.png")
    s = driver.state()
    a = crop(first, s["meters"], "editor-audio-meters-1-crop.png")
    b = crop(second, s["meters"], "editor-audio-meters-2-crop.png")
    changed = changed_pixels(a, b)
    lit = [lit_fraction(crop(second, track, "editor-audio-track-%d.png" % i)) for i, track in enumerate(s["meterTracks"])]
    print("meter panel: %d pixels changed; loudness and true-peak tracks lit %.2f, %.2f" % (changed, *lit))
    if changed < 300:
        driver.fail("the meters did not move between two screenshots (%d pixels changed)" % changed)
    if min(lit) < 0.25:
        driver.fail("the bars are not lit: %.2f, %.2f of their tracks" % tuple(lit))

    # A real click on the flagged zone's marker adds its corrective Bell at band 2 and selects it. The
    # finding follows the programme's swell, and a click while the zone is not flagged does nothing, so
    # the click is made again (at most twice more) if no Bell came and the zone is flagged again.
    def bell_added(s):
        return (s["bands"][1]["on"] > 0.5 and abs(s["bands"][1]["freq"] - 300) < 1
                and abs(s["bands"][1]["gain"] + 3) < 0.01 and abs(s["bands"][1]["q"] - 1.4) < 1e-3
                and s["undo"] == ["Add Band"] and s["selectedBand"] == 1)

    for attempt in range(3):
        s = driver.wait_for("the problem bar flags MUD before the click",
                            lambda s: zone(s, "MUD")["level"] == 2, 20.0, describe)
        x, y = [round(v) for v in zone(s, "MUD")["marker"]]
        driver.xdo("mousemove", x, y)
        driver.xdo("click", 1)
        deadline = time.time() + 8.0
        while time.time() < deadline and not bell_added(driver.state()):
            time.sleep(0.1)
        s = driver.state()
        if bell_added(s) or s["bands"][1]["on"] > 0.5:
            break
    if not bell_added(s):
        driver.fail("a click on the MUD marker adds the corrective Bell; last state: " + describe(s))
    if sum(1 for band in s["bands"] if band["on"] > 0.5) != 2:
        driver.fail("the click changed more than one band: " + describe(s))

    time.sleep(0.3)
    driver.screenshot("editor-audio-end.png")
    check_clean_exit(driver)
    print("PASS: meters moved (%d px) and lit; corrective Bell" % changed, s["bands"][1])
finally:
    driver.stop()
