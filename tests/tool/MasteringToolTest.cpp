// kelvo-render's mastering options, run as a user runs them: the built tool on small generated files,
// its results measured by the project's own meters and by a second, independent implementation
// (libebur128).
#include <gtest/gtest.h>

#include "TestSignals.h"
#include "analysis/LoudnessReport.h"

#include <ebur128.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
// How far above our ceiling libebur128 may read a delivery (its 4x interpolator overshoots a 32x view by
// up to a few hundredths of a dB on noise).
constexpr double kIndependentMarginDb = 0.1;

struct ScratchDir
{
    ScratchDir() { dir.createDirectory(); }
    ~ScratchDir() { dir.deleteRecursively(); }
    juce::File operator/(const char* name) const { return dir.getChildFile(name); }
    juce::File dir =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("kelvo-master-" + juce::Uuid().toString());
};

struct ToolRun
{
    int exitCode;
    juce::String output;
};

ToolRun run(juce::StringArray args, const juce::StringArray& prefix = {})
{
    juce::StringArray command(prefix);
    command.add(KELVO_RENDER_EXE);
    command.addArray(args);
    juce::ChildProcess process;
    if (!process.start(command))
        return {-1, "could not start"};
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(120000);
    return {(int)process.getExitCode(), output};
}

juce::File write(const juce::File& file, const juce::AudioBuffer<float>& audio, int bits = 24, double rate = kRate)
{
    file.deleteFile();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatWriter> writer(formats.findFormatForFileExtension(file.getFileExtension())
                                                        ->createWriterFor(file.createOutputStream().release(), rate,
                                                                          (unsigned)audio.getNumChannels(), bits, {}, 0));
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    return file;
}

/** Pink noise at `whiteAmplitude` with every fourth 100 ms block `burst` times louder: a programme with a crest,
    so that its true peak stops a plain gain well before a loud target. */
juce::AudioBuffer<float> programme(int channels, double seconds, float whiteAmplitude, juce::int64 seed,
                                   float burst = 4.0f)
{
    juce::AudioBuffer<float> audio(channels, (int)(seconds * kRate));
    testsignals::PinkNoise(whiteAmplitude, seed).fill(audio);
    const int block = (int)(0.1 * kRate);
    for (int start = 0; start < audio.getNumSamples(); start += 4 * block)
        audio.applyGain(start, std::min(block, audio.getNumSamples() - start), burst);
    return audio;
}

