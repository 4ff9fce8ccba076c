/*
 * Turns parameter values into display text and reads typed text back, with one formatter and
 * reader pair per unit. forParameter picks the pair for a band key or a global parameter ID.
 * Formatters choose their precision by magnitude. Readers strip the unit characters and take the
 * leading number, so a value typed with or without its unit reads the same.
 */
#include "gui/model/ValueFormats.h"

#include <cmath>

namespace ValueFormats
{
namespace
{
// Nearest integer with halves away from zero.
juce::String nearestInteger(double x)
{
    return juce::String((juce::int64)std::round(x));
}

// The leading decimal number after the unit characters are gone; 0 when there is none.
double readNumber(const juce::String& text, const char* unitCharacters)
{
    // Characters are removed wherever they stand, not only at the ends, so "1 2 dB" reads as 12.
    return text.removeCharacters(unitCharacters).trim().getDoubleValue();
}
} // namespace

juce::String formatHz(double hz)
{
    // 1234 Hz gives "1.23 kHz", 12345 Hz gives "12.3 kHz", 440.6 Hz gives "441 Hz" and 55.27 Hz
    // gives "55.3 Hz".
    if (hz >= 1000.0)
        return juce::String(hz / 1000.0, hz >= 10000.0 ? 1 : 2) + " kHz";
    if (hz >= 100.0)
        return nearestInteger(hz) + " Hz";
    return juce::String(hz, 1) + " Hz";
}

double parseHz(const juce::String& text)
{
    const auto lower = text.toLowerCase().trim();
    // A 'k' anywhere marks kilohertz, so "1.5k" and "1.5 kHz" both read as 1500.
    const bool kilo = lower.containsChar('k');
    const double value = readNumber(lower, "hzkHZK ");
    return kilo ? value * 1000.0 : value;
}

juce::String formatDb(double dB)
{
    // -3 gives "-3.00 dB" and -12 gives "-12.0 dB"; the magnitude decides, so cuts and boosts
    // match.
    return juce::String(dB, std::abs(dB) < 10.0 ? 2 : 1) + " dB";
}

double parseDb(const juce::String& text)
{
    return readNumber(text, "dB ");
}

juce::String formatQ(double q)
{
    // 0.707 gives "Q 0.707" and 1.5 gives "Q 1.50".
    return "Q " + juce::String(q, q < 1.0 ? 3 : 2);
}

double parseQ(const juce::String& text)
{
    return readNumber(text, "Q ");
}

juce::String formatPct(double fraction)
{
    // The value is a fraction: 0.25 shows as "25%", and parsePct turns "25" or "25%" back into
    // 0.25.
    return nearestInteger(fraction * 100.0) + "%";
}

double parsePct(const juce::String& text)
{
    return readNumber(text, "% ") * 0.01;
}

juce::String formatRatio(double ratio)
{
    return juce::String(ratio, 1) + ":1";
}

double parseRatio(const juce::String& text)
{
    auto compact = text.removeCharacters(" ");
    // Spaces go first, so "4 : 1", "4:1" and "4" all read as 4; only a trailing ":1" is dropped.
    if (compact.endsWith(":1"))
        compact = compact.dropLastCharacters(2);
    return compact.getDoubleValue();
}

juce::String formatMs(double ms)
{
    // From 100 ms up, whole milliseconds (250.4 gives "250 ms"); below that, one decimal.
    if (ms >= 100.0)
        return nearestInteger(ms) + " ms";
    return juce::String(ms, 1) + " ms";
}

double parseMs(const juce::String& text)
{
    return readNumber(text, "ms ");
}

const Format* forParameter(const juce::String& keyOrID)
{
    // Function-local statics are built once, on the first call, so the addresses in kFormats stay
    // valid for the rest of the program.
    static const Format hz{formatHz, parseHz}, dB{formatDb, parseDb}, q{formatQ, parseQ},
        pct{formatPct, parsePct}, ratio{formatRatio, parseRatio}, ms{formatMs, parseMs};
    static const std::pair<const char*, const Format*> kFormats[] = {
        {"freq", &hz}, {"gain", &dB}, {"q", &q},       {"dthr", &dB},    {"drat", &ratio},
        {"datk", &ms}, {"drel", &ms}, {"inGain", &dB}, {"outGain", &dB}, {"anaSpeed", &pct}};

    // Band parameter IDs ("b3_freq") share the format of their key.
    const bool bandID = keyOrID.startsWithChar('b') && keyOrID.containsChar('_');
    const auto wanted = bandID ? keyOrID.fromFirstOccurrenceOf("_", false, false) : keyOrID;
    // The match is exact and case-sensitive; any key not listed gives nullptr.
    for (const auto& [key, format] : kFormats)
        if (wanted == key)
            return format;
    return nullptr;
}
} // namespace ValueFormats
