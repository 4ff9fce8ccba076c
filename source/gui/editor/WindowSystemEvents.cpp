// The X headers come in with the framework's window system only on request, and only here: their macros
// (None, Bool, Status, ...) stay out of the rest of the editor.
#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "gui/editor/WindowSystemEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

void WindowSystemEvents::dispatchQueued()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;
    // The event loop calls this for the connection when it becomes readable: it handles every event
    // already queued, and those still waiting on the connection, and returns when none are left.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(
        juce::X11Symbols::getInstance()->xConnectionNumber(windowSystem->getDisplay()));
#endif
}
