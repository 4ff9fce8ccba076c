#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The typeface compiled into the plug-in. Text must look the same on every machine (screenshots,
    reference images, fonts missing on a bare system), so no text is left to the platform's font lookup. */
namespace EmbeddedFonts
{
/** The embedded faces, decoded once per process. */
juce::Typeface::Ptr regular();
juce::Typeface::Ptr bold();

/** The embedded face for a font that asks for the default sans-serif typeface (bold or plain), or
    nullptr for a font that names another typeface. */
juce::Typeface::Ptr forFont(const juce::Font& font);

/** Routes every default sans-serif font of this module to the embedded faces, including the fonts of
    framework components that never see our look-and-feel (tooltips, pop-up menus). Idempotent;
    message thread only. */
void makeDefault();
} // namespace EmbeddedFonts
