#!/usr/bin/env python3
"""The editor in a real window under Xvfb, driven with real X input events (xdotool).

Usage (inside an X server, e.g. xvfb-run): editor_window_test.py HOST_EXE OUTPUT_DIR [--no-audio]

With --no-audio the host prepares the plug-in but never processes a block, as a DAW that stopped its
engine or switched the plug-in off: the editor must follow every edit all the same, on the screen too.

A double click on the graph adds a band, a drag moves it, the wheel changes its Q, typing into the band
panel's frequency box sets the frequency (Ctrl+Z there stays with the text), and UNDO takes the steps
back until the drag is undone; then
Ctrl+Shift+Z and Ctrl+Y redo and Ctrl+Z undoes from the keyboard, and a right click on a node selects
its band (graph and band panel) before the band menu opens in the editor's colours. Every step is
checked through the parameter values and selection the host program reports; a screenshot of the end
state is written to OUTPUT_DIR/editor-window-end.png, and one of the open menu to
OUTPUT_DIR/editor-window-menu.png. Exits non-zero on the first failed check.
"""
import json
import math
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import (Driver, bright_pixels, check_clean_exit,  # noqa: E402
                           click_as_a_stacking_window_manager_passes_it)

HOST, OUT = sys.argv[1], sys.argv[2]
NO_AUDIO = "--no-audio" in sys.argv[3:]
NAME = "editor-window-no-audio" if NO_AUDIO else "editor-window"


def describe(s):
    return json.dumps(s["bands"][0]) + " undo " + json.dumps(s["undo"])


driver = Driver(HOST, OUT, NAME + "-state.json", host_args=["--no-audio"] if NO_AUDIO else [])
fail, screenshot, state, xdo = driver.fail, driver.screenshot, driver.state, driver.xdo


def wait_for(description, predicate, seconds=5.0):
    return driver.wait_for(description, predicate, seconds, describe)


def screen_point(s, hz, db):
    g = s["graph"]
    x = g["left"] + g["width"] * math.log(hz / 20.0) / math.log(1000.0)
    y = g["top"] + g["height"] / 2 - g["height"] / 2 * db / 30.0
    ox, oy = g["origin"]
    ux, uy = g["unit"]
    return round(ox + x * (ux - ox) / 1000.0), round(oy + y * (uy - oy) / 1000.0)


def near(a, b, tolerance):
    return abs(a - b) <= tolerance


def node_drawn(what, s, name):
    """The band's node is on the screen where the host says it is drawn."""
    x, y = [round(v) for v in s["bands"][0]["node"]]
    for _ in range(10):  # a loaded machine may paint a frame or two late
        lit = bright_pixels(screenshot(name), x, y, 3)
        if lit >= 20:
            return
        time.sleep(0.3)
    fail("%s: no node drawn at %d, %d (%d of 49 pixels lit)" % (what, x, y, lit))


