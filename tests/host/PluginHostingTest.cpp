#include <gtest/gtest.h>

#include "hosting/PluginLoader.h"
#include "dsp/AlignedOversampler.h"
#include "plugin/InstanceBus.h"
#include "RenderSettings.h"
#include "Renderer.h"
#include "hosting/StateFile.h"
#include "TestSignals.h"
#include "gui/graph/GraphGeometry.h"
#include "gui/theme/KelvoColours.h"
#include "gui/editor/PluginEditor.h"
#include "gui/model/MeterPanelLayout.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetManager.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// JUCE's LV2 hosting only searches the user's ~/.lv2 and the system folders, so the tests point HOME
// at a scratch folder whose .lv2 links to the freshly built bundle.
class HostEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        home = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("kelvo-home-" + juce::Uuid().toString());
        home.getChildFile(".lv2").createDirectory();
        const juce::File bundle(KELVO_LV2_BUNDLE);
        ASSERT_TRUE(bundle.createSymbolicLink(home.getChildFile(".lv2").getChildFile(bundle.getFileName()), true));
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    void TearDown() override { home.deleteRecursively(); }

    juce::File home;
};

const auto* const hostEnvironment = ::testing::AddGlobalTestEnvironment(new HostEnvironment);

struct Format
{
    const char* name;
    juce::String spec;
};

std::vector<Format> formats()
{
    return {{"VST3", KELVO_VST3_BUNDLE}, {"LV2", KELVO_LV2_URI}};
}

std::unique_ptr<juce::AudioProcessor> load(const juce::String& spec)
{
    auto loaded = loadProcessor(spec, kRate, kBlock);
    EXPECT_NE(loaded.processor, nullptr) << loaded.error;
    juce::String error;
    if (loaded.processor != nullptr)
    {
        EXPECT_TRUE(applyLayout(*loaded.processor, 2, 0, error)) << error;
    }
    return std::move(loaded.processor);
}

juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& p, const juce::String& name)
{
    for (auto* prm : p.getParameters())
        if (prm->getName(100) == name)
            return prm;
    return nullptr;
}

// The plug-in's own parameters: the format wrappers add the host's bypass switch, which is not ours.
juce::StringArray ownParameterNames(juce::AudioProcessor& p)
{
    juce::StringArray names;
    for (auto* prm : p.getParameters())
        if (prm != p.getBypassParameter())
            names.add(prm->getName(100));
    return names;
}

// Hosted LV2 parameters reach the plug-in with the next processed block, so settle them by running one.
void runOneBlock(juce::AudioProcessor& p)
{
    juce::AudioBuffer<float> buffer(hostBufferChannels(p), kBlock);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
}
} // namespace

TEST(PluginHosting, BuiltBundlesLoadWithTheirParametersAndNoLatency)
{
    for (const auto& format : formats())
    {
        SCOPED_TRACE(format.name);
        auto p = load(format.spec);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getName(), "KELVO EQ");
        const auto names = ownParameterNames(*p);
        EXPECT_EQ(names.size(), 349);
        EXPECT_TRUE(names.contains("Band 1 On") && names.contains("Analyzer Tilt"));
        // VST3 keeps the plug-in's own order; LV2 describes parameters as an unordered set.
        if (juce::String(format.name) == "VST3")
        {
            EXPECT_EQ(names[0], "Band 1 On");
            EXPECT_EQ(names[348], "Analyzer Tilt");
        }
        p->prepareToPlay(kRate, kBlock);
        EXPECT_EQ(p->getLatencySamples(), 0);
    }
}

TEST(PluginHosting, StateSavedThroughTheHostRestoresInAFreshInstance)
{
    for (const auto& format : formats())
    {
        SCOPED_TRACE(format.name);
        auto source = load(format.spec);
        ASSERT_NE(source, nullptr);
        source->prepareToPlay(kRate, kBlock);
        auto* gain = findParameter(*source, "Band 5 Gain");
        auto* flip = findParameter(*source, "Polarity Flip");
        ASSERT_TRUE(gain != nullptr && flip != nullptr);
        gain->setValueNotifyingHost(0.75f);
        flip->setValueNotifyingHost(1.0f);
        runOneBlock(*source);
        juce::MemoryBlock state;
        source->getStateInformation(state);

        auto target = load(format.spec);
        ASSERT_NE(target, nullptr);
        target->prepareToPlay(kRate, kBlock);
        target->setStateInformation(state.getData(), (int)state.getSize());
        runOneBlock(*target);
        EXPECT_NEAR(findParameter(*target, "Band 5 Gain")->getValue(), 0.75f, 1e-6f);
        EXPECT_NEAR(findParameter(*target, "Polarity Flip")->getValue(), 1.0f, 1e-6f);
    }
}

namespace
{
juce::File writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, int bits = 24)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        file.createOutputStream().release(), kRate, (unsigned)audio.getNumChannels(), bits, {}, 0));
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    return file;
}

juce::File writeTestFile(const juce::File& file, int channels, double seconds, int bits = 24)
{
    juce::AudioBuffer<float> audio(channels, (int)(seconds * kRate));
    testsignals::fillNoise(audio, 0.5f, 99);
    return writeWav(file, audio, bits);
}

