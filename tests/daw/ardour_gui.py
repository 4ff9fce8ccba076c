#!/usr/bin/env python3
"""Drives KELVO EQ's editor inside Ardour 7's graphical interface with real X input; ardour-gui.sh sets
up the home and the session and runs this inside an X server.

usage: ardour_gui.py --wm matchbox|openbox --format VST3|LV2 --rounds N --probe PROBE --out DIR -- ARDOUR...

Opens the mixer, double-clicks the plug-in in the track's processor box, and checks the editor's window
(on top of Ardour's, whole, its default size), adds a band with a double click, drags its node, types a
frequency into the band panel, then closes the editor's window as the window manager's close button
does and opens it again, N times, checking each time that it comes back on top, whole, at the size it
had, showing the edit. Screenshots of every step go to DIR/<format>-<step>.png. Prints one line per
check and exits non-zero if any failed.
"""
import argparse
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
from window_driver import EditorPlace, Picture, editor_bounds  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--wm", required=True)
parser.add_argument("--format", required=True)
parser.add_argument("--rounds", type=int, default=2)
parser.add_argument("--probe", required=True)
parser.add_argument("--out", required=True)
# For comparing with another plug-in's window: its title, and no edits (only the window checks; the
# editor is found by a two-pixel frame in the bezel's colour, 0x7a531f, along its edges).
parser.add_argument("--title", default="KELVO EQ")
parser.add_argument("--window-only", action="store_true")
parser.add_argument("ardour", nargs="+")
args = parser.parse_args()
FMT = args.format.lower()

# Where Ardour 7.3 puts its controls in its main window of 1912 x 1176 (maximised on a 1920 x 1200
# screen), from the window's top right and top left: the "Mix" button, and the first plug-in in the only
# track's processor box in the mixer.
MIX_BUTTON = (-22, 73)
PROCESSOR_ENTRY = (442, 215)
DEFAULT_SIZE = (1400, 820)

failures = []


def check(ok, what):
    print("%s: %s %s" % ("ok  " if ok else "FAIL", args.format, what))
    if not ok:
        failures.append(what)
    return ok


def xdo(*a):
    subprocess.run(["xdotool", *[str(v) for v in a]], check=True)
    time.sleep(0.15)


def screenshot(step):
    path = os.path.join(args.out, "%s-%s.png" % (FMT, step))
    for _ in range(5):
        xwd = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=False)
        if subprocess.run(["/usr/bin/convert", "xwd:-", path], input=xwd.stdout, check=False).returncode == 0:
            return path
        time.sleep(1.0)
    return path


def windows():
    """Ardour's top-level windows as the window manager lists them: id -> (x, y, width, height, title)."""
    listed = subprocess.run(["wmctrl", "-lG"], capture_output=True, text=True).stdout
    found = {}
    for line in listed.splitlines():
        fields = line.split(None, 7)
        if len(fields) == 8:
            found[int(fields[0], 16)] = tuple(int(v) for v in fields[2:6]) + (fields[7],)
    return found


def editor_window():
    for window, (x, y, w, h, title) in windows().items():
        if args.title in title:
            return window, (x, y, w, h)
    return None, None


def stacking():
    """The managed windows, bottom to top, as the window manager says it stacks them."""
    text = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True, text=True).stdout
    return [int(v.strip().rstrip(","), 16) for v in text.split("#")[-1].split()] if "#" in text else []


def wait_for(predicate, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.5)
    return None


def client_area(window):
    """A window's area without the window manager's frame, on the screen."""
    info = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True).stdout
    value = {}
    for line in info.splitlines():
        key, _, number = line.strip().partition(":")
        if key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            value[key] = int(number)
    return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])


MAIN = None  # Ardour's main window's client area


def open_editor(step):
    xdo("mousemove", MAIN[0] + PROCESSOR_ENTRY[0], MAIN[1] + PROCESSOR_ENTRY[1])
    xdo("click", "--repeat", 2, "--delay", 80, 1)
    found = wait_for(lambda: editor_window()[0], 30)
    time.sleep(3.0)  # its first timer tick, and the window manager's answer to it
    return found


def look(step, expected_size):
    """Checks a screenshot of the open editor; returns where it is, or None."""
    window, geometry = editor_window()
    path = screenshot(step)
    if not check(window is not None, "%s: the editor's window is open" % step):
        return None
    top = stacking()
    check(top and top[-1] == window, "%s: the editor's window is on top (stacking %s, editor %s)"
          % (step, [hex(w) for w in top], hex(window)))
    x, y, w, h = geometry
    # The window manager's idea of the window may leave out its frame; look a little around it.
    bounds = editor_bounds(Picture(path), (x - 40, y - 40, w + 80, h + 80))
    if not check(bounds is not None, "%s: the whole editor is on the screen (window %s)" % (step, geometry)):
        return None
    check(bounds[2:] == expected_size, "%s: the editor is %d x %d (expected %d x %d; window %d x %d at %d, %d)"
          % ((step,) + bounds[2:] + expected_size + (w, h, x, y)))
    return bounds


