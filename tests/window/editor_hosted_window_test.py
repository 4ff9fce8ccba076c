#!/usr/bin/env python3
"""The built VST3 and LV2, loaded through the framework's hosting as a DAW loads them, show the same editor
as the processor linked into the host program.

Usage (inside an X server, e.g. xvfb-run): editor_hosted_window_test.py HOST_EXE OUTPUT_DIR VST3_BUNDLE LV2_BUNDLE LV2_URI

Each opens in a real window in its default state with silence playing; the editor's area of a screenshot
must match the linked editor's within a small tolerance (a few pixels may differ with the moment each was
taken), and each host must leave cleanly when its window is closed. Exits non-zero on the first failure.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import Driver, check_clean_exit, start_window_manager  # noqa: E402

HOST, OUT, VST3, LV2_BUNDLE, LV2_URI = sys.argv[1:6]

# A private home: JUCE's LV2 hosting finds the bundle in ~/.lv2, and the instance bus keeps its folder
# there, so other instances on the machine do not show up as linked.
home = tempfile.mkdtemp(prefix="kelvo-hosted-")
os.makedirs(os.path.join(home, ".lv2"))
os.symlink(os.path.abspath(LV2_BUNDLE), os.path.join(home, ".lv2", os.path.basename(LV2_BUNDLE.rstrip("/"))))
env = dict(os.environ, HOME=home)


def compare(linked, picture, name):
    """How many of the picture's pixels differ from the linked editor's picture."""
    run = subprocess.run(["/usr/bin/compare", "-metric", "AE", "-fuzz", "6%", linked, picture,
                          os.path.join(OUT, "editor-hosted-%s-difference.png" % name)],
                         capture_output=True, text=True)
    differing = int(float(run.stderr.split()[0]))
    return differing


def editor_picture(name, args, reference=None):
    """Opens a host and takes the picture of its editor; with a reference picture, takes it again (a few
    times, a second and a half apart) while it differs from the reference by more than the tolerance, so
    a frame caught mid-paint on a busy machine is not taken for the editor's look. Returns the picture,
    its size and, with a reference, how many pixels differ."""
    driver = Driver(HOST, OUT, "editor-hosted-%s-state.json" % name, args, env, own_window_manager=False)
    try:
        driver.wait_for(name + " opens its editor", lambda s: "editor" in s, 30.0, lambda s: str(s))
        driver.xdo("mousemove", 0, 0)  # no hover read-out on the graph
        time.sleep(2.5)  # painted, and the first timer ticks settled
        picture = os.path.join(OUT, "editor-hosted-%s.png" % name)
        for attempt in range(5):
            s = driver.state()
            shot = driver.screenshot("editor-hosted-%s-screen.png" % name)
            x, y, w, h = s["editor"]
            subprocess.run(["/usr/bin/convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", picture],
                           check=True)
            if reference is None or (w, h) != reference[1]:
                break
            differing = compare(reference[0], picture, name)
            if differing / float(w * h) <= TOLERANCE:
                break
            print("%s editor, attempt %d: %d pixels differ; looking again" % (name, attempt + 1, differing))
            time.sleep(1.5)
        check_clean_exit(driver)
        return picture, (w, h), (differing if reference is not None and (w, h) == reference[1] else None)
    finally:
        driver.stop()


TOLERANCE = 0.005

wm = start_window_manager()
try:
    linked, linked_size, _ = editor_picture("linked", ["--default-state"])
    for name, spec in (("vst3", VST3), ("lv2", LV2_URI)):
        picture, size, differing = editor_picture(name, ["--plugin", spec], (linked, linked_size))
        if size != linked_size:
            print("FAIL: the %s editor is %s, the linked one %s" % (name, size, linked_size))
            sys.exit(1)
        share = differing / float(size[0] * size[1])
        print("%s editor: %d pixels (%.3f %%) differ from the linked editor" % (name, differing, 100 * share))
        if share > TOLERANCE:
            print("FAIL: the %s editor does not look like the linked one" % name)
            sys.exit(1)
    print("PASS: the VST3 and LV2 editors match the linked editor")
finally:
    wm.terminate()
    shutil.rmtree(home, ignore_errors=True)
