"""Shared by the real-window tests: drives kelvo-editor-window (the editor in a real window under Xvfb)
with real X input (xdotool), reads the state file it writes, and takes screenshots with xwd."""
import ctypes
import json
import math
import os
import subprocess
import sys
import time


def click_as_a_stacking_window_manager_passes_it(x, y):
    """A left click at (x, y) that reaches the window under the pointer as under a stacking window manager
    (openbox): the manager takes the press first, moves the keyboard focus away (to its client's top-level
    window; here the root), and only then lets the press and the release through together. The window
    clicked into takes the focus back while it handles them, so it learns of that only after the click."""
    x11, xtst = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    for f in (x11.XDefaultRootWindow, x11.XGrabServer, x11.XUngrabServer, x11.XCloseDisplay):
        f.argtypes = [ctypes.c_void_p]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    display = x11.XOpenDisplay(None)
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    x11.XSync(display, 0)
    time.sleep(0.2)
    # Holding the server makes the window see the focus change, the press and the release in one go.
    x11.XGrabServer(display)
    x11.XSetInputFocus(display, x11.XDefaultRootWindow(display), 1, 0)  # RevertToPointerRoot, CurrentTime
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XUngrabServer(display)
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)
    time.sleep(0.15)


def start_window_manager():
    wm = subprocess.Popen(["matchbox-window-manager", "-use_titlebar", "no"])
    time.sleep(1.0)
    return wm


class Driver:
    def __init__(self, host, out, state_name, host_args=(), env=None, own_window_manager=True):
        """A driver that runs several hosts one after another keeps one window manager running for all of
        them (own_window_manager False and start_window_manager() once): Xvfb resets when its last client
        leaves, and a client that connects meanwhile is refused."""
        self.out = out
        os.makedirs(out, exist_ok=True)
        self.state_path = os.path.join(out, state_name)
        self.failure_name = os.path.splitext(state_name)[0] + "-failure.png"
        if os.path.exists(self.state_path):
            os.remove(self.state_path)
        self.wm = start_window_manager() if own_window_manager else None
        self.log_path = os.path.join(out, os.path.splitext(state_name)[0] + ".log")
        self.log = open(self.log_path, "w")
        self.host = subprocess.Popen([host, *host_args, self.state_path], stdout=self.log, stderr=subprocess.STDOUT,
                                     env=env)

    def fail(self, message):
        print("FAIL:", message)
        self.screenshot(self.failure_name)
        sys.exit(1)

    def screenshot(self, name):
        path = os.path.join(self.out, name)
        xwd = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=False)
        subprocess.run(["/usr/bin/convert", "xwd:-", path], input=xwd.stdout, check=False)
        print("screenshot:", path)
        return path

    def state(self):
        for _ in range(50):
            try:
                with open(self.state_path) as f:
                    return json.load(f)
            except (OSError, ValueError):
                time.sleep(0.1)
        self.fail("the host wrote no state")

    def wait_for(self, description, predicate, seconds=5.0, describe=lambda s: ""):
        deadline = time.time() + seconds
        while time.time() < deadline:
            s = self.state()
            if predicate(s):
                return s
            time.sleep(0.1)
        self.fail(description + "; last state: " + describe(s))

    def xdo(self, *args):
        subprocess.run(["xdotool", *[str(a) for a in args]], check=True)
        time.sleep(0.15)

    def close(self):
        """Asks the window to close as a window manager does and returns the host's exit code and output;
        a host that does not leave in time is killed."""
        # JUCE names the window in WM_NAME only, which wmctrl does not match by title: find it by its id.
        found = subprocess.run(["xdotool", "search", "--name", "KELVO EQ editor test"], capture_output=True, text=True)
        for window in found.stdout.split():
            subprocess.run(["wmctrl", "-i", "-c", hex(int(window))], check=False)
        try:
            code = self.host.wait(15)
        except subprocess.TimeoutExpired:
            self.host.kill()
            code = None
        if self.wm:
            self.wm.terminate()
        self.log.close()
        with open(self.log_path) as f:
            return code, f.read()

    def stop(self):
        if self.host.poll() is None:
            self.host.terminate()
            try:
                self.host.wait(5)
            except subprocess.TimeoutExpired:
                self.host.kill()
        if self.wm:
            self.wm.terminate()


def check_clean_exit(driver):
    """The host leaves on a close request with status 0 and JUCE's leak detector (active in debug builds)
    reports nothing."""
    code, output = driver.close()
    if code != 0:
        driver.fail("the host did not exit cleanly on a close request (status %s): %s" % (code, output[-2000:]))
    if "Leaked objects detected" in output:
        driver.fail("JUCE reported leaked objects at exit:\n" + output[-4000:])