def run():
    os.makedirs(args.out, exist_ok=True)
    wm_command = {"matchbox": ["matchbox-window-manager", "-use_titlebar", "yes"], "openbox": ["openbox"]}[args.wm]
    wm = subprocess.Popen(wm_command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    log = open(os.path.join(args.out, FMT + "-ardour.log"), "w")
    ardour = subprocess.Popen(args.ardour, stdout=log, stderr=subprocess.STDOUT)
    try:
        main = wait_for(lambda: [w for w, v in windows().items() if v[4].endswith("- Ardour")], 120)
        if not check(bool(main), "Ardour's main window opened"):
            return
        # A stacking window manager leaves it at the size it asks for; matchbox maximises it.
        subprocess.run(["wmctrl", "-i", "-r", hex(main[0]), "-b", "add,maximized_vert,maximized_horz"], check=False)
        time.sleep(10.0)  # the session loads and the engine starts
        global MAIN
        MAIN = client_area(main[0])
        xdo("mousemove", MAIN[0] + MAIN[2] + MIX_BUTTON[0], MAIN[1] + MIX_BUTTON[1])
        xdo("click", 1)
        time.sleep(3.0)
        screenshot("mixer")

        if not check(open_editor("opened") is not None, "a double click on the plug-in opens its editor"):
            screenshot("not-opened")
            return
        bounds = look("opened", DEFAULT_SIZE)
        if bounds is None:
            return
        size = tuple(bounds[2:])
        if args.window_only:
            return reopen(size, None, None)
        probe = subprocess.run([args.probe, "layout", str(size[0]), str(size[1])], capture_output=True, text=True)
        place = EditorPlace(bounds[0], bounds[1], json.loads(probe.stdout))

        # The edit: a double click adds a band (the next free one, a Bell), a drag moves it, and the
        # frequency typed into its value box moves it again; the keys reach the box only while the
        # editor keeps the keyboard focus.
        xdo("mousemove", *place.graph_point(700.0, 12.0))
        xdo("click", "--repeat", 2, "--delay", 80, 1)
        time.sleep(0.5)
        problem = place.expect_node(700.0, 12.0, lambda: screenshot("added"))
        check(problem is None, "a double click adds a band at 700 Hz, +12 dB (%s)" % (problem or "drawn"))
        x0, y0 = place.graph_point(700.0, 12.0)
        x1, y1 = place.graph_point(3000.0, -9.0)
        xdo("mousedown", 1)
        for i in range(1, 11):
            xdo("mousemove", x0 + (x1 - x0) * i // 10, y0 + (y1 - y0) * i // 10)
        time.sleep(1.0)
        xdo("mouseup", 1)
        problem = place.expect_node(3000.0, -9.0, lambda: screenshot("dragged"))
        check(problem is None, "a drag moves the node to 3 kHz, -9 dB (%s)" % (problem or "drawn"))
        def type_frequency(step):
            xdo("mousemove", *place.screen(place.layout["freqValueBox"]))
            xdo("click", "--repeat", 2, "--delay", 80, 1)
            time.sleep(0.5)
            xdo("key", "ctrl+a")
            xdo("type", "--delay", 50, "1.5k")
            xdo("key", "Return")
            xdo("mousemove", *place.screen((60, 30)))  # over the logo, where nothing follows the pointer
            return place.expect_node(1500.0, -9.0, lambda: screenshot(step), tries=6)

        problem = type_frequency("typed")
        if problem is not None:
            # Ardour keeps the keys for its own shortcuts unless its plug-in window's keyboard button
            # (right end of the window's tool row, above the editor) hands them to the plug-in; whether
            # the plug-in gets them without it depends on the window manager.
            print("note: %s typing reached Ardour, not the editor (%s); again with Ardour's keyboard button on"
                  % (args.format, problem))
            xdo("mousemove", place.left + DEFAULT_SIZE[0] - 23, place.top - 20)
            xdo("click", 1)
            time.sleep(0.5)
            problem = type_frequency("typed-keyboard-button")
        check(problem is None, "typing 1.5k moves the node to 1.5 kHz (%s)" % (problem or "drawn"))
        edited = (1500.0, -9.0) if problem is None else (3000.0, -9.0)  # where the edit left the node

        reopen(size, place, edited)
    finally:
        ardour.terminate()
        try:
            ardour.wait(30)
        except subprocess.TimeoutExpired:
            ardour.kill()
        log.close()
        wm.terminate()


def reopen(size, place, edited):
    """Closes the editor's window as the window manager's close button does and opens it again, the
    given number of rounds, checking each time that it is back on top, whole and at its size, with the
    edit (if any) shown."""
    for round in range(1, args.rounds + 1):
        window, _ = editor_window()
        # What the window manager's close button sends.
        subprocess.run(["wmctrl", "-i", "-c", hex(window)], check=False)
        closed = wait_for(lambda: editor_window()[0] is None, 15)
        screenshot("closed-%d" % round)
        if not check(bool(closed), "round %d: the editor's window closes" % round):
            return
        time.sleep(1.0)
        if not check(open_editor("reopened-%d" % round) is not None, "round %d: the editor opens again" % round):
            screenshot("not-reopened-%d" % round)
            return
        bounds = look("reopened-%d" % round, size)
        if bounds is None or place is None:
            continue
        place = EditorPlace(bounds[0], bounds[1], place.layout)
        problem = place.expect_node(*edited, lambda: screenshot("reopened-%d" % round), tries=4)
        check(problem is None, "round %d: the edit is shown again (%s)" % (round, problem or "drawn"))


run()
print("%s %s under %s: %s" % ("PASS" if not failures else "FAIL", args.format, args.wm,
                              "every check passed" if not failures else "%d checks failed" % len(failures)))
sys.exit(1 if failures else 0)
