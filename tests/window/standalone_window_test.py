#!/usr/bin/env python3
"""The real Standalone, as a user starts it, driven with real X input events (xdotool) under Xvfb.

Usage (inside an X server, e.g. xvfb-run): standalone_window_test.py STANDALONE PROBE OUTPUT_DIR

It runs twice, each time in a private home: with no sound device at all (this machine has none, so the
Standalone runs no audio blocks, as a DAW that stopped its engine), and with an ~/.asoundrc that routes
ALSA's default device to its null device (the Standalone processes silence). Each time the first preset
of the preset menu is chosen with the keyboard, a double click on the graph adds a band, a drag moves
its node, a drag on the Q knob changes its Q, a drag on the GAIN knob raises it and Ctrl+Z takes
that back. Every step is checked on the screen (the node's pixels where the graph's mapping puts them, the
knob's value box) and, once the window has been closed as a window manager closes it, in the state the
Standalone saved in its settings file. PROBE is kelvo-editor-probe, which knows the editor's layout
and reads the saved state; screenshots go to OUTPUT_DIR/standalone-<condition>-*.png.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import EditorPlace, Picture, editor_bounds, start_window_manager  # noqa: E402

STANDALONE, PROBE, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(OUT, exist_ok=True)

# The two ways the Standalone meets audio: (name, ~/.asoundrc text or None).
CONDITIONS = [
    ("no-audio", None),
    ("null-device", 'pcm.!default { type plug slave.pcm "null" }\n'),
]


class Failure(Exception):
    pass


def near(a, b, tolerance):
    return abs(a - b) <= tolerance


def probe(*args, home):
    out = subprocess.run([PROBE, *args], capture_output=True, text=True, env=dict(os.environ, HOME=home))
    if out.returncode != 0:
        raise Failure("kelvo-editor-probe %s: %s" % (" ".join(args), out.stderr.strip()))
    return json.loads(out.stdout)


def xdo(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True)
    time.sleep(0.15)


class Run:
    """One Standalone in its own home, its window found on the screen."""

    def __init__(self, condition, asoundrc):
        self.name = "standalone-" + condition
        self.home = tempfile.mkdtemp(prefix="kelvo-standalone-")
        if asoundrc:
            with open(os.path.join(self.home, ".asoundrc"), "w") as f:
                f.write(asoundrc)
        self.log_path = os.path.join(OUT, self.name + ".log")
        self.log = open(self.log_path, "w")
        self.app = subprocess.Popen([STANDALONE], stdout=self.log, stderr=subprocess.STDOUT,
                                    env=dict(os.environ, HOME=self.home), cwd=self.home)
        self.window = None
        for _ in range(120):
            found = subprocess.run(["xdotool", "search", "--name", "^KELVO EQ$"], capture_output=True, text=True)
            if found.stdout.split():
                self.window = int(found.stdout.split()[0])
                break
            time.sleep(0.5)
        if self.window is None:
            raise Failure("the Standalone's window did not appear")
        self.locate()

    def screenshot(self, step):
        path = os.path.join(OUT, "%s-%s.png" % (self.name, step))
        for _ in range(5):  # a loaded machine may fail to hand over a frame
            xwd = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=False)
            if subprocess.run(["/usr/bin/convert", "xwd:-", path], input=xwd.stdout, check=False).returncode == 0:
                return path
            time.sleep(1.0)
        raise Failure("no screenshot")

    def locate(self):
        """Waits until the editor has found its size (its first timer tick returns it to its default size,
        and a window manager that sizes windows itself answers) and keeps still on the screen."""
        last = None
        for attempt in range(30):
            time.sleep(1.0)
            bounds = editor_bounds(Picture(self.screenshot("start")))
            if bounds is not None and bounds == last:
                break
            last = bounds
        else:
            raise Failure("the editor did not settle on the screen (last seen at %s)" % (last,))
        self.left, self.top, width, height = bounds
        self.layout = probe("layout", str(width), str(height), home=self.home)
        self.place = EditorPlace(self.left, self.top, self.layout)
        print("%s: editor %d x %d at %d, %d" % (self.name, width, height, self.left, self.top))

    def threads(self):
        names = []
        for task in os.listdir("/proc/%d/task" % self.app.pid):
            with open("/proc/%d/task/%s/comm" % (self.app.pid, task)) as f:
                names.append(f.read().strip())
        return sorted(names)

    def screen(self, local):
        return self.place.screen(local)

    def graph_point(self, hz, db):
        return self.place.graph_point(hz, db)

    def park_pointer(self):
        """Over the window's title row, where no hover ring, readout or preview curve follows it."""
        xdo("mousemove", self.left + 200, max(self.top - 45, 10))

    def expect_node(self, what, hz, db, step, drawn=True):
        """A node is drawn (or none is) where the graph puts a band at hz and db; retried while a loaded
        machine paints late."""
        problem = self.place.expect_node(hz, db, lambda: self.screenshot(step), drawn)
        if problem:
            raise Failure("%s: %s" % (what, problem))

    def node_in_column(self, hz, step):
        """The level, read off the screen, of the one node drawn in the graph's column at hz."""
        x, _ = self.graph_point(hz, 0.0)
        _, top = self.graph_point(hz, 30.0)
        _, bottom = self.graph_point(hz, -30.0)
        path = self.screenshot(step)
        picture = Picture(path)
        lit_rows = [y for y in range(top, bottom) if sum(
            1 for dx in range(-3, 4) if max(picture.at(x + dx, y)) > 120) >= 5]
        if not lit_rows:
            return None
        # The longest run of lit rows is the node's disc; its middle is the node's level.
        runs, start = [], lit_rows[0]
        for a, b in zip(lit_rows, lit_rows[1:] + [None]):
            if b != a + 1:
                runs.append((a - start, start, a))
                if b is not None:
                    start = b
        _, first, last = max(runs)
        return self.place.db_for_screen_y((first + last) / 2.0)

    def knob_drag(self, knob, pixels_up):
        x, y = self.screen(self.layout[knob])
        xdo("mousemove", x, y)
        xdo("mousedown", 1)
        for i in range(1, 11):
            xdo("mousemove", x, y - pixels_up * i // 10)
        time.sleep(0.5)
        xdo("mouseup", 1)
        self.park_pointer()

    def crop(self, path, area):
        (x0, y0), (x1, y1) = [self.screen(p) for p in area]
        return subprocess.run(["/usr/bin/convert", path, "-crop", "%dx%d+%d+%d" % (x1 - x0, y1 - y0, x0, y0),
                               "+repage", "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout

    def close(self):
        """Asks the window to close as a window manager does, which is when the Standalone saves its
        settings, and returns what it saved."""
        subprocess.run(["wmctrl", "-i", "-c", hex(self.window)], check=False)
        try:
            code = self.app.wait(30)
        except subprocess.TimeoutExpired:
            self.app.kill()
            raise Failure("the Standalone did not leave on a close request")
        self.log.close()
        if code != 0:
            raise Failure("the Standalone left with status %s" % code)
        settings = os.path.join(self.home, ".config", "KELVO EQ.settings")
        return probe("settings", settings, home=self.home)["parameters"]

    def stop(self):
        if self.app.poll() is None:
            self.app.kill()
            self.app.wait()
        if not self.log.closed:
            self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)


def run_condition(condition, asoundrc):
    run = Run(condition, asoundrc)
    try:
        # The framework's ALSA device runs its own thread while it plays, and only then.
        threads = run.threads()
        if ("JUCE ALSA" in threads) != (asoundrc is not None):
            raise Failure("the Standalone %s audio (its threads: %s)"
                          % ("plays" if asoundrc is None else "does not play", ", ".join(threads)))
        preset = probe("first-preset", home=run.home)
        run.park_pointer()

        # 1. The preset menu, from the keyboard as far as its first preset: past "Default (Init)" to the
        #    first category, into it, and take its first preset.
        xdo("mousemove", *run.screen(run.layout["presetBox"]))
        xdo("click", 1)
        time.sleep(1.0)
        run.screenshot("menu")
        for key in ("Down", "Down", "Right"):
            xdo("key", key)
            time.sleep(0.3)
        run.screenshot("submenu")
        xdo("key", "Return")
        run.park_pointer()
        values = preset["parameters"]
        bells = [b for b in range(24) if values["b%d_on" % b] > 0.5 and values["b%d_type" % b] == 0
                 and abs(values["b%d_gain" % b]) >= 1.0]
        if not bells:
            raise Failure("the first preset has no Bell with gain to look for")
        for b in bells:
            run.expect_node("after choosing %s" % preset["name"], values["b%d_freq" % b], values["b%d_gain" % b],
                            "preset")
        added = next(b for b in range(24) if values["b%d_on" % b] < 0.5)

        # 2. A double click on empty graph space adds a band there (a Bell, as that band's type is).
        f1, g1 = 700.0, 12.0
        run.expect_node("before the double click", f1, g1, "before-add", drawn=False)
        xdo("mousemove", *run.graph_point(f1, g1))
        xdo("click", "--repeat", 2, "--delay", 80, 1)
        time.sleep(0.5)
        run.expect_node("after the double click", f1, g1, "added")

        # 3. A drag moves its node, held until the node has followed, as a hand does.
        f2, g2 = 1500.0, -9.0
        x0, y0 = run.graph_point(f1, g1)
        x1, y1 = run.graph_point(f2, g2)
        xdo("mousedown", 1)
        for i in range(1, 11):
            xdo("mousemove", x0 + (x1 - x0) * i // 10, y0 + (y1 - y0) * i // 10)
        time.sleep(1.0)
        xdo("mouseup", 1)
        run.park_pointer()
        run.expect_node("after the drag", f2, g2, "dragged")
        run.expect_node("after the drag, where it was", f1, g1, "dragged", drawn=False)

        # 4. A drag up on the Q knob changes the selected (the new) band's Q: its value box shows another
        #    number.
        q_box = run.layout["qValueBox"]
        before = run.crop(run.screenshot("before-q"), q_box)
        run.knob_drag("qKnob", 60)
        for _ in range(12):
            time.sleep(0.5)
            if run.crop(run.screenshot("q"), q_box) != before:
                break
        else:
            raise Failure("the Q knob's value box did not change with a drag on the knob")

        # 5. A drag up on the GAIN knob raises the band: its node leaves -9 dB for higher up its column.
        run.knob_drag("gainKnob", 40)
        raised = None
        for _ in range(12):
            time.sleep(0.5)
            raised = run.node_in_column(f2, "gain")
            if raised is not None and raised > g2 + 1.0:
                break
        else:
            raise Failure("the node did not rise with a drag on the GAIN knob (seen at %s dB)" % raised)

        # 6. Ctrl+Z takes the gain back, and only that: the node returns to -9 dB.
        xdo("key", "ctrl+z")
        run.expect_node("after Ctrl+Z", f2, g2, "undone")
        time.sleep(0.5)
        run.screenshot("end")

        # The saved state: the preset, with the band added, moved, its Q changed and its gain back.
        saved = run.close()
        keys = ("on", "freq", "gain", "q")
        mismatched = [k for k, v in values.items() if not k.startswith("b%d_" % added)
                      and not near(saved[k], v, 1e-3 * max(1.0, abs(v)))]
        if mismatched:
            raise Failure("the saved state differs from %s in %s" % (preset["name"], ", ".join(mismatched[:8])))
        band = {k: saved["b%d_%s" % (added, k)] for k in keys}
        print("%s: saved band %d %s, gain seen raised to %.1f dB" % (run.name, added + 1, band, raised))
        if band["on"] < 0.5 or not near(band["freq"], f2, f2 * 0.03) or not near(band["gain"], g2, 0.5):
            raise Failure("the saved band %d is not the moved one: %s" % (added + 1, band))
        if near(band["q"], values["b%d_q" % added], 0.01):
            raise Failure("the saved band %d kept its Q %.3f" % (added + 1, band["q"]))
        print("PASS:", run.name)
    except Failure as failure:
        run.screenshot("failure")
        raise Failure("%s: %s" % (run.name, failure))
    finally:
        run.stop()


wm = start_window_manager()
try:
    failures = []
    for condition, asoundrc in CONDITIONS:
        try:
            run_condition(condition, asoundrc)
        except Failure as failure:
            print("FAIL:", failure)
            failures.append(condition)
    sys.exit(1 if failures else 0)
finally:
    wm.terminate()