def bright_pixels(path, x, y, radius):
    """How many pixels of the square of the given radius around (x, y) in a screenshot are lit (a channel
    above 120): a node drawn there lights most of them, the dark plot next to none."""
    size = 2 * radius + 1
    text = subprocess.run(["/usr/bin/convert", path, "-crop", "%dx%d+%d+%d" % (size, size, x - radius, y - radius),
                           "+repage", "-depth", "8", "txt:-"], capture_output=True, text=True, check=True).stdout
    lit = 0
    for line in text.splitlines()[1:]:
        values = line.split("(", 1)[1].split(")", 1)[0].split(",")
        if max(float(v) for v in values[:3]) > 120:
            lit += 1
    return lit


class Picture:
    """A screenshot's pixels, read once through ImageMagick as a binary PPM (no imaging module needed)."""

    def __init__(self, path):
        data = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                              check=True).stdout
        fields, at = [], 0
        while len(fields) < 4:  # magic, width, height, maximum, between whitespace and comment lines
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at) + 1
                continue
            end = at
            while data[end] not in b" \t\n\r":
                end += 1
            if end > at:
                fields.append(data[at:end])
            at = end + 1
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[at:]

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])


GOLD_DEEP = (0x7a, 0x53, 0x1f)  # the editor's outer bezel, two pixels wide along its edges


def editor_bounds(picture, area=None):
    """The editor's place on a screenshot (x, y, width, height), from its outer bezel, searched inside
    area (x, y, width, height; default the whole picture) across its middle: hosts draw their own title
    rows, bars and tool rows around it and window managers decide the windows' sizes. None when the
    bezel is not all there (the editor covered, or not drawn yet)."""
    ax, ay, aw, ah = area or (0, 0, picture.width, picture.height)
    ax, ay = max(ax, 0), max(ay, 0)
    aw, ah = min(aw, picture.width - ax), min(ah, picture.height - ay)
    mx, my = ax + aw // 2, ay + ah // 2

    def bezel(point):
        return all(abs(a - b) <= 6 for a, b in zip(picture.at(*point), GOLD_DEEP))

    def first(points):
        for here, after in zip(points, points[1:]):
            if bezel(here) and bezel(after):
                return here
        return None

    top = first([(mx, y) for y in range(ay, ay + ah)])
    bottom = first([(mx, y) for y in reversed(range(ay, ay + ah))])
    left = first([(x, my) for x in range(ax, ax + aw)])
    right = first([(x, my) for x in reversed(range(ax, ax + aw))])
    if None in (top, bottom, left, right):
        return None
    return left[0], top[1], right[0] + 1 - left[0], bottom[1] + 1 - top[1]


class EditorPlace:
    """An editor found on the screen at (left, top), with the layout kelvo-editor-probe reports for its
    size: screen positions of its parts and of levels and frequencies on its graph."""

    def __init__(self, left, top, layout):
        self.left, self.top, self.layout = left, top, layout

    def screen(self, local):
        return round(self.left + local[0]), round(self.top + local[1])

    def graph_point(self, hz, db):
        g = self.layout["graph"]
        x = g["left"] + g["width"] * math.log(hz / 20.0) / math.log(1000.0)
        y = g["top"] + g["height"] / 2 - g["height"] / 2 * db / 30.0
        ox, oy = g["origin"]
        ux, uy = g["unit"]
        return self.screen((ox + x * (ux - ox) / 1000.0, oy + y * (uy - oy) / 1000.0))

    def db_for_screen_y(self, y):
        g = self.layout["graph"]
        oy, uy = g["origin"][1], g["unit"][1]
        local = (y - self.top - oy) * 1000.0 / (uy - oy)
        return (g["top"] + g["height"] / 2 - local) * 30.0 / (g["height"] / 2)

    def expect_node(self, hz, db, screenshot, drawn=True, tries=12):
        """Whether a node is drawn (or none is) where the graph puts a band at hz and db, looked for on
        fresh screenshots while a loaded machine paints late: None when it is as expected, else what
        was seen."""
        x, y = self.graph_point(hz, db)
        for _ in range(tries):
            lit = bright_pixels(screenshot(), x, y, 3)
            if (lit >= 20) == drawn and (drawn or lit < 10):
                return None
            time.sleep(0.5)
        return "%s node at %d, %d (%d of 49 pixels lit)" % ("no" if drawn else "a", x, y, lit)
