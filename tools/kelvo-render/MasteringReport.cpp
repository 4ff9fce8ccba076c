#include "MasteringReport.h"
#include "FileReport.h"
#include "analysis/MasterCheck.h"

#include <cmath>

namespace
{
juce::String level(float value, int decimals = 1)
{
    return levelExists(value) ? juce::String(value, decimals) : juce::String("-inf");
}

juce::String signedDb(double value, int decimals = 2)
{
    // Adding 0 turns a -0.0 from rounding into 0.0.
    const double shown = std::round(value * std::pow(10.0, decimals)) / std::pow(10.0, decimals) + 0.0;
    return (shown >= 0.0 ? "+" : "") + juce::String(shown, decimals);
}

juce::String targetText(const RenderOptions& options)
{
    return juce::String(options.targetLufs, 1) + " LUFS" +
           (options.targetName.isNotEmpty() ? " (" + options.targetName + ")" : juce::String());
}

juce::String limiterText(const MasteredFile& f)
{
    return juce::String(f.limiterMaxDb, 1) + "/" + juce::String(f.limiterMeanDb, 2);
}

// Album files keep the album's gain, so only a file normalised on its own can fall short this way.
bool limiterFellShort(const RenderOptions& options, const MasteredFile& f)
{
    return f.limited && !options.album && options.targetLufs - f.outputLufs > 0.1f;
}

juce::String shortfallText(const RenderOptions& options, float reached)
{
    return "reached " + level(reached) + " LUFS, " + juce::String(options.targetLufs - reached, 1) +
           " LU short of the " + targetText(options) + " target";
}
} // namespace

juce::String formatNormalisation(const RenderOptions& options, const MasteredFile& f)
{
    juce::String text = "Normalised to " + targetText(options) + ": gain " + signedDb(f.gainDb) + " dB; loudness " +
                        level(f.renderedLufs) + " -> " + level(f.outputLufs) + " LUFS, true peak " +
                        level(f.renderedPeakDbtp) + " -> " + level(f.outputPeakDbtp) + " dBTP (ceiling " +
                        juce::String(options.ceilingDbtp, 1) + ")\n";
    if (f.stoppedAtCeiling)
        text << "The gain stopped at the " << juce::String(options.ceilingDbtp, 1)
             << " dBTP ceiling: " << shortfallText(options, f.outputLufs) << " (--limit reaches it)\n";
    if (f.limited)
    {
        text << "Limiter: largest gain reduction " << juce::String(f.limiterMaxDb, 2) << " dB, average "
             << juce::String(f.limiterMeanDb, 3) << " dB\n";
        if (limiterFellShort(options, f))
            text << "The limiter stopped where more gain hardly added loudness: " << shortfallText(options, f.outputLufs)
                 << "\n";
    }
    return text;
}

juce::String formatBatchText(const RenderOptions& options, const MasteringOutcome& outcome)
{
    int nameWidth = 4;
    for (const auto& f : outcome.files)
        nameWidth = std::max(nameWidth, f.input.getFileName().length());
    nameWidth += 2;

    juce::String text = juce::String("File").paddedRight(' ', nameWidth) + juce::String("In LUFS").paddedLeft(' ', 8) +
                        juce::String("Out LUFS").paddedLeft(' ', 10) + juce::String("dBTP").paddedLeft(' ', 7) +
                        juce::String("Gain dB").paddedLeft(' ', 9) + juce::String("Limit max/avg").paddedLeft(' ', 15);
    for (const auto& target : MasterCheck::kTargets)
        text << "  " << target.name;
    text << "\n";

    juce::String notes;
    int written = 0;
    for (const auto& f : outcome.files)
    {
        const auto name = f.input.getFileName();
        if (!f.ok())
        {
            text << name.paddedRight(' ', nameWidth) << "failed: " << f.error << "\n";
            continue;
        }
        ++written;
        text << name.paddedRight(' ', nameWidth) << level(f.inputLufs).paddedLeft(' ', 8)
             << level(f.outputLufs).paddedLeft(' ', 10) << level(f.outputPeakDbtp).paddedLeft(' ', 7)
             << (f.normalized ? signedDb(f.gainDb) : juce::String("-")).paddedLeft(' ', 9)
             << (f.limited ? limiterText(f) : juce::String("-")).paddedLeft(' ', 15);
        for (const auto& target : MasterCheck::kTargets)
        {
            const auto v = MasterCheck::judge(f.outputLufs, f.outputPeakDbtp, target.loudnessLufs);
            text << "  " << juce::String(MasterCheck::verdictText(v)).paddedRight(' ', (int)std::strlen(target.name));
        }
        text = text.trimEnd() + "\n";
        if (f.stoppedAtCeiling && !outcome.album.active)
            notes << name << ": the gain stopped at the " << juce::String(options.ceilingDbtp, 1)
                  << " dBTP ceiling; " << shortfallText(options, f.outputLufs) << "\n";
        if (limiterFellShort(options, f))
            notes << name << ": the limiter stopped where more gain hardly added loudness; "
                  << shortfallText(options, f.outputLufs) << "\n";
    }

    const auto& a = outcome.album;
    if (a.active && a.files > 0)
    {
        notes << "Album of " << a.files << " files: " << level(a.renderedLufs) << " -> " << level(a.outputLufs)
              << " LUFS, one gain of " << signedDb(a.gainDb) << " dB for every file\n";
        if (a.stoppedAtCeiling)
            notes << "The album's gain stopped at the " << juce::String(options.ceilingDbtp, 1)
                  << " dBTP ceiling (its loudest peak): " << shortfallText(options, a.outputLufs) << "\n";
    }
    text << notes;
    text << juce::String(written) << " of " << juce::String((int)outcome.files.size()) << " files written to "
         << juce::File::getCurrentWorkingDirectory().getChildFile(options.outputDir).getFullPathName() << "\n";
    return text;
}

