/*
 * Checks the text formats and parsers for parameter values: fixed cases at each precision
 * boundary, typed text with and without units, and a round trip through forParameter for each
 * typed parameter, which must read back exactly the value it shows.
 */
#include <gtest/gtest.h>

#include "gui/model/ValueFormats.h"

using namespace ValueFormats;

namespace
{
// Pairs a formatter with an input value and the text it must produce; ParseCase below is the
// reverse.
struct FormatCase
{
    juce::String (*format)(double);
    double value;
    const char* text;
};

struct ParseCase
{
    double (*parse)(const juce::String&);
    const char* text;
    double value;
};
} // namespace

TEST(ValueFormats, FormatsAtEveryPrecisionBoundary)
{
    // Precision is chosen from the unrounded value, so a value just under a boundary keeps the
    // finer form after rounding: 99.96 Hz gives "100.0 Hz", 9999 Hz gives "10.00 kHz" and -9.996
    // dB gives "-10.00 dB". Percentages round to whole numbers, so 0.005 gives 1%.
    const FormatCase cases[] = {
        {formatHz, 1000.0, "1.00 kHz"},  {formatHz, 12345.0, "12.3 kHz"}, {formatHz, 440.5, "441 Hz"},
        {formatHz, 47.26, "47.3 Hz"},    {formatHz, 99.96, "100.0 Hz"},   {formatHz, 100.4, "100 Hz"},
        {formatHz, 9999.0, "10.00 kHz"}, {formatHz, 20000.0, "20.0 kHz"}, {formatHz, 20.0, "20.0 Hz"},
        {formatDb, -3.5, "-3.50 dB"},    {formatDb, 12.0, "12.0 dB"},     {formatDb, -9.996, "-10.00 dB"},
        {formatDb, -10.0, "-10.0 dB"},   {formatDb, 0.0, "0.00 dB"},      {formatQ, 0.7071, "Q 0.707"},
        {formatQ, 1.5, "Q 1.50"},        {formatQ, 30.0, "Q 30.00"},      {formatPct, 0.5, "50%"},
        {formatPct, 0.005, "1%"},        {formatPct, 0.0, "0%"},          {formatRatio, 2.0, "2.0:1"},
        {formatRatio, 12.5, "12.5:1"},   {formatMs, 250.0, "250 ms"},     {formatMs, 12.5, "12.5 ms"},
        {formatMs, 0.1, "0.1 ms"},       {formatMs, 99.96, "100.0 ms"},   {formatMs, 1000.0, "1000 ms"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.format(c.value), juce::String(c.text)) << "value " << c.value;
}

TEST(ValueFormats, ReadsTypedTextWithOrWithoutUnits)
{
    // Units are optional and matched in any letter case, a k suffix multiplies by 1000,
    // surrounding spaces are ignored, and text with no number reads as 0. Percent input is divided
    // by 100 with or without the sign.
    const ParseCase cases[] = {
        {parseHz, "1.5k", 1500.0},      {parseHz, "1500 Hz", 1500.0}, {parseHz, "2 kHz", 2000.0},
        {parseHz, "440hz", 440.0},      {parseHz, "2k", 2000.0},      {parseHz, "15 KHZ", 15000.0},
        {parseHz, "  80 ", 80.0},       {parseHz, "loud", 0.0},       {parseHz, "", 0.0},
        {parseDb, "-3.5 dB", -3.5},     {parseDb, "+6", 6.0},         {parseDb, "dB", 0.0},
        {parseQ, "Q 2.00", 2.0},        {parseQ, "0.5", 0.5},         {parsePct, "75%", 0.75},
        {parsePct, "75", 0.75},         {parseRatio, "4.0:1", 4.0},   {parseRatio, "10.0:1", 10.0},
        {parseRatio, "20.0 : 1", 20.0}, {parseRatio, "3", 3.0},       {parseMs, "80 ms", 80.0},
        {parseMs, "0.5ms", 0.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.parse(c.text), c.value) << "text \"" << c.text << "\"";
}

TEST(ValueFormats, EveryTypedValueReadsBackWhatItShows)
{
    const struct
    {
        const char* id;
        std::initializer_list<double> values;
    } cases[] = {
        {"b0_freq", {20.0, 47.3, 440.0, 1000.0, 1500.0, 12300.0, 20000.0}},
        {"b23_gain", {-30.0, -3.5, 0.0, 6.25, 30.0}},
        {"b5_q", {0.1, 0.707, 1.5, 30.0}},
        {"b5_dthr", {-60.0, -24.0, 0.0}},
        {"b5_drat", {1.0, 2.0, 20.0}},
        {"b5_datk", {0.1, 15.0, 100.0}},
        {"b5_drel", {10.0, 150.0, 1000.0}},
        {"inGain", {-24.0, 0.5, 24.0}},
        {"outGain", {-24.0, 24.0}},
        {"anaSpeed", {0.0, 0.5, 1.0}},
    };
    for (const auto& c : cases)
    {
        // forParameter returns a format and parse pair for a parameter id. The round trip must be
        // exact, so each listed value is one its format shows without losing digits, such as 12300
        // Hz as "12.3 kHz".
        const auto* format = forParameter(c.id);
        ASSERT_NE(format, nullptr) << c.id;
        for (double value : c.values)
            EXPECT_DOUBLE_EQ(format->parse(format->format(value)), value) << c.id << " " << value;
    }

    // Switch, choice and mode parameters have no typed format, and neither does the id b_freqx.
    for (const char* untyped : {"b0_type", "bypass", "procMode", "b3_on", "b_freqx"})
        EXPECT_EQ(forParameter(untyped), nullptr) << untyped;
}
