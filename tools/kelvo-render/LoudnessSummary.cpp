#include "LoudnessSummary.h"
#include "AudioFileGuard.h"
#include "analysis/MasterCheck.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
bool exists(float level)
{
    return std::isfinite(level) && level > LoudnessReport::kNoLevel;
}

juce::String level(float value, const char* unit)
{
    return exists(value) ? juce::String(value, 1) + " " + unit : juce::String("-inf ") + unit;
}

juce::var jsonLevel(float value)
{
    // Rounded to 0.01 so the JSON reads like the text report rather than float noise.
    return exists(value) ? juce::var(std::round(value * 100.0) / 100.0) : juce::var();
}
} // namespace

juce::String formatLoudnessText(const juce::String& label, const LoudnessReport& r)
{
    auto row = [](const juce::String& name, const juce::String& value) {
        return "  " + name.paddedRight(' ', 22) + value + "\n";
    };

    juce::String text = "Loudness of " + label + ":\n";
    text << row("Integrated", level(r.integratedLufs, "LUFS"))
         << row("Loudness range", juce::String(r.loudnessRangeLu, 1) + " LU")
         << row("Max momentary", level(r.maxMomentaryLufs, "LUFS"))
         << row("Max short-term", level(r.maxShortTermLufs, "LUFS"))
         << row("True peak", level(r.truePeakDbtp, "dBTP"))
         << row("Sample peak", level(r.samplePeakDbfs, "dBFS"));

    text << "Master check (ceiling " << juce::String(MasterCheck::kCeilingDbtp, 1) << " dBTP):\n";
    for (const auto& target : MasterCheck::kTargets)
    {
        const auto v = MasterCheck::judge(r.integratedLufs, r.truePeakDbtp, target.loudnessLufs);
        text << "  " << juce::String(target.name).paddedRight(' ', 14)
             << (juce::String(target.loudnessLufs, 0) + " LUFS").paddedRight(' ', 10)
             << juce::String(MasterCheck::verdictText(v)).paddedRight(' ', 6)
             << "loudness " << (v.withinTarget ? "ok" : "off") << ", peak " << (v.belowCeiling ? "ok" : "over")
             << "\n";
    }
    return text;
}

juce::String formatLoudnessJson(const juce::String& file, const LoudnessReport& r)
{
    auto* root = new juce::DynamicObject();
    root->setProperty("file", file);
    root->setProperty("integrated_lufs", jsonLevel(r.integratedLufs));
    root->setProperty("loudness_range_lu", exists(r.integratedLufs) ? juce::var(std::round(r.loudnessRangeLu * 100.0) / 100.0)
                                                                    : juce::var());
    root->setProperty("max_momentary_lufs", jsonLevel(r.maxMomentaryLufs));
    root->setProperty("max_short_term_lufs", jsonLevel(r.maxShortTermLufs));
    root->setProperty("true_peak_dbtp", jsonLevel(r.truePeakDbtp));
    root->setProperty("sample_peak_dbfs", jsonLevel(r.samplePeakDbfs));
    root->setProperty("ceiling_dbtp", MasterCheck::kCeilingDbtp);

    juce::Array<juce::var> targets;
    for (const auto& target : MasterCheck::kTargets)
    {
        const auto v = MasterCheck::judge(r.integratedLufs, r.truePeakDbtp, target.loudnessLufs);
        auto* t = new juce::DynamicObject();
        t->setProperty("name", juce::String(target.name));
        t->setProperty("target_lufs", target.loudnessLufs);
        t->setProperty("loudness_within_target", v.withinTarget);
        t->setProperty("true_peak_below_ceiling", v.belowCeiling);
        t->setProperty("pass", v.pass);
        targets.add(juce::var(t));
    }
    root->setProperty("master_check", targets);
    return juce::JSON::toString(juce::var(root));
}

bool measureFile(const juce::File& file, LoudnessReport& report, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    if (!file.existsAsFile())
    {
        error = "file '" + file.getFullPathName() + "' does not exist";
        return false;
    }
    if (!checkAudioFileStructure(file, error))
        return false;
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr || reader->sampleRate <= 0.0)
    {
        error = "file '" + file.getFullPathName() + "' is unreadable or not a WAV, AIFF or FLAC file";
        return false;
    }
    if (reader->numChannels < 1 || reader->numChannels > 8 || reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = "file '" + file.getFullPathName() + "' has an unsupported channel count or length";
        return false;
    }

    // The whole file is measured in memory, sized by what its header claims: refuse headers that claim
    // more audio than an uncompressed file can hold, and anything beyond a sane memory budget.
    const auto claimedBytes = (double)reader->lengthInSamples * reader->numChannels * juce::jmax(1u, reader->bitsPerSample / 8);
    const bool compressed = file.hasFileExtension(".flac") || reader->getFormatName().containsIgnoreCase("flac");
    if (!compressed && claimedBytes > (double)file.getSize() + 4096.0)
    {
        error = "file '" + file.getFullPathName() + "' claims more audio than it contains";
        return false;
    }
    constexpr double kMaxAnalysisBytes = 4.0 * 1024.0 * 1024.0 * 1024.0;
    if ((double)reader->lengthInSamples * reader->numChannels * sizeof(float) > kMaxAnalysisBytes)
    {
        error = "file '" + file.getFullPathName() + "' is too long to analyse in memory";
        return false;
    }

    juce::AudioBuffer<float> audio((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    report = LoudnessReport::measure(audio, reader->sampleRate);
    return true;
}