def dominant_colour(path, x, y, w, h):
    """The most frequent colour in an area of a screenshot, as (r, g, b)."""
    out = subprocess.run(["/usr/bin/convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                          "-format", "%c", "histogram:info:-"], capture_output=True, text=True).stdout
    best = max((int(line.split(":")[0]), line) for line in out.splitlines() if ":" in line)[1]
    rgb = best.split("(")[1].split(")")[0].split(",")[:3]
    return tuple(round(float(v)) for v in rgb)


try:
    s = state()
    time.sleep(1.0)  # the editor's first timer tick settles its size
    s = state()
    if any(b["on"] > 0.5 for b in s["bands"]):
        fail("bands on at the start")

    # 1. A double click on empty graph space adds band 1 there.
    x, y = screen_point(s, 1000.0, 6.0)
    xdo("mousemove", x, y)
    xdo("click", "--repeat", 2, "--delay", 80, 1)
    s = wait_for("double click adds a band at 1 kHz, +6 dB",
                 lambda s: s["bands"][0]["on"] > 0.5 and near(s["bands"][0]["freq"], 1000, 30)
                 and near(s["bands"][0]["gain"], 6, 0.5))
    added = dict(s["bands"][0])
    if sum(1 for b in s["bands"] if b["on"] > 0.5) != 1:
        fail("more than one band added")
    time.sleep(0.5)  # let the node's hover ring and the pointer readout settle
    node_drawn("after the double click", s, NAME + "-added.png")

    # 2. Drag the node (drawn where the band's response is: band 1 starts as a Low Cut) to 2 kHz and down.
    #    A cut has no gain, so only the frequency follows.
    s = state()
    x0, y0 = [round(v) for v in s["bands"][0]["node"]]
    x1, y1 = screen_point(s, 2000.0, -12.0)
    xdo("mousemove", x0, y0)
    xdo("mousedown", 1)
    for i in range(1, 11):
        xdo("mousemove", x0 + (x1 - x0) * i // 10, y0 + (y1 - y0) * i // 10)
    # Hold the button until the band has followed the pointer, as a hand does: a busy editor may still be
    # working through the movements, and a release handled first would end the drag short of them.
    wait_for("the band follows the drag to 2 kHz", lambda s: near(s["bands"][0]["freq"], 2000, 60), 20.0)
    xdo("mouseup", 1)
    s = wait_for("drag moves the band to 2 kHz",
                 lambda s: near(s["bands"][0]["freq"], 2000, 60) and s["bands"][0]["gain"] == added["gain"]
                 and s["undo"][:1] == ["Move Band"])
    dragged = dict(s["bands"][0])
    time.sleep(0.5)
    node_drawn("after the drag", s, NAME + "-dragged.png")

    # 3. The wheel over the node narrows it.
    xdo("mousemove", *[round(v) for v in s["bands"][0]["node"]])
    for _ in range(3):
        xdo("click", 4)
    s = wait_for("wheel up raises Q", lambda s: s["bands"][0]["q"] > dragged["q"] * 1.1)
    time.sleep(0.5)  # the wheel movement ends (one undo step)
    s = wait_for("the wheel movement is one step", lambda s: s["undo"][:1] == ["Change Q"])
    shaped_q = s["bands"][0]["q"]

    # 4. Typing into the frequency box of the band panel, opened with a click as a stacking window
    #    manager passes it on (the focus taken away first): the keys must still reach the box.
    bx, by = s["freqBox"]
    click_as_a_stacking_window_manager_passes_it(round(bx), round(by))
    time.sleep(0.3)
    # Ctrl+Z in the box takes back the typing, and once the box has nothing left to undo it still does
    # not reach the parameters: the wheel movement stays.
    xdo("key", "ctrl+a")
    xdo("type", "--delay", 50, "3k")
    xdo("key", "ctrl+z")
    xdo("key", "ctrl+z")
    time.sleep(0.3)
    s = state()
    if not near(s["bands"][0]["q"], shaped_q, 1e-6) or s["undo"][:1] != ["Change Q"]:
        fail("Ctrl+Z in the frequency box undid a parameter step: " + describe(s))
    xdo("key", "ctrl+a")
    xdo("type", "--delay", 50, "1.5k")
    xdo("key", "Return")
    s = wait_for("typing 1.5k sets 1500 Hz",
                 lambda s: near(s["bands"][0]["freq"], 1500, 0.5) and s["undo"][:1] == ["Change Band 1 Freq"])

    # 5. UNDO, step by step, back to before the drag.
    ux, uy = s["undoButton"]
    xdo("mousemove", round(ux), round(uy))
    xdo("click", 1)
    wait_for("undo takes the typed frequency back", lambda s: near(s["bands"][0]["freq"], dragged["freq"], 1))
    time.sleep(1.0)  # well apart from a double click, which a loaded machine could otherwise make of two
    xdo("click", 1)
    wait_for("undo takes the Q back", lambda s: near(s["bands"][0]["q"], dragged["q"], 1e-3))
    time.sleep(0.5)
    xdo("click", 1)
    s = wait_for("undo puts the drag back",
                 lambda s: near(s["bands"][0]["freq"], added["freq"], 1) and near(s["bands"][0]["gain"], added["gain"], 0.01))
    if s["bands"][0]["on"] < 0.5:
        fail("undo of the drag also removed the band")
    node_drawn("after undoing the drag", s, NAME + "-undone.png")

    # 6. The same steps from the keyboard, with the focus still on the UNDO button: redo the drag and the
    #    wheel, then undo the wheel again.
    time.sleep(0.5)
    xdo("key", "ctrl+shift+z")
    wait_for("Ctrl+Shift+Z redoes the drag", lambda s: near(s["bands"][0]["freq"], dragged["freq"], 1))
    xdo("key", "ctrl+y")
    wait_for("Ctrl+Y redoes the wheel", lambda s: near(s["bands"][0]["q"], shaped_q, 1e-3))
    xdo("key", "ctrl+z")
    s = wait_for("Ctrl+Z undoes the wheel again",
                 lambda s: near(s["bands"][0]["q"], dragged["q"], 1e-3) and s["undo"][:1] == ["Move Band"])

    # 7. A second band takes the selection; a right click on the first band's node selects it again, in
    #    the graph and the band panel, while its menu is open.
    time.sleep(0.5)
    x, y = screen_point(s, 150.0, -6.0)
    xdo("mousemove", x, y)
    xdo("click", "--repeat", 2, "--delay", 80, 1)
    s = wait_for("a double click adds and selects band 2",
                 lambda s: s["bands"][1]["on"] > 0.5 and s["selectedBand"] == 1 and s["panelBand"] == 1)
    time.sleep(0.5)
    mx, my = [round(v) for v in s["bands"][0]["node"]]
    xdo("mousemove", mx, my)
    xdo("click", 3)
    s = wait_for("a right click selects band 1 for its menu", lambda s: s["selectedBand"] == 0 and s["panelBand"] == 0)
    time.sleep(0.5)
    menu = screenshot(NAME + "-menu.png")
    # The menu opens below and to the right of the pointer, in the theme's panel colour (0x111316), not
    # the framework's default grey-blue.
    colour = dominant_colour(menu, mx + 6, my + 6, 60, 60)
    if any(abs(a - b) > 3 for a, b in zip(colour, (0x11, 0x13, 0x16))):
        fail("the band menu's background is %s, not the theme's panel colour" % (colour,))
    xdo("key", "Escape")
    time.sleep(0.3)
    s = state()
    if sum(1 for b in s["bands"] if b["on"] > 0.5) != 2 or s["undo"][:1] != ["Add Band"]:
        fail("the right click or the closed menu changed the bands: " + json.dumps(s["undo"]))

    time.sleep(0.3)
    screenshot(NAME + "-end.png")
    check_clean_exit(driver)
    print("PASS: add", added, "drag", dragged, "Q", shaped_q, "undo back to", s["bands"][0])
finally:
    driver.stop()