juce::AudioBuffer<float> readFile(const juce::File& file)
{
    juce::AudioFormatManager fm;
    fm.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(fm.createReaderFor(file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

struct ScratchDir
{
    ScratchDir() { dir.createDirectory(); }
    ~ScratchDir() { dir.deleteRecursively(); }
    juce::File dir = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("kelvo-" + juce::Uuid().toString());
};
} // namespace

TEST(PluginHosting, LinkedVst3AndLv2RendersAreIdenticalFromTheFirstSample)
{
    ScratchDir scratch;
    const auto input = writeTestFile(scratch.dir.getChildFile("in.wav"), 2, 1.5);
    const auto in = readFile(input);

    // Each structure is rendered a few times over: whether the hosts hear the plug-in's latency in time
    // once depended on which of its threads got there first, and failed a render now and then.
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round)
    for (const char* mode : {"0", "1", "2"})
    for (const char* os : {"0", "1"})
    {
        SCOPED_TRACE(juce::String("procMode ") + mode + ", osMode " + os + ", round " + juce::String(round));
        const auto stateFile = scratch.dir.getChildFile(juce::String("state") + mode + os + ".xml");
        stateFile.replaceWithText(juce::String("<KELVO_EQ><PARAM id=\"polFlip\" value=\"2\"/>"
                                               "<PARAM id=\"b4_gain\" value=\"6\"/><PARAM id=\"b4_on\" value=\"1\"/>"
                                               "<PARAM id=\"osMode\" value=\"") +
                                  os + "\"/><PARAM id=\"procMode\" value=\"" + mode + "\"/></KELVO_EQ>");

        juce::Array<juce::AudioBuffer<float>> results;
        const juce::StringArray specs{"", KELVO_VST3_BUNDLE, KELVO_LV2_URI};
        for (const auto& spec : specs)
        {
            RenderOptions options;
            options.input = input.getFullPathName();
            options.output =
                scratch.dir.getChildFile("out" + juce::String(results.size()) + mode + os + ".wav").getFullPathName();
            options.plugin = spec;
            options.stateFile = stateFile.getFullPathName();
            options.blockSize = 300;
            options.bitDepth = 32;
            RenderSummary summary;
            juce::String error;
            ASSERT_TRUE(renderFile(options, summary, error)) << spec << ": " << error;
            results.add(readFile(options.output));
        }

        ASSERT_EQ(results[0].getNumSamples(), in.getNumSamples());
        // The setting audibly changes the audio, and all three renders agree from the first sample on.
        EXPECT_GT(testsignals::maxAbsDifference(results[0], in), 0.1f);
        ASSERT_EQ(results[1].getNumSamples(), results[0].getNumSamples());
        ASSERT_EQ(results[2].getNumSamples(), results[0].getNumSamples());
        // Separately, the VST3 and the linked processor are bit-identical (the DAW check compares them so);
        // in one process the two copies of the engine can land one float ulp apart.
        EXPECT_LT(testsignals::maxAbsDifference(results[1], results[0]), 1.0e-6f) << "VST3";
        // JUCE's LV2 host hands the plug-in its stored values again with the first block, and its
        // normalise/denormalise round trip can leave a stepped value one float ulp off: equal to float
        // rounding, not bit for bit.
        EXPECT_LT(testsignals::maxAbsDifference(results[2], results[0]), 1.0e-5f) << "LV2";
    }
}

namespace
{
struct ToolRun
{
    int exitCode;
    juce::String output;
};

ToolRun runTool(const juce::StringArray& args)
{
    juce::StringArray command{KELVO_RENDER_EXE};
    command.addArray(args);
    juce::ChildProcess process;
    if (!process.start(command))
        return {-1, "could not start"};
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(60000);
    return {(int)process.getExitCode(), output};
}
} // namespace

TEST(RenderTool, RendersAndSummarisesInOneLine)
{
    ScratchDir scratch;
    const auto input = writeTestFile(scratch.dir.getChildFile("in.wav"), 1, 0.5, 16);
    for (const auto* ext : {".wav", ".aiff", ".flac"})
    {
        const auto output = scratch.dir.getChildFile(juce::String("out") + ext);
        const auto run = runTool({input.getFullPathName(), output.getFullPathName(), "--block", "64"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(juce::StringArray::fromLines(run.output.trim()).size(), 1) << run.output;
        EXPECT_TRUE(run.output.contains("0.500 s")) << run.output;
        EXPECT_TRUE(run.output.contains("peak in")) << run.output;

        juce::AudioFormatManager fm;
        fm.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader(fm.createReaderFor(output));
        ASSERT_NE(reader, nullptr) << ext;
        EXPECT_EQ(reader->bitsPerSample, 16u) << ext;
        EXPECT_EQ(reader->numChannels, 1u);
        EXPECT_EQ(reader->lengthInSamples, 24000);
    }
}

TEST(RenderTool, BadInputIsAOneLineErrorAndWritesNothing)
{
    ScratchDir scratch;
    const auto input = writeTestFile(scratch.dir.getChildFile("in.wav"), 2, 0.2);
    const auto out = scratch.dir.getChildFile("out.wav").getFullPathName();
    const auto notAudio = scratch.dir.getChildFile("notes.wav");
    notAudio.replaceWithText("just text");
    const auto surround = scratch.dir.getChildFile("six.wav");
    {
        juce::AudioBuffer<float> six(6, 100);
        six.clear();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w(
            wav.createWriterFor(surround.createOutputStream().release(), kRate, 6, 16, {}, 0));
        w->writeFromAudioSampleBuffer(six, 0, 100);
    }
    // A WAV whose trailing LIST chunk claims far more bytes than the file holds (JUCE's reader
    // alone would loop for ever on it).
    const auto damaged = scratch.dir.getChildFile("damaged.wav");
    {
        juce::MemoryBlock bytes;
        input.loadFileAsData(bytes);
        juce::MemoryOutputStream tail(bytes, true);
        tail.write("LIST", 4);
        tail.writeInt(4000);
        tail.write("adtl", 4);
        tail.flush();
        damaged.replaceWithData(bytes.getData(), bytes.getSize());
    }
    const auto badState = scratch.dir.getChildFile("bad.xml");
    badState.replaceWithText("<OTHER/>");
    const auto typoState = scratch.dir.getChildFile("typo.xml");
    typoState.replaceWithText("<KELVO_EQ><PARAM id=\"b4_gian\" value=\"3\"/></KELVO_EQ>");
    const auto in = input.getFullPathName();

    struct Case
    {
        const char* name;
        juce::StringArray args;
        const char* mentions;
    };
    const Case cases[] = {
        {"missing input", {"/nonexistent/in.wav", out}, "does not exist"},
        {"not audio", {notAudio.getFullPathName(), out}, "unreadable"},
        {"six channels", {surround.getFullPathName(), out}, "mono or stereo"},
        {"damaged chunk", {damaged.getFullPathName(), out}, "'LIST' chunk runs past the end of the file"},
        {"damaged analysed", {"--analyze", damaged.getFullPathName()}, "'LIST' chunk runs past the end"},
        {"unsupported output", {in, scratch.dir.getChildFile("out.mp3").getFullPathName()}, "unsupported output"},
        {"overwrite input", {in, in}, "refusing to overwrite"},
        {"unknown option", {"--frobnicate", in, out}, "unknown option"},
        {"block zero", {"--block", "0", in, out}, "--block"},
        {"block huge", {"--block", "100000", in, out}, "--block"},
        {"block not a number", {"--block", "abc", in, out}, "--block"},
        {"bit depth", {"--bit-depth", "12", in, out}, "--bit-depth"},
        {"missing value", {in, out, "--plugin"}, "needs a value"},
        {"one file", {in}, "expected INPUT and OUTPUT"},
        {"missing plug-in", {"--plugin", "/nonexistent/x.vst3", in, out}, "could not load plug-in"},
        {"unknown LV2", {"--plugin", "urn:example:nothing", in, out}, "could not load plug-in"},
        {"not a bundle", {"--plugin", in, in, out}, "could not load plug-in"},
        {"foreign state", {"--state", badState.getFullPathName(), in, out}, "expected <KELVO_EQ>"},
        {"typo in state", {"--state", typoState.getFullPathName(), in, out}, "unknown parameter id"},
        {"missing sidechain", {"--sidechain", "/nonexistent/sc.wav", in, out}, "does not exist"},
        {"missing output folder", {in, "/nonexistent/dir/out.wav"}, "does not exist"},
        {"unknown preset", {"--preset", "Vocal Clarty", in, out}, "did you mean: \"Vocal Clarity\""},
        {"bad preset file", {"--preset", badState.getFullPathName(), in, out}, "not a valid KELVO EQ preset"},
        {"analyze two files", {"--analyze", in, out}, "exactly one INPUT"},
        {"analyze missing", {"--analyze", "/nonexistent/in.wav"}, "does not exist"},
        {"unknown mode", {"--mode", "minimum", in, out}, "--mode"},
        {"mode missing value", {in, out, "--mode"}, "needs a value"},
        {"oversampling 3", {"--oversampling", "3", in, out}, "--oversampling"},
        {"oversampling 16", {"--oversampling", "16", in, out}, "--oversampling"},
        {"oversampling word", {"--oversampling", "2x", in, out}, "--oversampling"},
        {"phase fix above 1", {"--phase-fix", "1.25", in, out}, "--phase-fix"},
        {"phase fix off step", {"--phase-fix", "0.3", in, out}, "--phase-fix"},
        {"phase fix negative", {"--phase-fix", "-0.5", in, out}, "--phase-fix"},
        {"phase fix word", {"--phase-fix", "full", in, out}, "--phase-fix"},
        {"phase fix mode", {"--phase-fix-mode=extreme", in, out}, "--phase-fix-mode"},
        {"screenshot not png", {"--screenshot", "shot.jpg", in, out}, "must end in .png"},
        {"screenshot too small", {"--screenshot", "shot.png", "--size", "899x525", in, out}, "--size"},
        {"screenshot too large", {"--screenshot", "shot.png", "--size", "2400x1401", in, out}, "--size"},
        {"screenshot size word", {"--screenshot", "shot.png", "--size", "large", in, out}, "--size"},
        {"size alone", {"--size", "1400x820", in, out}, "only applies to --screenshot"},
        {"screenshot of a plug-in", {"--screenshot", "shot.png", "--plugin", in, in, out}, "--plugin"},
        {"screenshot report alone", {"--screenshot", "shot.png", "--report"}, "needs INPUT and OUTPUT"},
        {"screenshot folder", {"--screenshot", "/nonexistent/dir/shot.png", in, out}, "does not exist"},
        {"master check alone", {"--master-check", in, out}, "--master-check only applies to --screenshot"},
        {"master check analysed", {"--master-check", "--analyze", in}, "--master-check only applies"},
        {"size analysed", {"--analyze", "--size", "900x525", in}, "--size only applies"},
    };

    for (const auto& c : cases)
    {
        const auto run = runTool(c.args);
        EXPECT_NE(run.exitCode, 0) << c.name;
        EXPECT_EQ(juce::StringArray::fromLines(run.output.trim()).size(), 1) << c.name << ": " << run.output;
        EXPECT_TRUE(run.output.startsWith("kelvo-render: error: ")) << c.name << ": " << run.output;
        EXPECT_TRUE(run.output.contains(c.mentions)) << c.name << ": " << run.output;
        EXPECT_FALSE(juce::File(out).exists()) << c.name;
    }
    // Only the input files we created remain: no temporary files are left behind.
    EXPECT_EQ(scratch.dir.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles,
                                                "*"),
              6);
    EXPECT_EQ(scratch.dir.getNumberOfChildFiles(juce::File::findFilesAndDirectories, ".*"), 0);
}

// The editor drawn off-screen: alone at a chosen size, and after a render with the analysis running,
// which fills the plot with the output's spectrum.
TEST(RenderTool, ScreenshotDrawsTheEditor)
{
    ScratchDir scratch;
    const auto input = writeTestFile(scratch.dir.getChildFile("in.wav"), 2, 1.0);
    const auto still = scratch.dir.getChildFile("still.png");
    const auto small = scratch.dir.getChildFile("small.png");
    const auto rendered = scratch.dir.getChildFile("rendered.png");

    auto run = runTool({"--screenshot", still.getFullPathName(), "--preset", "Vocal Clarity"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    run = runTool({"--screenshot", small.getFullPathName(), "--size", "900x525"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    run = runTool({"--screenshot", rendered.getFullPathName(), "--preset", "Vocal Clarity", input.getFullPathName(),
                   scratch.dir.getChildFile("out.wav").getFullPathName()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(scratch.dir.getChildFile("out.wav").existsAsFile());

    const auto stillImage = juce::ImageFileFormat::loadFrom(still);
    const auto smallImage = juce::ImageFileFormat::loadFrom(small);
    const auto renderedImage = juce::ImageFileFormat::loadFrom(rendered);
    EXPECT_EQ(stillImage.getBounds(), juce::Rectangle<int>(0, 0, 1400, 820));
    EXPECT_EQ(smallImage.getBounds(), juce::Rectangle<int>(0, 0, 900, 525));
    ASSERT_EQ(renderedImage.getBounds(), stillImage.getBounds());

    // In the lower half of the plot, where the curves do not reach, only the spectrum changes pixels.
    int changed = 0;
    for (int y = 450; y < 590; y += 2)
        for (int x = 100; x < 1150; x += 2)
            changed += stillImage.getPixelAt(x, y) != renderedImage.getPixelAt(x, y) ? 1 : 0;
    EXPECT_GT(changed, 2000);
}

// The screenshot's preset box names the --preset it was drawn with: the settings reach the drawn editor
// through the saved state, and the preset stays unedited on the way unless an option changes it.
TEST(RenderTool, ScreenshotNamesItsPreset)
{
    ScratchDir scratch;
    const auto file = scratch.dir.getChildFile("Bus Sketch.json");
    {
        KelvoEQAudioProcessor source;
        ASSERT_TRUE(PresetManager(source.apvts).saveToFile(file, "Bus Sketch"));
    }
    const auto dot = juce::String(juce::CharPointer_UTF8(" \xe2\x80\xa2"));
    const struct
    {
        juce::StringArray args;
        juce::String shown; // empty: the box's "Presets" prompt
    } cases[] = {
        {{"--preset", "Vocal Clarity"}, "Vocal Clarity"},
        {{"--preset", "Vocal Clarity", "--phase-fix", "1"}, "Vocal Clarity" + dot},
        {{"--preset", file.getFullPathName()}, "Bus Sketch"},
        {{"--phase-fix", "1"}, ""},
    };
    for (const auto& c : cases)
    {
        juce::StringArray args{"--screenshot", scratch.dir.getChildFile("shot.png").getFullPathName()};
        args.addArray(c.args);
        const auto parsed = parseRenderOptions(args);
        ASSERT_TRUE(parsed.options.has_value()) << parsed.error;

        // As the tool draws it (drawScreenshot).
        juce::MemoryBlock state;
        juce::String error;
        CurrentPreset::Identity preset;
        ASSERT_TRUE(buildRenderState(*parsed.options, state, error, &preset)) << error;
        mergeParameterOverrides(state, parameterOverrides(*parsed.options));
        KelvoEQAudioProcessor processor;
        processor.setStateInformation(state.getData(), (int)state.getSize());
        processor.currentPreset.set(preset, false);

        KelvoEQAudioProcessorEditor editor(processor);
        const auto text = editor.getTopBar().getPresetBox().getText();
        EXPECT_EQ(text, c.shown) << args.joinIntoString(" ");
    }
}

// After a render of a loud programme through a strong low-mid boost, the screenshot shows the end of it:
// lit meters with the clip light, MUD flagged in the problem bar, and with --master-check the card over
// the graph, which changes nothing else in the picture.
TEST(RenderTool, ScreenshotAfterARenderShowsMetersProblemsAndTheMasterCheck)
{
    ScratchDir scratch;
    // Pink noise, a natural balance in which the boost alone stands out; independent in each channel,
    // so the correlation meter moves too.
    juce::AudioBuffer<float> loud(2, (int)(3.0 * kRate));
    for (int ch = 0; ch < 2; ++ch)
    {
        juce::AudioBuffer<float> channel(loud.getArrayOfWritePointers() + ch, 1, loud.getNumSamples());
        testsignals::PinkNoise(2.5f, 5 + ch).fill(channel);
    }
    const auto input = writeWav(scratch.dir.getChildFile("loud.wav"), loud, 32);
    // Band 1 (id b0) a strong Bell on the low mids, every other band off.
    juce::String xml = "<KELVO_EQ><PARAM id=\"b0_on\" value=\"1\"/><PARAM id=\"b0_type\" value=\"0\"/>"
                       "<PARAM id=\"b0_freq\" value=\"290\"/><PARAM id=\"b0_gain\" value=\"14\"/>"
                       "<PARAM id=\"b0_q\" value=\"1.2\"/>";
    for (int b = 1; b < 24; ++b)
        xml << "<PARAM id=\"b" << b << "_on\" value=\"0\"/>";
    const auto state = scratch.dir.getChildFile("mud.xml");
    state.replaceWithText(xml + "</KELVO_EQ>");

    const auto still = scratch.dir.getChildFile("still.png");
    const auto after = scratch.dir.getChildFile("after.png");
    const auto card = scratch.dir.getChildFile("card.png");
    auto run = runTool({"--screenshot", still.getFullPathName(), "--state", state.getFullPathName()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const auto& [shot, extra] : {std::pair<juce::File, juce::String>{after, {}}, {card, "--master-check"}})
    {
        juce::StringArray args{"--screenshot", shot.getFullPathName(), "--state", state.getFullPathName(), "--quiet"};
        if (extra.isNotEmpty())
            args.add(extra);
        args.addArray({input.getFullPathName(), scratch.dir.getChildFile("out.wav").getFullPathName()});
        run = runTool(args);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    const auto stillImage = juce::ImageFileFormat::loadFrom(still);
    const auto afterImage = juce::ImageFileFormat::loadFrom(after);
    const auto cardImage = juce::ImageFileFormat::loadFrom(card);
    ASSERT_EQ(afterImage.getBounds(), juce::Rectangle<int>(0, 0, 1400, 820));
    ASSERT_EQ(cardImage.getBounds(), afterImage.getBounds());

    // Where things are, from the editor built into this binary at the same size.
    KelvoEQAudioProcessor layoutProcessor;
    KelvoEQAudioProcessorEditor editor(layoutProcessor);
    editor.setSize(1400, 820);
    auto& graph = editor.getGraph();
    const GraphGeometry geo(graph.getWidth(), graph.getHeight());
    auto pixelAt = [](const juce::Image& image, juce::Point<float> p) { return image.getPixelAt(juce::roundToInt(p.x), juce::roundToInt(p.y)); };
    auto isWarm = [](juce::Colour c) {
        auto distance = [c](juce::Colour r) {
            return juce::square(c.getRed() - r.getRed()) + juce::square(c.getGreen() - r.getGreen()) +
                   juce::square(c.getBlue() - r.getBlue());
        };
        return distance(KelvoColours::warm) < juce::jmin(distance(KelvoColours::good), distance(KelvoColours::amber),
                                                         distance(KelvoColours::panel));
    };
    const auto mudDot = editor.getLocalPoint(&graph, juce::Point<float>(geo.xForFreq(300.0f) + 1.8f, geo.h - 31.0f));
    const auto clipLight = editor.getLocalPoint(&editor.getMeterPanel(),
                                                MeterPanelLayout::forSize(MeterPanel::designWidth, MeterPanel::designHeight)
                                                    .clipLightRow.getCentre());
    EXPECT_FALSE(isWarm(pixelAt(stillImage, mudDot)));
    EXPECT_FALSE(isWarm(pixelAt(stillImage, clipLight)));
    EXPECT_TRUE(isWarm(pixelAt(afterImage, mudDot)));
    EXPECT_TRUE(isWarm(pixelAt(afterImage, clipLight)));

    // The meter strip lights up after the render.
    const auto meters = editor.getMeterPanel().getBoundsInParent();
    int lit = 0;
    for (int y = meters.getY(); y < meters.getBottom(); y += 2)
        for (int x = meters.getX(); x < meters.getRight(); x += 2)
            lit += stillImage.getPixelAt(x, y) != afterImage.getPixelAt(x, y) ? 1 : 0;
    EXPECT_GT(lit, meters.getWidth() * meters.getHeight() / 40);

    // The card covers its own rectangle and changes nothing outside it (the problem bar's pulse aside,
    // which follows the clock: its row is left out).
    const auto cardArea = editor.getMasterCheck().getBoundsInParent();
    const auto pulseRow = editor.getLocalArea(&graph, juce::Rectangle<float>(0.0f, geo.h - 41.0f, geo.w, 18.0f)).toNearestIntEdges();
    int inside = 0, outside = 0;
    for (int y = 0; y < 820; ++y)
        for (int x = 0; x < 1400; ++x)
        {
            const bool differs = afterImage.getPixelAt(x, y) != cardImage.getPixelAt(x, y);
            if (cardArea.contains(x, y))
                inside += differs ? 1 : 0;
            else if (!pulseRow.contains(x, y))
                outside += differs ? 1 : 0;
        }
    EXPECT_GT(inside, cardArea.getWidth() * cardArea.getHeight() / 2);
    EXPECT_EQ(outside, 0);
}

// An instance with an open editor in another process (a peer that publishes on the instance bus) shows
// on the screenshot's graph as a linked instance.
TEST(RenderTool, ScreenshotShowsAnInstanceInAnotherProcess)
{
    ScratchDir scratch;
    const auto alone = scratch.dir.getChildFile("alone.png");
    const auto linked = scratch.dir.getChildFile("linked.png");
    auto run = runTool({"--screenshot", alone.getFullPathName()});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto busDir = InstanceBus::defaultBusDir();
    const auto published = [&] { return busDir.getNumberOfChildFiles(juce::File::findFiles, "*.json"); };
    const int before = published();
    juce::ChildProcess peer;
    ASSERT_TRUE(peer.start(juce::StringArray{KELVO_BUS_PEER_EXE, "4321", "1234"}));
    for (int i = 0; i < 500 && published() == before; ++i)
        juce::Thread::sleep(20);
    ASSERT_GT(published(), before) << "the peer never published";

    run = runTool({"--screenshot", linked.getFullPathName()});
    peer.kill();
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The "+1 LINKED" badge under the GHOST button at 1400 x 820.
    const auto a = juce::ImageFileFormat::loadFrom(alone);
    const auto b = juce::ImageFileFormat::loadFrom(linked);
    int changed = 0;
    for (int y = 118; y < 138; ++y)
        for (int x = 60; x < 230; ++x)
            changed += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    EXPECT_GT(changed, 500);
}

TEST(RenderTool, SidechainFileFeedsTheSidechainBus)
{
    ScratchDir scratch;
    const auto input = writeTestFile(scratch.dir.getChildFile("in.wav"), 2, 0.3);
    const auto sc = writeTestFile(scratch.dir.getChildFile("sc.wav"), 1, 0.1);
    const auto run = runTool({"--sidechain", sc.getFullPathName(), input.getFullPathName(),
                              scratch.dir.getChildFile("out.flac").getFullPathName()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST(RenderTool, ReportsLoudnessAsTextAndJson)
{
    ScratchDir scratch;
    // A 1 kHz sine at -20 dBFS in both channels measures -20.0 LUFS integrated.
    const auto input = scratch.dir.getChildFile("tone.wav");
    {
        juce::AudioBuffer<float> tone(2, (int)(5 * kRate));
        testsignals::fillSine(tone, 1000.0, kRate, juce::Decibels::decibelsToGain(-20.0f));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w(
            wav.createWriterFor(input.createOutputStream().release(), kRate, 2, 32, {}, 0));
        w->writeFromAudioSampleBuffer(tone, 0, tone.getNumSamples());
    }

    const auto analyzed = runTool({"--analyze", "--json", input.getFullPathName()});
    ASSERT_EQ(analyzed.exitCode, 0) << analyzed.output;
    const auto json = juce::JSON::parse(analyzed.output);
    EXPECT_NEAR((double)json["integrated_lufs"], -20.0, 0.1);
    EXPECT_NEAR((double)json["true_peak_dbtp"], -20.0, 0.2);
    EXPECT_EQ(json["master_check"].size(), 4);
    EXPECT_FALSE((bool)json["master_check"][0]["pass"]);

    // Silence has no loudness: null, not a number.
    const auto silent = scratch.dir.getChildFile("silence.wav");
    {
        juce::AudioBuffer<float> zeros(1, (int)kRate);
        zeros.clear();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w(
            wav.createWriterFor(silent.createOutputStream().release(), kRate, 1, 16, {}, 0));
        w->writeFromAudioSampleBuffer(zeros, 0, zeros.getNumSamples());
    }
    const auto quiet = runTool({"--analyze", "--json", silent.getFullPathName()});
    EXPECT_TRUE(juce::JSON::parse(quiet.output)["integrated_lufs"].isVoid()) << quiet.output;

    const auto rendered = runTool({"--report", "--preset", "Vocal Clarity", input.getFullPathName(),
                                   scratch.dir.getChildFile("out.wav").getFullPathName()});
    ASSERT_EQ(rendered.exitCode, 0) << rendered.output;
    EXPECT_TRUE(rendered.output.contains("Integrated")) << rendered.output;
    EXPECT_TRUE(rendered.output.contains("Apple Music")) << rendered.output;

    // A header claiming gigabytes of audio in a small file is refused, not allocated.
    const auto liar = scratch.dir.getChildFile("liar.wav");
    {
        juce::MemoryBlock bytes;
        input.loadFileAsData(bytes);
        auto* data = static_cast<char*>(bytes.getData());
        for (size_t i = 0; i + 8 < bytes.getSize(); ++i)
            if (std::memcmp(data + i, "data", 4) == 0)
            {
                const uint32_t huge = 0xfffffff0u;
                std::memcpy(data + i + 4, &huge, 4);
                break;
            }
        liar.replaceWithData(data, 20000);
    }
    const auto refused = runTool({"--analyze", liar.getFullPathName()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.output.contains("claims more audio than it contains")) << refused.output;

    const auto listing = runTool({"--list-presets"});
    EXPECT_EQ(listing.exitCode, 0);
    EXPECT_TRUE(listing.output.startsWith("Vocal:\n  Vocal Clarity")) << listing.output;
}

// The report's mix-problem findings for the whole file, as text and JSON: pink noise is clean in every
// zone; rendered through a +9 dB Bell at 300 Hz it shows MUD's excess alone; an anti-phase file gets the
// phase message, and a silent one has no zone loud enough to judge.
TEST(RenderTool, ReportsMixProblemsAsTextAndJson)
{
    ScratchDir scratch;
    juce::AudioBuffer<float> pink(2, (int)(6 * kRate));
    testsignals::PinkNoise(0.5f, 31).fill(pink);
    const auto input = writeWav(scratch.dir.getChildFile("pink.wav"), pink);

    auto run = runTool({"--analyze", "--json", input.getFullPathName()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto problems = juce::JSON::parse(run.output)["mix_problems"];
    const char* const names[] = {"SUB", "BOOM", "MUD", "BOX", "HARSH", "SIBIL"};
    ASSERT_EQ(problems["zones"].size(), 6) << run.output;
    for (int z = 0; z < 6; ++z)
    {
        const auto& zone = problems["zones"][z];
        EXPECT_EQ(zone["zone"].toString(), names[z]);
        EXPECT_EQ((int)zone["level"], 0) << names[z];
        EXPECT_EQ(zone["finding"].toString(), "ok") << names[z];
        EXPECT_NEAR((double)zone["excess_db"], 0.0, 1.5) << names[z];
    }
    EXPECT_EQ(problems["phase_balance"]["message"].toString(), "PHASE OK");
    EXPECT_EQ((int)problems["phase_balance"]["level"], 0);

    const auto state = scratch.dir.getChildFile("mud.xml");
    state.replaceWithText("<KELVO_EQ><PARAM id=\"b0_on\" value=\"1\"/><PARAM id=\"b0_type\" value=\"0\"/>"
                          "<PARAM id=\"b0_freq\" value=\"300\"/><PARAM id=\"b0_gain\" value=\"9\"/>"
                          "<PARAM id=\"b0_q\" value=\"1.4\"/><PARAM id=\"b1_on\" value=\"0\"/>"
                          "<PARAM id=\"b2_on\" value=\"0\"/></KELVO_EQ>");
    const auto output = scratch.dir.getChildFile("out.wav").getFullPathName();
    run = runTool({"--report", "--json", "--state", state.getFullPathName(), input.getFullPathName(), output});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    problems = juce::JSON::parse(run.output)["mix_problems"];
    for (int z = 0; z < 6; ++z)
        EXPECT_EQ((int)problems["zones"][z]["level"], z == 2 ? 1 : 0) << names[z] << run.output;
    EXPECT_EQ(problems["zones"][2]["finding"].toString(), "watch");
    EXPECT_GT((double)problems["zones"][2]["excess_db"], 5.0);
    EXPECT_LT((double)problems["zones"][2]["excess_db"], 8.0);

    run = runTool({"--report", "--state", state.getFullPathName(), input.getFullPathName(), output});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto lines = juce::StringArray::fromLines(run.output);
    const int heading = lines.indexOf("Mix problems (level above a pink balance):");
    ASSERT_GE(heading, 0) << run.output;
    for (int z = 0; z < 6; ++z)
    {
        const auto& line = lines[heading + 1 + z];
        EXPECT_TRUE(line.startsWith("  " + juce::String(names[z]).paddedRight(' ', 22))) << line;
        EXPECT_TRUE(line.endsWith(z == 2 ? " dB   watch" : " dB   ok")) << line;
    }
    EXPECT_EQ(lines[heading + 7], "  Phase and balance     PHASE OK");

    juce::AudioBuffer<float> antiPhase(pink);
    antiPhase.applyGain(1, 0, antiPhase.getNumSamples(), -1.0f);
    run = runTool({"--analyze", writeWav(scratch.dir.getChildFile("anti.wav"), antiPhase).getFullPathName()});
    EXPECT_TRUE(run.output.contains("\n  Phase and balance     PHASE RISK -1.00 (problem)\n")) << run.output;

    juce::AudioBuffer<float> silence(1, (int)kRate);
    silence.clear();
    const auto silent = writeWav(scratch.dir.getChildFile("silent.wav"), silence, 16);
    run = runTool({"--analyze", "--json", silent.getFullPathName()});
    problems = juce::JSON::parse(run.output)["mix_problems"];
    for (int z = 0; z < 6; ++z)
    {
        EXPECT_TRUE(problems["zones"][z]["excess_db"].isVoid()) << names[z] << run.output;
        EXPECT_EQ(problems["zones"][z]["finding"].toString(), "too quiet") << names[z];
    }
    run = runTool({"--analyze", silent.getFullPathName()});
    EXPECT_TRUE(run.output.contains("\n  SUB                   -         too quiet\n")) << run.output;
}

namespace
{
// A 1 kHz sine: far from both band edges, so a flat linear-phase curve passes it unchanged.
juce::File writeSineFile(const juce::File& file, double seconds)
{
    juce::AudioBuffer<float> audio(2, (int)(seconds * kRate));
    testsignals::fillSine(audio, 1000.0, kRate, 0.5f);
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), kRate, 2, 32, {}, 0));
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    return file;
}

int oversamplerLatency(int order)
{
    AlignedOversampler os;
    os.prepare(2, order, 512);
    return os.getLatencySamples();
}
} // namespace

TEST(RenderTool, LinearPhaseRenderThroughBothBundlesLinesUpWithTheInput)
{
    ScratchDir scratch;
    const auto input = writeSineFile(scratch.dir.getChildFile("sine.wav"), 1.0);
    const auto flat = scratch.dir.getChildFile("flat.xml");
    flat.replaceWithText("<KELVO_EQ><PARAM id=\"b0_on\" value=\"0\"/><PARAM id=\"procMode\" value=\"0\"/></KELVO_EQ>");

    for (const auto& format : formats())
    {
    SCOPED_TRACE(format.name);
    auto render = [&](const juce::StringArray& extra, const juce::String& name, RenderSummary& summary) {
        juce::StringArray args{"--plugin", format.spec, "--state", flat.getFullPathName()};
        args.addArray(extra);
        args.add(input.getFullPathName());
        args.add(scratch.dir.getChildFile(name).getFullPathName());
        const auto parsed = parseRenderOptions(args);
        EXPECT_TRUE(parsed.options.has_value()) << parsed.error;
        juce::String error;
        EXPECT_TRUE(renderFile(*parsed.options, summary, error)) << error;
        return readFile(scratch.dir.getChildFile(name));
    };

    RenderSummary compensatedSummary, rawSummary;
    // The options win over the state's Zero Latency.
    const auto compensated = render({"--mode", "linear", "--oversampling", "2"}, "linear.wav", compensatedSummary);
    const auto raw = render({"--mode=linear", "--oversampling=2", "--keep-latency"}, "raw.wav", rawSummary);
    const auto in = readFile(input);

    const int latency = 2048 + oversamplerLatency(1);
    EXPECT_EQ(compensatedSummary.latency, latency);
    EXPECT_EQ(rawSummary.latency, latency);
    ASSERT_EQ(compensated.getNumSamples(), in.getNumSamples());
    ASSERT_EQ(raw.getNumSamples(), in.getNumSamples());

    // Compensated: the flat curve nulls against the input (edges aside, where the kernel meets the
    // start and end of the file).
    const int edge = 4800;
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = edge; i < in.getNumSamples() - edge; ++i)
            worst = juce::jmax(worst, std::abs(compensated.getSample(ch, i) - in.getSample(ch, i)));
    EXPECT_LT(worst, 2.0e-3f);

    // Kept latency: the same stream, later by exactly the reported latency (to float rounding: the
    // last, shorter block is split differently in the two runs).
    for (int ch = 0; ch < 2; ++ch)
        for (int i = latency; i < in.getNumSamples(); ++i)
            ASSERT_NEAR(raw.getSample(ch, i), compensated.getSample(ch, i - latency), 1.0e-6f) << i;
    }
}

TEST(RenderTool, PhaseFixOptionsReachThePlugin)
{
    ScratchDir scratch;
    const auto input = writeSineFile(scratch.dir.getChildFile("sine.wav"), 0.5);
    RenderSummary summary;
    juce::String error;
    const auto parsed = parseRenderOptions({"--phase-fix", "0.75", "--phase-fix-mode", "safe", "--oversampling", "4",
                                            input.getFullPathName(),
                                            scratch.dir.getChildFile("out.wav").getFullPathName()});
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
    EXPECT_EQ(parameterOverrides(*parsed.options)["phaseFix"], "1");
    EXPECT_EQ(parameterOverrides(*parsed.options)["pfMode"], "0");
    ASSERT_TRUE(renderFile(*parsed.options, summary, error)) << error;
    EXPECT_EQ(summary.latency, 512 + oversamplerLatency(2));
}
