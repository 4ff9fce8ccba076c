// Regenerates the plug-in's artwork (logos and knob film strips) as PNG files.
//
//   kelvo-artwork <output folder> [font file]
//
// The images are committed with the sources, so this only runs when the artwork changes. The word mark
// needs a font file because JUCE draws no text without one; Debian's fonts-dejavu-core provides the
// default.

#include "KnobArtwork.h"
#include "LogoArtwork.h"
#include "io/AtomicFileWriter.h"

#include <iostream>

namespace
{
const char* const kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

bool writePng(const juce::Image& image, const juce::File& file)
{
    const bool ok =
        AtomicFileWriter::replace(file, [&](juce::OutputStream& stream)
                                  { return juce::PNGImageFormat().writeImageToStream(image, stream); });
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << image.getWidth() << " x "
              << image.getHeight() << ")\n";
    return ok;
}

juce::Typeface::Ptr loadTypeface(const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data) || data.isEmpty())
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: kelvo-artwork <output folder> [font file]\n";
        return 2;
    }

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    const juce::File fontFile =
        juce::File::getCurrentWorkingDirectory().getChildFile(argc > 2 ? argv[2] : kDefaultFont);

    const auto typeface = loadTypeface(fontFile);
    if (typeface == nullptr)
    {
        std::cerr << "cannot load font " << fontFile.getFullPathName() << "\n";
        return 1;
    }
    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    bool ok = true;
    ok &= writePng(LogoArtwork::renderLogo(1343, 248, typeface), folder.getChildFile("kelvo-logo.png"));
    ok &= writePng(LogoArtwork::renderLogo(650, 120, typeface), folder.getChildFile("kelvo-logo-120.png"));
    ok &= writePng(KnobArtwork::renderStrip(300), folder.getChildFile("knob_large.png"));
    ok &= writePng(KnobArtwork::renderStrip(180), folder.getChildFile("knob_small.png"));
    return ok ? 0 : 1;
}
