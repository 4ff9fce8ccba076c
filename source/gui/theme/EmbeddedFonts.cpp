#include "gui/theme/EmbeddedFonts.h"

#include <FontData.h>

namespace
{
// The framework resolves every font through the default look-and-feel. This one only changes that
// resolution and lives as long as the framework's GUI support. The desktop holds its default by weak
// reference and falls back to its own once this one is gone, so it is not handed back explicitly: that
// happens at shutdown, which a host may run on a thread that is not the framework's message thread.
class FontResolvingLookAndFeel : public juce::LookAndFeel_V4, private juce::DeletedAtShutdown
{
public:
    FontResolvingLookAndFeel() { juce::Desktop::getInstance().setDefaultLookAndFeel(this); }

    ~FontResolvingLookAndFeel() override { clearSingletonInstance(); }

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override
    {
        if (auto face = EmbeddedFonts::forFont(font))
            return face;
        return juce::LookAndFeel_V4::getTypefaceForFont(font);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(FontResolvingLookAndFeel)
};

JUCE_IMPLEMENT_SINGLETON(FontResolvingLookAndFeel)

/** The two faces, loaded once and let go with the framework's GUI support rather than at the end of the
    process: a face holds the glyphs it has loaded, and those must be gone before the framework's checks
    for leaked objects run. */
class Faces : private juce::DeletedAtShutdown
{
public:
    ~Faces() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr regular = juce::Typeface::createSystemTypefaceFor(
        FontData::DejaVuSansCondensed_ttf, (size_t)FontData::DejaVuSansCondensed_ttfSize);
    const juce::Typeface::Ptr bold = juce::Typeface::createSystemTypefaceFor(
        FontData::DejaVuSansCondensedBold_ttf, (size_t)FontData::DejaVuSansCondensedBold_ttfSize);

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(Faces)
};

JUCE_IMPLEMENT_SINGLETON(Faces)
} // namespace

namespace EmbeddedFonts
{
juce::Typeface::Ptr regular()
{
    return Faces::getInstance()->regular;
}

juce::Typeface::Ptr bold()
{
    return Faces::getInstance()->bold;
}

juce::Typeface::Ptr forFont(const juce::Font& font)
{
    const auto name = font.getTypefaceName();
    if (name != juce::Font::getDefaultSansSerifFontName() && name != regular()->getName())
        return nullptr;
    return font.isBold() ? bold() : regular();
}

void makeDefault()
{
    if (FontResolvingLookAndFeel::getInstanceWithoutCreating() != nullptr)
        return;
    FontResolvingLookAndFeel::getInstance();
    // Faces the framework looked up before now (e.g. a standalone window's title) are cached by name.
    juce::Typeface::clearTypefaceCache();
}
} // namespace EmbeddedFonts
