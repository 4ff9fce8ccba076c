#include "gui/EmbeddedFonts.h"

#include <FontData.h>

namespace
{
// The framework resolves every font through the default look-and-feel. This one only changes that
// resolution, lives as long as the framework's GUI support, and hands the default back before it goes.
class FontResolvingLookAndFeel : public juce::LookAndFeel_V4, private juce::DeletedAtShutdown
{
public:
    FontResolvingLookAndFeel() { juce::Desktop::getInstance().setDefaultLookAndFeel(this); }

    ~FontResolvingLookAndFeel() override
    {
        if (&juce::Desktop::getInstance().getDefaultLookAndFeel() == this)
            juce::Desktop::getInstance().setDefaultLookAndFeel(nullptr);
        clearSingletonInstance();
    }

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override
    {
        if (auto face = EmbeddedFonts::forFont(font))
            return face;
        return juce::LookAndFeel_V4::getTypefaceForFont(font);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(FontResolvingLookAndFeel)
};

JUCE_IMPLEMENT_SINGLETON(FontResolvingLookAndFeel)
} // namespace

namespace EmbeddedFonts
{
juce::Typeface::Ptr regular()
{
    static const auto face = juce::Typeface::createSystemTypefaceFor(FontData::DejaVuSansCondensed_ttf,
                                                                     (size_t)FontData::DejaVuSansCondensed_ttfSize);
    return face;
}

juce::Typeface::Ptr bold()
{
    static const auto face = juce::Typeface::createSystemTypefaceFor(FontData::DejaVuSansCondensedBold_ttf,
                                                                     (size_t)FontData::DejaVuSansCondensedBold_ttfSize);
    return face;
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
