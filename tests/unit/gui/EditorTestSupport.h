#pragma once

#include "ScopedHome.h"
#include "gui/editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace juce
{
// The framework's own step of its message loop (JUCE 7 offers no public way to run the loop for a
// while unless modal loops are enabled).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace editortest
{
/** Delivers every message posted so far. */
inline void deliverPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

/** A home folder of this test run's own, removed when the run ends: processors made here publish and
    scan their instance bus in it, never in the real user's folder. */
inline juce::File isolatedHome()
{
    struct Folder
    {
        juce::File dir = juce::File::getSpecialLocation(juce::File::tempDirectory)
                             .getChildFile("kelvo-editor-tests-" + juce::Uuid().toString());
        Folder() { dir.createDirectory(); }
        ~Folder() { dir.deleteRecursively(); }
    };
    static const Folder folder;
    return folder.dir;
}

/** A processor whose engine stands on its current parameters (prepared at 48 kHz). */
inline std::unique_ptr<KelvoEQAudioProcessor> makeProcessor(const juce::StringPairArray& parameters = {})
{
    const ScopedHome home(isolatedHome());
    auto processor = std::make_unique<KelvoEQAudioProcessor>();
    for (const auto& id : parameters.getAllKeys())
        if (auto* p = processor->apvts.getParameter(id))
            p->setValueNotifyingHost(p->convertTo0to1(parameters[id].getFloatValue()));
    processor->setRateAndBufferSizeDetails(48000.0, 512);
    processor->prepareToPlay(48000.0, 512);
    return processor;
}

/** Makes the snapshots the processor's siblings, as other instances would: their files go into its bus
    folder and the bus scans them. */
inline void addSiblings(KelvoEQAudioProcessor& processor, std::vector<InstanceBus::InstanceSnapshot> snapshots)
{
    juce::Random random(1);
    for (auto& snapshot : snapshots)
    {
        snapshot.uuid = InstanceBus::makeInstanceId(random);
        snapshot.name = InstanceBus::nameForId(snapshot.uuid);
        processor.instanceBus.getBusDir().getChildFile(snapshot.uuid + ".json").replaceWithText(snapshot.toJson());
    }
    processor.instanceBus.scanOthersAt(juce::Time::currentTimeMillis());
}

/** Every band off: a bare graph with only its scale. */
inline juce::StringPairArray allBandsOff()
{
    juce::StringPairArray values;
    for (int b = 0; b < 24; ++b)
        values.set(KelvoEQAudioProcessor::bandID(b, "on"), "0");
    return values;
}

inline juce::Image snapshot(juce::Component& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}

/** Where each run leaves its pictures, for a person to look at. */
inline juce::File outputDir()
{
    const juce::File dir(KELVO_TEST_OUTPUT_DIR);
    dir.createDirectory();
    return dir;
}

inline void save(const juce::Image& image, const juce::String& name)
{
    const auto file = outputDir().getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

/** Count of pixels by their largest channel difference (0 ... 255, alpha included). */
using DifferenceHistogram = std::array<long, 256>;

inline DifferenceHistogram differenceHistogram(const juce::Image& a, const juce::Image& b)
{
    DifferenceHistogram histogram{};
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly), db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = da.getPixelColour(x, y), cb = db.getPixelColour(x, y);
            const int diff = juce::jmax(std::abs(ca.getRed() - cb.getRed()), std::abs(ca.getGreen() - cb.getGreen()),
                                        std::abs(ca.getBlue() - cb.getBlue()), std::abs(ca.getAlpha() - cb.getAlpha()));
            ++histogram[(size_t)diff];
        }
    return histogram;
}

/** Pixels whose difference exceeds the threshold. */
inline long pixelsAbove(const DifferenceHistogram& histogram, int threshold)
{
    long n = 0;
    for (size_t d = (size_t)threshold + 1; d < histogram.size(); ++d)
        n += histogram[d];
    return n;
}

inline bool identical(const juce::Image& a, const juce::Image& b)
{
    return a.getBounds() == b.getBounds() && pixelsAbove(differenceHistogram(a, b), 0) == 0;
}

/** Saves the picture in the build tree and compares it with the reference of that name by difference
    histogram: nearly every pixel must match closely, so a moved panel, a missing curve or a changed colour
    fails, while the breathing of dynamic rings and rounding differences between renderers do not.
    KELVO_UPDATE_REFERENCES=1 copies the picture over the reference. */
inline void expectMatchesReference(const juce::Image& image, const juce::String& name)
{
    save(image, name);
    // The references hold for one test per process, as ctest runs them: JUCE places glyphs slightly
    // differently depending on what the process drew before. A run of the whole binary in one process
    // (the AddressSanitizer run) still draws every picture but leaves the comparison to the ctest run.
    if (juce::SystemStats::getEnvironmentVariable("KELVO_SKIP_REFERENCE_PICTURES", {}) == "1")
        return;
    const juce::File reference = juce::File(KELVO_TEST_DATA_DIR "/editor").getChildFile(name);
    if (juce::SystemStats::getEnvironmentVariable("KELVO_UPDATE_REFERENCES", {}) == "1")
        outputDir().getChildFile(name).copyFileTo(reference);
    const auto expected = juce::ImageFileFormat::loadFrom(reference);
    ASSERT_TRUE(expected.isValid()) << "missing reference " << reference.getFullPathName()
                                    << " (run with KELVO_UPDATE_REFERENCES=1 and check the picture)";
    ASSERT_EQ(expected.getBounds(), image.getBounds()) << name;

    const auto histogram = differenceHistogram(image, expected);
    const double pixels = (double)image.getWidth() * image.getHeight();
    EXPECT_LT((double)pixelsAbove(histogram, 8) / pixels, 0.002) << name;
    EXPECT_LT((double)pixelsAbove(histogram, 64) / pixels, 0.0005) << name;
}

/** A rectangle within a tolerance of the one expected, side by side. */
inline void expectNear(juce::Rectangle<float> actual, juce::Rectangle<float> expected, const juce::String& what = {},
                       float tolerance = 1.0e-3f)
{
    EXPECT_NEAR(actual.getX(), expected.getX(), tolerance) << what;
    EXPECT_NEAR(actual.getY(), expected.getY(), tolerance) << what;
    EXPECT_NEAR(actual.getWidth(), expected.getWidth(), tolerance) << what;
    EXPECT_NEAR(actual.getHeight(), expected.getHeight(), tolerance) << what;
}

inline juce::Colour pixel(const juce::Image& image, float x, float y)
{
    return image.getPixelAt((int)x, (int)y);
}
} // namespace editortest