juce::var normalisationJson(const RenderOptions& options, const MasteredFile& f)
{
    auto* o = new juce::DynamicObject();
    o->setProperty("target_lufs", jsonNumber(options.targetLufs));
    o->setProperty("ceiling_dbtp", jsonNumber(options.ceilingDbtp));
    o->setProperty("gain_db", jsonNumber(f.gainDb));
    o->setProperty("rendered_lufs", jsonLevel(f.renderedLufs));
    o->setProperty("rendered_true_peak_dbtp", jsonLevel(f.renderedPeakDbtp));
    o->setProperty("output_lufs", jsonLevel(f.outputLufs));
    o->setProperty("output_true_peak_dbtp", jsonLevel(f.outputPeakDbtp));
    o->setProperty("stopped_at_ceiling", f.stoppedAtCeiling);
    o->setProperty("short_of_target_lu", f.stoppedAtCeiling || limiterFellShort(options, f) ? jsonNumber(options.targetLufs - f.outputLufs) : juce::var());
    o->setProperty("limiter_max_reduction_db", f.limited ? jsonNumber(f.limiterMaxDb) : juce::var());
    o->setProperty("limiter_mean_reduction_db", f.limited ? juce::var(std::round(f.limiterMeanDb * 1000.0) / 1000.0) : juce::var());
    return juce::var(o);
}

juce::var batchJson(const RenderOptions& options, const MasteringOutcome& outcome)
{
    juce::Array<juce::var> files;
    for (const auto& f : outcome.files)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("input", f.input.getFullPathName());
        o->setProperty("output", f.ok() ? juce::var(f.output.getFullPathName()) : juce::var());
        o->setProperty("error", f.ok() ? juce::var() : juce::var(f.error));
        if (f.ok())
        {
            o->setProperty("input_lufs", jsonLevel(f.inputLufs));
            o->setProperty("output_lufs", jsonLevel(f.outputLufs));
            o->setProperty("true_peak_dbtp", jsonLevel(f.outputPeakDbtp));
            o->setProperty("normalization", f.normalized ? normalisationJson(options, f) : juce::var());
            juce::Array<juce::var> verdicts;
            for (const auto& target : MasterCheck::kTargets)
            {
                const auto v = MasterCheck::judge(f.outputLufs, f.outputPeakDbtp, target.loudnessLufs);
                auto* t = new juce::DynamicObject();
                t->setProperty("name", juce::String(target.name));
                t->setProperty("pass", v.pass);
                verdicts.add(juce::var(t));
            }
            o->setProperty("master_check", verdicts);
        }
        files.add(juce::var(o));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty("files", files);
    const auto& a = outcome.album;
    if (a.active)
    {
        auto* album = new juce::DynamicObject();
        album->setProperty("files", a.files);
        album->setProperty("rendered_lufs", jsonLevel(a.renderedLufs));
        album->setProperty("output_lufs", jsonLevel(a.outputLufs));
        album->setProperty("gain_db", jsonNumber(a.gainDb));
        album->setProperty("stopped_at_ceiling", a.stoppedAtCeiling);
        root->setProperty("album", juce::var(album));
    }
    return juce::var(root);
}
