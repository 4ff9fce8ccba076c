#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's palette: a dark background with warm gold accents. Components that paint themselves
    take their colours from here; the look-and-feel maps the framework's colour ids onto the same set. */
namespace KelvoColours
{
inline const juce::Colour bgTop{0xff0a0b0e};
inline const juce::Colour bgBottom{0xff060709};
inline const juce::Colour panel{0xff111316};
inline const juce::Colour panelLight{0xff181b20};
inline const juce::Colour slot{0xff05060a};
inline const juce::Colour accent{0xffffc857};
inline const juce::Colour accentDim{0x558a642d};
inline const juce::Colour gold{0xffd9a441};
inline const juce::Colour goldDeep{0xff7a531f};
inline const juce::Colour goldHi{0xfffff0c2};
inline const juce::Colour glow{0x14ffbe5a};
inline const juce::Colour metalDeep{0xff20242b};
inline const juce::Colour metalEdge{0xff3a4250};
inline const juce::Colour warm{0xffff6b35};
inline const juce::Colour good{0xff7bd88f};
inline const juce::Colour amber{0xffffc24b};
inline const juce::Colour text{0xfff3ead8};
inline const juce::Colour textDim{0xff9a8d72};

/** The five-colour cycle that tells bands apart; any index, negative ones included, maps into it. */
inline juce::Colour band(int index)
{
    static const juce::uint32 kCycle[5]{0xffb65cff, 0xff4da6ff, 0xff62e76f, 0xffffc857, 0xffff5f5f};
    int entry = index % 5;
    if (entry < 0)
        entry += 5;
    return juce::Colour(kCycle[entry]);
}

/** Marker colour of a filter type (graph markers of other instances, the band panel's type buttons). */
inline juce::Colour typeColour(int type)
{
    switch (type)
    {
        case 1: return juce::Colour(0xff43e0c0);
        case 2: return juce::Colour(0xff7a9bff);
        case 3: return warm;
        case 4: return juce::Colour(0xffff8fb0);
        case 5: return juce::Colour(0xffc792ff);
        case 6: return juce::Colour(0xffffc24b);
        case 7: return juce::Colour(0xff5fe08a);
        default: return accent;
    }
}
} // namespace KelvoColours
