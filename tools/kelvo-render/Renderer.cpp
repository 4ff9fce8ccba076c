#include "Renderer.h"
#include "AudioFileGuard.h"
#include "EditorScreenshot.h"
#include "Interruption.h"
#include "hosting/HostedState.h"
#include "hosting/PluginLoader.h"
#include "RenderSettings.h"
#include "hosting/StateFile.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <sys/stat.h>

namespace
{
juce::File resolve(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

std::unique_ptr<juce::AudioFormatReader> openReader(juce::AudioFormatManager& formats, const juce::File& file,
                                                    const juce::String& role, juce::String& error)
{
    if (!file.existsAsFile())
    {
        error = role + " file '" + file.getFullPathName() + "' does not exist";
        return nullptr;
    }
    juce::String damage;
    if (!checkAudioFileStructure(file, damage))
    {
        error = role + " " + damage;
        return nullptr;
    }
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
    {
        error = role + " file '" + file.getFullPathName() + "' is unreadable or not a WAV, AIFF or FLAC file";
        return nullptr;
    }
    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = role + " file has " + juce::String(reader->numChannels) + " channels; only mono or stereo is supported";
        return nullptr;
    }
    if (!(reader->sampleRate >= 1000.0 && reader->sampleRate <= 1536000.0) || reader->lengthInSamples < 0)
    {
        error = role + " file '" + file.getFullPathName() + "' has an invalid header";
        return nullptr;
    }
    return reader;
}

float toDb(float gain)
{
    return juce::Decibels::gainToDecibels(gain, -120.0f);
}
} // namespace

