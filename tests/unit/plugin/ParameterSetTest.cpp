#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"

#include <cmath>

namespace
{
juce::RangedAudioParameter& param(KelvoEQAudioProcessor& p, const juce::String& id)
{
    auto* result = p.apvts.getParameter(id);
    EXPECT_NE(result, nullptr) << id;
    return *result;
}

float value(KelvoEQAudioProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue(id)->load();
}
} // namespace

TEST(ParameterSet, HostSeesAllParametersInCreationOrder)
{
    KelvoEQAudioProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ(params.size(), 349);

    int index = 0;
    for (int b = 0; b < 24; ++b)
        for (auto* key : kBandKeys)
        {
            auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(params[index++]);
            ASSERT_NE(hosted, nullptr);
            EXPECT_EQ(hosted->getParameterID(), KelvoEQAudioProcessor::bandID(b, key));
            EXPECT_EQ(hosted->getVersionHint(), 1);
        }

    const char* globals[] = {"inGain",   "outGain", "autoGain", "bypass",      "chanMode", "anaSpeed", "procMode",
                             "osMode",   "phaseFix", "phaseFixAmt", "pfMode", "polFlip",  "anaTilt"};
    for (auto* id : globals)
        EXPECT_EQ(dynamic_cast<juce::HostedAudioProcessorParameter*>(params[index++])->getParameterID(), id);

    EXPECT_EQ(params.getFirst()->getName(100), "Band 1 On");
    EXPECT_EQ(params.getLast()->getName(100), "Analyzer Tilt");
    EXPECT_EQ(param(p, "b9_gain").getName(100), "Band 10 Gain");
    EXPECT_EQ(param(p, "b23_extsc").getName(100), "Band 24 External SC");
    EXPECT_EQ(KelvoEQAudioProcessor::bandID(10, "gain"), "b10_gain");
}

TEST(ParameterSet, FreshInstanceDefaults)
{
    KelvoEQAudioProcessor p;

    struct Case
    {
        const char* id;
        float expected;
        float tolerance;
    };
    const Case cases[] = {
        {"b0_on", 1, 0},       {"b1_on", 1, 0},         {"b2_on", 1, 0},        {"b3_on", 0, 0},
        {"b23_on", 0, 0},      {"b0_type", 3, 0},       {"b1_type", 0, 0},      {"b23_type", 4, 0},
        {"b0_freq", 30, 1e-3f}, {"b1_freq", 39.42f, 0.005f}, {"b2_freq", 51.79f, 0.005f},
        {"b12_freq", 794.15f, 0.005f}, {"b22_freq", 12177.41f, 0.01f}, {"b23_freq", 16000, 1e-2f},
        {"b5_gain", 0, 0},     {"b5_q", 0.707f, 1e-6f}, {"b0_slope", 1, 0},     {"b7_chan", 0, 0},
        {"b7_dthr", -24, 0},   {"b7_drat", 2, 0},       {"b7_datk", 15, 1e-5f},     {"b7_drel", 150, 0},
        {"inGain", 0, 0},      {"outGain", 0, 0},       {"anaSpeed", 0.5f, 0},  {"procMode", 0, 0},
        {"osMode", 0, 0},      {"phaseFix", 0, 0},      {"phaseFixAmt", 0.5f, 0}, {"pfMode", 1, 0},
        {"polFlip", 0, 0},     {"anaTilt", 2, 0},       {"chanMode", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(value(p, c.id), c.expected, c.tolerance) << c.id;
}

TEST(ParameterSet, RangesStepsAndMappings)
{
    KelvoEQAudioProcessor p;

    struct Case
    {
        const char* id;
        float normalised;
        float expected;
        float tolerance;
    };
    const Case cases[] = {
        {"b0_freq", 0.5f, 632.46f, 0.01f},  {"b0_freq", 1.0f, 20000.0f, 0.0f}, {"b0_freq", 0.0f, 20.0f, 0.0f},
        {"b0_q", 0.5f, 1.732f, 0.001f},     {"b0_q", 1.0f, 30.0f, 0.0f},       {"b0_q", 0.0f, 0.1f, 1e-7f},
        {"b0_gain", 0.0f, -30.0f, 0.0f},    {"b0_gain", 1.0f, 30.0f, 0.0f},    {"b0_dthr", 0.0f, -60.0f, 0.0f},
        {"b0_drat", 1.0f, 20.0f, 0.0f},     {"b0_datk", 0.0f, 0.1f, 1e-6f},    {"b0_drel", 1.0f, 1000.0f, 0.0f},
        {"inGain", 0.0f, -24.0f, 0.0f},     {"outGain", 1.0f, 24.0f, 0.0f},    {"phaseFixAmt", 0.3f, 0.25f, 0.0f},
        {"phaseFixAmt", 0.4f, 0.5f, 0.0f},  {"b0_drel", 0.50047f, 505.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        auto& prm = param(p, c.id);
        EXPECT_NEAR(prm.convertFrom0to1(c.normalised), c.expected, c.tolerance)
            << c.id << " at " << c.normalised;
    }

    // The log mappings invert exactly enough for host automation round trips.
    auto& freq = param(p, "b3_freq");
    EXPECT_NEAR(freq.convertTo0to1(632.456f), 0.5f, 1e-5f);
    EXPECT_NEAR(freq.convertTo0to1(freq.convertFrom0to1(0.123f)), 0.123f, 1e-5f);
}

TEST(ParameterSet, ValueTextFollowsTheStep)
{
    KelvoEQAudioProcessor p;
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {"b0_gain", 3.0f, "3.00"}, {"b0_dthr", -24.0f, "-24.0"}, {"b0_drel", 150.0f, "150"},
        {"anaSpeed", 0.5f, "0.500"}, {"phaseFixAmt", 0.5f, "0.50"}, {"b0_on", 1.0f, "On"},
        {"procMode", 2.0f, "Linear Phase"}, {"b0_slope", 6.0f, "Brickwall (120 dB/oct)"},
    };
    for (const auto& c : cases)
    {
        auto& prm = param(p, c.id);
        EXPECT_EQ(prm.getText(prm.convertTo0to1(c.value), 100), c.text) << c.id;
    }

    auto& mode = param(p, "procMode");
    EXPECT_FLOAT_EQ(mode.convertFrom0to1(mode.getValueForText("Linear Phase")), 2.0f);
    EXPECT_FLOAT_EQ(mode.convertFrom0to1(mode.getValueForText("No Such Mode")), 0.0f);
}