juce::AudioBuffer<float> read(const juce::File& file, double* rate = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return {};
    if (rate != nullptr)
        *rate = reader->sampleRate;
    juce::AudioBuffer<float> audio((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

/** libebur128's reading of a file; its state stays alive for album measurements. */
struct Ebur128
{
    explicit Ebur128(const juce::File& file)
    {
        double rate = 0.0;
        const auto audio = read(file, &rate);
        const int channels = audio.getNumChannels();
        state = ebur128_init((unsigned)channels, (unsigned long)rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
        std::vector<float> interleaved((size_t)(channels * audio.getNumSamples()));
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int ch = 0; ch < channels; ++ch)
                interleaved[(size_t)(i * channels + ch)] = audio.getSample(ch, i);
        ebur128_add_frames_float(state, interleaved.data(), (size_t)audio.getNumSamples());
        ebur128_loudness_global(state, &integrated);
        for (int ch = 0; ch < channels; ++ch)
        {
            double peak = 0.0;
            ebur128_true_peak(state, (unsigned)ch, &peak);
            truePeak = std::max(truePeak, peak);
        }
    }
    ~Ebur128() { ebur128_destroy(&state); }
    Ebur128(const Ebur128&) = delete;

    ebur128_state* state = nullptr;
    double integrated = 0.0;
    double truePeak = 0.0;
    double truePeakDb() const { return 20.0 * std::log10(truePeak); }
};

LoudnessReport ours(const juce::File& file)
{
    double rate = 0.0;
    const auto audio = read(file, &rate);
    return LoudnessReport::measure(audio, rate);
}

/** Largest relative spread of out/reference over samples that are not tiny: 0 for an exact constant. */
double gainSpread(const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& reference, double& gain)
{
    double low = HUGE_VAL, high = 0.0;
    for (int ch = 0; ch < reference.getNumChannels(); ++ch)
        for (int i = 0; i < reference.getNumSamples(); ++i)
            if (std::abs(reference.getSample(ch, i)) > 1.0e-3f)
            {
                const double ratio = (double)out.getSample(ch, i) / reference.getSample(ch, i);
                low = std::min(low, ratio);
                high = std::max(high, ratio);
            }
    gain = 0.5 * (low + high);
    return (high - low) / gain;
}

juce::StringArray hiddenFiles(const juce::File& dir)
{
    juce::StringArray names;
    for (const auto& f : dir.findChildFiles(juce::File::findFilesAndDirectories, false, ".*"))
        names.add(f.getFileName());
    return names;
}
} // namespace

// The delivered loudness meets the target by both meters, the true peak stays under the ceiling, and
// the delivery is the plain render times one constant.
TEST(MasteringTool, NormalisesToTheTargetWithOneExactGain)
{
    ScratchDir scratch;
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> audio;
        const char* target;
        double targetLufs;
        const char* output;
    };
    const Case cases[] = {
        {"quiet stereo up to -23", programme(2, 6.0, 0.05f, 1), "-23", -23.0, "a.wav"},
        {"loud stereo down to Spotify", programme(2, 6.0, 0.6f, 2), "spotify", -14.0, "b.wav"},
        {"mono to Apple Music as FLAC", programme(1, 6.0, 0.1f, 3, 1.5f), "apple-music", -16.0, "c.flac"},
        {"stereo to -23.5 as AIFF", programme(2, 6.0, 0.2f, 4), "-23.5", -23.5, "d.aiff"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto input = write(scratch / "in.wav", c.audio, 24);
        const auto output = scratch / c.output;
        const auto plain = scratch / "plain.wav";
        const auto exact = scratch / "exact.wav";
        auto r = run({"--normalize", c.target, input.getFullPathName(), output.getFullPathName()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(r.output.contains("Normalised to")) << r.output;
        EXPECT_FALSE(r.output.contains("stopped")) << r.output;

        const Ebur128 second(output);
        EXPECT_NEAR(second.integrated, c.targetLufs, 0.1);
        EXPECT_NEAR(ours(output).integratedLufs, c.targetLufs, 0.1);
        EXPECT_LE(ours(output).truePeakDbtp, -1.0f);

        // In float the gain can be checked sample by sample against the plain render.
        r = run({"--bit-depth", "32", input.getFullPathName(), plain.getFullPathName()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        r = run({"--normalize", c.target, "--bit-depth", "32", input.getFullPathName(), exact.getFullPathName()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        double gain = 0.0;
        EXPECT_LT(gainSpread(read(exact), read(plain), gain), 1.0e-6);
        EXPECT_NEAR(20.0 * std::log10(gain), c.targetLufs - ours(plain).integratedLufs, 0.05);
    }
}

// Where the gain alone would pass the ceiling it stops there and says by how much the target is missed;
// with --limit the target is reached and the true peak still holds, for the default and a lower ceiling.
TEST(MasteringTool, TruePeakNeverPassesTheCeiling)
{
    ScratchDir scratch;
    const auto input = write(scratch / "in.wav", programme(2, 8.0, 0.1f, 5), 24);
    for (const char* ceiling : {"-1", "-2.5"})
        for (const char* bits : {"16", "24"})
        {
            SCOPED_TRACE(juce::String("ceiling ") + ceiling + ", " + bits + "-bit");
            const float ceilingDb = juce::String(ceiling).getFloatValue();
            const auto gainOnly = scratch / "gain.wav";
            const auto limited = scratch / "limited.wav";

            auto r = run({"--normalize", "-12", "--ceiling", ceiling, "--bit-depth", bits, input.getFullPathName(),
                          gainOnly.getFullPathName()});
            ASSERT_EQ(r.exitCode, 0) << r.output;
            EXPECT_TRUE(r.output.contains("The gain stopped at the " + juce::String(ceilingDb, 1) + " dBTP ceiling"))
                << r.output;
            EXPECT_TRUE(r.output.contains("LU short of the -12.0 LUFS target")) << r.output;
            const auto capped = ours(gainOnly);
            EXPECT_LE(capped.truePeakDbtp, ceilingDb);
            EXPECT_GT(capped.truePeakDbtp, ceilingDb - 0.05f);
            EXPECT_LT(capped.integratedLufs, -13.0f);

            r = run({"--normalize", "-12", "--limit", "--ceiling", ceiling, "--bit-depth", bits,
                     input.getFullPathName(), limited.getFullPathName()});
            ASSERT_EQ(r.exitCode, 0) << r.output;
            EXPECT_TRUE(r.output.contains("Limiter: largest gain reduction")) << r.output;
            EXPECT_LE(ours(limited).truePeakDbtp, ceilingDb);
            EXPECT_NEAR(ours(limited).integratedLufs, -12.0, 0.1);
            const Ebur128 second(limited);
            EXPECT_NEAR(second.integrated, -12.0, 0.1);

            // The independent meter agrees that both deliveries hold the ceiling.
            EXPECT_LE(second.truePeakDb(), ceilingDb + kIndependentMarginDb);
            EXPECT_LE(Ebur128(gainOnly).truePeakDb(), ceilingDb + kIndependentMarginDb);
        }
}

// On material whose peaks stay under the ceiling at the target, the limiter leaves no trace.
TEST(MasteringTool, LimitChangesNothingUnderTheCeiling)
{
    ScratchDir scratch;
    const auto input = write(scratch / "in.wav", programme(2, 5.0, 0.05f, 6), 24);
    const auto gainOnly = scratch / "gain.wav";
    const auto limited = scratch / "limited.wav";
    auto r = run({"--normalize", "-20", input.getFullPathName(), gainOnly.getFullPathName()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    r = run({"--normalize", "-20", "--limit", input.getFullPathName(), limited.getFullPathName()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.output.contains("largest gain reduction 0.00 dB")) << r.output;

    juce::MemoryBlock a, b;
    ASSERT_TRUE(gainOnly.loadFileAsData(a));
    ASSERT_TRUE(limited.loadFileAsData(b));
    EXPECT_TRUE(a == b);
}

// An album gets one gain: the files keep their loudness relative to each other exactly, and together
// (gated as one programme, as libebur128 measures several states) they meet the target.
TEST(MasteringTool, AlbumKeepsTheFilesRelativeLoudness)
{
    ScratchDir scratch;
    const auto in = scratch / "in";
    const auto plainDir = scratch / "plain";
    const auto albumDir = scratch / "album";
    in.createDirectory();
    const std::vector<juce::File> inputs{write(in.getChildFile("one.wav"), programme(2, 4.0, 0.02f, 7)),
                                         write(in.getChildFile("two.wav"), programme(2, 6.0, 0.08f, 8)),
                                         write(in.getChildFile("three.wav"), programme(2, 3.0, 0.2f, 9), 16)};
    juce::StringArray files;
    for (const auto& f : inputs)
        files.add(f.getFullPathName());

    auto args = juce::StringArray{"--output-dir", plainDir.getFullPathName(), "--bit-depth", "32"};
    args.addArray(files);
    auto r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;

    args = juce::StringArray{"--normalize", "-20", "--album", "--output-dir", albumDir.getFullPathName(), "--bit-depth",
                             "32"};
    args.addArray(files);
    r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.output.contains("Album of 3 files")) << r.output;
    EXPECT_FALSE(r.output.contains("stopped")) << r.output;

    std::vector<std::unique_ptr<Ebur128>> before, after;
    std::vector<ebur128_state*> states;
    for (const auto& f : inputs)
    {
        before.push_back(std::make_unique<Ebur128>(plainDir.getChildFile(f.getFileName())));
        after.push_back(std::make_unique<Ebur128>(albumDir.getChildFile(f.getFileName())));
        states.push_back(after.back()->state);
    }
    for (size_t i = 1; i < inputs.size(); ++i)
        EXPECT_NEAR(after[i]->integrated - after[0]->integrated, before[i]->integrated - before[0]->integrated, 0.01)
            << inputs[i].getFileName();
    double album = 0.0;
    ebur128_loudness_global_multiple(states.data(), states.size(), &album);
    EXPECT_NEAR(album, -20.0, 0.1);
}

// A batch goes on past bad inputs, says which failed and exits non-zero; it leaves nothing partial,
// never replaces an existing output without --overwrite, and never writes over an input, not even
// when the output folder is the inputs' own.
TEST(MasteringTool, BatchSkipsBadInputsAndKeepsExistingFiles)
{
    ScratchDir scratch;
    const auto out = scratch / "out";
    const auto good1 = write(scratch / "good1.wav", programme(2, 2.0, 0.1f, 10));
    const auto good2 = write(scratch / "good2.flac", programme(1, 2.0, 0.1f, 11), 16);
    const auto corrupt = scratch / "corrupt.wav";
    {
        juce::MemoryBlock bytes;
        good1.loadFileAsData(bytes);
        bytes.setSize(60);
        bytes.append("garbage", 7);
        corrupt.replaceWithData(bytes.getData(), bytes.getSize());
    }
    const auto text = scratch / "notes.wav";
    text.replaceWithText("not audio");

    for (const bool normalize : {false, true})
    {
        SCOPED_TRACE(normalize ? "normalised" : "plain");
        out.deleteRecursively();
        juce::StringArray args{"--output-dir", out.getFullPathName(), "--jobs", "2"};
        if (normalize)
            args.addArray(juce::StringArray{"--normalize", "youtube"});
        args.addArray(juce::StringArray{good1.getFullPathName(), corrupt.getFullPathName(), text.getFullPathName(),
                                        (scratch / "missing.wav").getFullPathName(), good2.getFullPathName()});
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(r.output.contains("2 of 5 files written")) << r.output;
        EXPECT_TRUE(r.output.contains("kelvo-render: error: notes.wav:")) << r.output;
        EXPECT_TRUE(r.output.contains("kelvo-render: error: missing.wav:")) << r.output;
        EXPECT_TRUE(out.getChildFile("good1.wav").existsAsFile());
        EXPECT_TRUE(out.getChildFile("good2.flac").existsAsFile());
        EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 2) << r.output;
        EXPECT_TRUE(hiddenFiles(out).isEmpty()) << hiddenFiles(out).joinIntoString(" ");
    }

    // The outputs exist now: they are kept unless --overwrite says otherwise.
    const auto kept = out.getChildFile("good1.wav");
    ASSERT_TRUE(kept.replaceWithText("mine"));
    auto r = run({"--output-dir", out.getFullPathName(), good1.getFullPathName()});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(r.output.contains("already exists")) << r.output;
    EXPECT_EQ(kept.loadFileAsString(), "mine");
    r = run({"--output-dir", out.getFullPathName(), "--overwrite", good1.getFullPathName()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(read(kept).getNumSamples(), (int)(2.0 * kRate));

    // The inputs' own folder as the output folder: each output would be its input.
    juce::MemoryBlock before;
    good1.loadFileAsData(before);
    r = run({"--normalize", "-20", "--output-dir", scratch.dir.getFullPathName(), "--overwrite", good1.getFullPathName()});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(r.output.contains("refusing to overwrite the input")) << r.output;
    juce::MemoryBlock after;
    good1.loadFileAsData(after);
    EXPECT_TRUE(before == after);
    EXPECT_TRUE(hiddenFiles(scratch.dir).isEmpty());
}

// Ctrl-C in the middle of a render, single file or batch, leaves neither the output nor a temporary file.
TEST(MasteringTool, InterruptedRenderLeavesNoPartialFile)
{
    ScratchDir scratch;
    // Long enough, and slowed by 8x oversampling, that the interruption lands mid-render.
    const auto input = write(scratch / "long.wav", programme(2, 60.0, 0.1f, 12), 16);
    const auto out = scratch / "out";
    out.createDirectory();
    for (const bool batch : {false, true})
    {
        SCOPED_TRACE(batch ? "batch" : "single file");
        juce::StringArray args{"--oversampling", "8", "--normalize", "spotify", input.getFullPathName()};
        if (batch)
            args.addArray(juce::StringArray{"--output-dir", out.getFullPathName()});
        else
            args.add(out.getChildFile("single.wav").getFullPathName());
        const auto r = run(args, {"timeout", "--preserve-status", "-s", "INT", "1"});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(r.output.contains("interrupted")) << r.output;
        EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 0);
        EXPECT_TRUE(hiddenFiles(out).isEmpty()) << hiddenFiles(out).joinIntoString(" ");
    }
}

// Command-line mistakes are one line each with exit status 2, before anything is read or written.
TEST(MasteringTool, CommandLineMistakesExitWithTwo)
{
    ScratchDir scratch;
    const auto in = write(scratch / "in.wav", programme(1, 0.5, 0.1f, 13)).getFullPathName();
    const auto out = (scratch / "out.wav").getFullPathName();
    const auto dir = (scratch / "dir").getFullPathName();
    struct Case
    {
        const char* name;
        juce::StringArray args;
        const char* mentions;
    };
    const Case cases[] = {
        {"unknown target name", {"--normalize", "tidal", in, out}, "--normalize"},
        {"target above 0 LUFS", {"--normalize", "3", in, out}, "--normalize"},
        {"target not a number", {"--normalize", "-14dB", in, out}, "--normalize"},
        {"album without normalize", {"--album", "--output-dir", dir, in}, "--album needs --normalize"},
        {"album without a folder", {"--album", "--normalize", "-14", in, out}, "--album only applies to --output-dir"},
        {"ceiling above 0", {"--normalize", "-14", "--ceiling", "0.5", in, out}, "--ceiling"},
        {"ceiling not a number", {"--normalize", "-14", "--ceiling", "low", in, out}, "--ceiling"},
        {"ceiling without normalize", {"--ceiling", "-2", in, out}, "--ceiling only applies to --normalize"},
        {"limit without normalize", {"--limit", in, out}, "--limit needs --normalize"},
        {"jobs zero", {"--jobs", "0", "--output-dir", dir, in}, "--jobs"},
        {"jobs without a folder", {"--jobs", "2", in, out}, "--jobs only applies to --output-dir"},
        {"overwrite without a folder", {"--overwrite", in, out}, "--overwrite only applies"},
        {"folder without inputs", {"--output-dir", dir}, "at least one INPUT"},
        {"folder and analyze", {"--analyze", "--output-dir", dir, in}, "cannot be combined with --analyze"},
        {"folder and sidechain", {"--sidechain", in, "--output-dir", dir, in}, "--sidechain cannot be combined"},
    };
    for (const auto& c : cases)
    {
        const auto r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.output;
        EXPECT_EQ(juce::StringArray::fromLines(r.output.trim()).size(), 1) << c.name << ": " << r.output;
        EXPECT_TRUE(r.output.contains(c.mentions)) << c.name << ": " << r.output;
    }
    EXPECT_FALSE(juce::File(out).exists());
    EXPECT_FALSE(juce::File(dir).exists());
}