// Two names for one file (a symlink, a hard link, "./x" versus "x") must still count as the same file.
bool sameFile(const juce::File& a, const juce::File& b)
{
    if (a == b || a.getLinkedTarget() == b.getLinkedTarget())
        return true;
    struct stat sa, sb;
    return ::stat(a.getFullPathName().toRawUTF8(), &sa) == 0 && ::stat(b.getFullPathName().toRawUTF8(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

juce::AudioFormat* outputFormatFor(juce::AudioFormatManager& formats, const juce::File& file)
{
    const auto ext = file.getFileExtension().toLowerCase();
    if (ext != ".wav" && ext != ".aif" && ext != ".aiff" && ext != ".flac")
        return nullptr;
    return formats.findFormatForFileExtension(ext);
}

int outputBitDepth(const RenderOptions& options, const juce::AudioFormatReader& input)
{
    if (options.bitDepth != 0)
        return options.bitDepth;
    return input.usesFloatingPointData ? 32 : (int)input.bitsPerSample;
}

bool renderFile(const RenderOptions& options, RenderSummary& summary, juce::String& error,
                std::function<void(double)> progress, const RenderTaps& taps)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const auto inputFile = resolve(options.input);
    const auto outputFile = resolve(options.output);

    auto reader = openReader(formats, inputFile, "input", error);
    if (reader == nullptr)
        return false;

    auto* outFormat = outputFormatFor(formats, outputFile);
    if (outFormat == nullptr)
    {
        error = "unsupported output format '" + outputFile.getFileExtension() + "' (use .wav, .aif, .aiff or .flac)";
        return false;
    }
    if (sameFile(inputFile, outputFile))
    {
        error = "refusing to overwrite the input file '" + inputFile.getFullPathName() + "'";
        return false;
    }
    if (outputFile.isDirectory())
    {
        error = "output '" + outputFile.getFullPathName() + "' is a folder";
        return false;
    }
    if (!outputFile.getParentDirectory().isDirectory())
    {
        error = "output folder '" + outputFile.getParentDirectory().getFullPathName() + "' does not exist";
        return false;
    }

    const double rate = reader->sampleRate;
    const int channels = (int)reader->numChannels;
    const juce::int64 length = reader->lengthInSamples;

    std::unique_ptr<juce::AudioFormatReader> scReader;
    if (options.sidechain.isNotEmpty())
    {
        scReader = openReader(formats, resolve(options.sidechain), "sidechain", error);
        if (scReader == nullptr)
            return false;
        if (scReader->sampleRate != rate)
        {
            error = "sidechain sample rate " + juce::String(scReader->sampleRate) + " Hz differs from the input's " +
                    juce::String(rate) + " Hz";
            return false;
        }
    }
    const int scChannels = scReader != nullptr ? (int)scReader->numChannels : 0;

    juce::MemoryBlock state;
    CurrentPreset::Identity preset;
    if (!buildRenderState(options, state, error, &preset))
        return false;
    mergeParameterOverrides(state, parameterOverrides(options));

    const int bits = outputBitDepth(options, *reader);
    if (!outFormat->getPossibleBitDepths().contains(bits))
    {
        error = outFormat->getFormatName() + " cannot store " + juce::String(bits) +
                "-bit audio; choose another --bit-depth or format";
        return false;
    }

    auto loaded = loadProcessor(options.plugin, rate, options.blockSize);
    if (loaded.processor == nullptr)
    {
        error = loaded.error;
        return false;
    }
    auto& processor = *loaded.processor;
    if (!applyLayout(processor, channels, scChannels, error))
        return false;

    processor.setNonRealtime(true);
    processor.setRateAndBufferSizeDetails(rate, options.blockSize);
    // The state goes in before preparing, so the engine is built on the final settings and the render
    // starts on them rather than gliding from the defaults.
    if (!state.isEmpty() && !applyPluginState(processor, state, error))
        return false;
    processor.prepareToPlay(rate, options.blockSize);
    // JUCE's VST3 host reads the latency before it activates the plug-in, and the plug-in only knows its
    // latency once activated; the host hears of the change through a restart request delivered on its
    // message thread, which this tool does not run. A second preparation reads the settled value.
    if (auto* instance = dynamic_cast<juce::AudioPluginInstance*>(&processor))
        if (instance->getPluginDescription().pluginFormatName == "VST3")
        {
            processor.releaseResources();
            processor.prepareToPlay(rate, options.blockSize);
        }

    // JUCE's LV2 host sends the restored control values with the first processed block, and learns the
    // plug-in's latency only from the port the plug-in writes at the end of each block: a block of
    // silence lets both arrive before the render starts. The value is final by then because the plug-in
    // reports its latency before a restore or an offline block returns, whichever of its threads rebuilt
    // the engine.
    if (auto* instance = dynamic_cast<juce::AudioPluginInstance*>(&processor))
        if (instance->getPluginDescription().pluginFormatName == "LV2")
        {
            juce::AudioBuffer<float> silence(juce::jmax(hostBufferChannels(processor), channels + scChannels),
                                             options.blockSize);
            silence.clear();
            juce::MidiBuffer none;
            processor.processBlock(silence, none);
        }

    // The editor opens before the first block, so the analysis runs through the whole render and the
    // picture shows the spectra and meters as they stand at its end.
    std::unique_ptr<EditorScreenshot> screenshot;
    if (options.screenshot.isNotEmpty())
    {
        screenshot =
            EditorScreenshot::open(processor, options.screenshotWidth, options.screenshotHeight, preset, error);
        if (screenshot == nullptr)
            return false;
        if (options.masterCheck)
            screenshot->showMasterCheck();
    }

    const int latency = juce::jmax(0, processor.getLatencySamples());
    const int compensated = options.keepLatency ? 0 : latency;

    juce::TemporaryFile temp(outputFile, juce::TemporaryFile::useHiddenFile);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = temp.getFile().createOutputStream();
        if (stream == nullptr)
        {
            error = "cannot write to '" + outputFile.getParentDirectory().getFullPathName() + "'";
            return false;
        }
        writer.reset(outFormat->createWriterFor(stream.get(), rate, (unsigned int)channels, bits, {}, 0));
        if (writer == nullptr)
        {
            error = "cannot create a " + juce::String(bits) + "-bit " + outFormat->getFormatName() + " writer";
            return false;
        }
        stream.release(); // the writer owns it now
    }

    const int block = options.blockSize;
    const int totalChannels = juce::jmax(hostBufferChannels(processor), channels + scChannels);
    juce::AudioBuffer<float> buffer(totalChannels, block);
    juce::AudioBuffer<float> scBuffer(juce::jmax(1, scChannels), block);
    juce::MidiBuffer midi;

    // The processed stream is shifted by the plug-in's latency: feed that many extra samples and drop as
    // many from the start, so the output lines up with the input sample for sample (unless the caller
    // wants the raw, delayed stream).
    const juce::int64 totalIn = length + compensated;
    juce::int64 toSkip = compensated;
    float peakIn = 0.0f, peakOut = 0.0f;
    double lastReported = -1.0;

    for (juce::int64 pos = 0; pos < totalIn; pos += block)
    {
        const int n = (int)juce::jmin<juce::int64>(block, totalIn - pos);
        buffer.setSize(totalChannels, n, false, false, true);
        buffer.clear();

        if (Interruption::requested())
        {
            error = "interrupted; '" + outputFile.getFullPathName() + "' was not written";
            return false;
        }

        reader->read(&buffer, 0, n, pos, true, channels > 1);
        for (int ch = 0; ch < channels; ++ch)
            peakIn = juce::jmax(peakIn, buffer.getMagnitude(ch, 0, n));
        if (taps.input && pos < length)
            taps.input(juce::AudioBuffer<float>(buffer.getArrayOfWritePointers(), channels, 0,
                                                (int)juce::jmin<juce::int64>(n, length - pos)));

        if (scReader != nullptr)
        {
            scBuffer.setSize(scChannels, n, false, false, true);
            scReader->read(&scBuffer, 0, n, pos, true, scChannels > 1);
            for (int ch = 0; ch < scChannels; ++ch)
                buffer.copyFrom(channels + ch, 0, scBuffer, ch, 0, n);
        }

        processor.processBlock(buffer, midi);
        if (screenshot != nullptr)
            screenshot->audioProcessed(n, rate);

        const int skip = (int)juce::jmin<juce::int64>(toSkip, n);
        toSkip -= skip;
        const int keep = n - skip;
        if (keep > 0)
        {
            for (int ch = 0; ch < channels; ++ch)
                peakOut = juce::jmax(peakOut, buffer.getMagnitude(ch, skip, keep));
            if (!writer->writeFromAudioSampleBuffer(buffer, skip, keep))
            {
                error = "writing '" + outputFile.getFullPathName() + "' failed (disk full?)";
                return false;
            }
            if (taps.output)
                taps.output(juce::AudioBuffer<float>(buffer.getArrayOfWritePointers(), channels, skip, keep));
        }

        if (progress)
        {
            const double fraction = (double)(pos + n) / (double)juce::jmax<juce::int64>(1, totalIn);
            if (fraction - lastReported >= 0.01 || pos + n >= totalIn)
            {
                progress(fraction);
                lastReported = fraction;
            }
        }
    }

    if (screenshot != nullptr && !screenshot->write(resolve(options.screenshot), error))
        return false;
    screenshot.reset();

    processor.releaseResources();
    // Closing the writer finalises the header; a file that ends up empty means the disk refused it.
    writer.reset();
    if (temp.getFile().getSize() == 0)
    {
        error = "writing '" + outputFile.getFullPathName() + "' failed";
        return false;
    }

    if (!temp.overwriteTargetFileWithTemporary())
    {
        error = "could not move the rendered file into place at '" + outputFile.getFullPathName() + "'";
        return false;
    }

    summary.seconds = (double)length / rate;
    summary.sampleRate = rate;
    summary.channels = channels;
    summary.bitDepth = bits;
    summary.peakIn = peakIn;
    summary.peakOut = peakOut;
    summary.latency = latency;
    summary.processor = loaded.description;
    return true;
}

juce::String formatSummary(const RenderOptions& options, const RenderSummary& s)
{
    return juce::File(options.output).getFileName() + ": " + juce::String(s.seconds, 3) + " s, " +
           juce::String(s.sampleRate, 0) + " Hz, " + (s.channels == 1 ? "mono" : "stereo") + ", " +
           juce::String(s.bitDepth) + "-bit; peak in " + juce::String(toDb(s.peakIn), 2) + " dBFS, peak out " +
           juce::String(toDb(s.peakOut), 2) + " dBFS (KELVO EQ, " + s.processor + ")";
}
