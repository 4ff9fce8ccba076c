// Checks a screenshot of the Standalone's window: the themed dark background fills most of it, the gold
// accent appears (frame, buttons), the graph's 0 dB line runs across, a response curve is drawn, and the
// editor fills the window the window manager made (matchbox maximises it to the screen): nothing is left
// unpainted right of or below where an editor of the default 1400 x 820 would end.

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
bool near(juce::Colour c, int r, int g, int b, int tolerance)
{
    return std::abs(c.getRed() - r) <= tolerance && std::abs(c.getGreen() - g) <= tolerance &&
           std::abs(c.getBlue() - b) <= tolerance;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: kelvo-window-check SCREENSHOT.png" << std::endl;
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto image = juce::ImageFileFormat::loadFrom(juce::File(juce::String::fromUTF8(argv[1])));
    if (!image.isValid())
    {
        std::cerr << "cannot read " << argv[1] << std::endl;
        return 2;
    }

    long dark = 0, accent = 0, curvePixels = 0, margin = 0, unpaintedMargin = 0;
    auto isDark = [](juce::Colour c) { return c.getRed() <= 24 && c.getGreen() <= 24 && c.getBlue() <= 28; };
    int longestWarmRun = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        int warmRun = 0;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            // Beyond the default size and the window's title and notice rows. The editor never draws pure
            // black over a whole area; a window nobody painted shows the screen's black.
            if (x >= 1420 || y >= 900)
            {
                ++margin;
                if ((c.getARGB() & 0xffffff) == 0)
                    ++unpaintedMargin;
            }
            // Background: bgTop 0a0b0e to bgBottom 060709, with faint grain and glow.
            if (isDark(c))
                ++dark;
            // Accent and gold: ffc857, d9a441, the frame's gradient.
            if (c.getRed() >= 190 && c.getGreen() >= 140 && c.getGreen() <= 215 && c.getBlue() <= 120 &&
                c.getRed() > c.getBlue() + 90)
                ++accent;
            // A thin light line over the dark plot: the composite curve (f7f0e0), with dark pixels a few
            // rows above and below it (unlike text bars and light window decorations). At a scale where
            // it falls between two pixel rows, it lights both about halfway.
            if (y >= 8 && y + 9 < image.getHeight() && isDark(image.getPixelAt(x, y - 8)))
            {
                const auto next = image.getPixelAt(x, y + 1);
                auto light = [](juce::Colour p) { return p.getRed() + p.getGreen() + p.getBlue(); };
                auto warmish = [](juce::Colour p) { return p.getRed() >= p.getBlue(); };
                const bool oneRow = c.getRed() >= 215 && c.getGreen() >= 205 && c.getBlue() >= 185 &&
                                    isDark(image.getPixelAt(x, y + 8));
                const bool twoRows = light(c) >= 300 && light(next) >= 300 && light(c) + light(next) >= 640 &&
                                     warmish(c) && warmish(next) && isDark(image.getPixelAt(x, y + 9));
                if (oneRow || twoRows)
                    ++curvePixels;
            }
            // The 0 dB line: 44ffd680 over the plot's near-black, a warm dim line.
            const bool warm = near(c, 75, 64, 40, 22) && c.getRed() > c.getBlue() + 15;
            warmRun = warm ? warmRun + 1 : 0;
            longestWarmRun = juce::jmax(longestWarmRun, warmRun);
        }
    }

    const double pixels = (double)image.getWidth() * image.getHeight();
    std::cout << "dark " << dark / pixels << ", accent pixels " << accent << ", longest 0 dB run " << longestWarmRun
              << ", curve pixels " << curvePixels << ", unpainted margin " << unpaintedMargin << " of " << margin
              << std::endl;
    bool ok = true;
    auto check = [&](bool condition, const char* what) {
        if (!condition)
        {
            std::cerr << "missing: " << what << std::endl;
            ok = false;
        }
    };
    check(dark / pixels > 0.4, "the themed dark background");
    check(accent > 200, "the gold accent");
    check(longestWarmRun > 300, "the graph's 0 dB line");
    check(curvePixels > 400, "a drawn response curve");
    check(margin == 0 || unpaintedMargin < margin / 5, "the editor filling the window (an unpainted margin)");
    return ok ? 0 : 1;
}
