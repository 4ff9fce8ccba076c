#pragma once

/** Lets the framework handle window-system events that have already arrived but that it has not looked at.

    On Linux the framework (JUCE 7.0.5) reads X events when new data arrives on the display connection.
    Many of its own calls (painting, pointer queries, synchronising) read whatever the server has sent so
    far into Xlib's queue while they wait for their reply, and those events then wait there, unhandled,
    until some other event happens to arrive. A window manager that gives a window its size as it maps
    it (maximised, tiled, fitted to the screen) can therefore leave the window laid out at the size it
    asked for, with an unpainted margin around it, until the pointer next moves over it.

    dispatchQueued() runs the framework's own handling of the display connection, as the event loop does
    when the connection becomes readable; with nothing queued it does nothing. On other platforms, and
    without a display, it does nothing. Message thread only. */
namespace WindowSystemEvents
{
void dispatchQueued();
}
