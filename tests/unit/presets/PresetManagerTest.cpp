#include <gtest/gtest.h>

#include "PresetTestSupport.h"

#include <cmath>
#include <functional>
#include <map>

namespace
{
const char* const kGlobalIDs[] = {"inGain",   "outGain",     "autoGain", "chanMode",
                                  "phaseFix", "phaseFixAmt", "pfMode",   "polFlip"};

class PresetManagerTest : public ::testing::Test, public PresetFixtureState
{
public:
    // Every global the document covers away from its default, and every band with something to lose.
    void setUpNonDefaultState()
    {
        set("inGain", 3.5f);
        set("outGain", -2.25f);
        set("autoGain", 1.0f);
        set("chanMode", 1.0f);
        set("phaseFix", 1.0f);
        set("phaseFixAmt", 0.25f);
        set("pfMode", 2.0f);
        set("polFlip", 1.0f);
        for (int b = 0; b < kNumBands; ++b)
        {
            setBand(b, "on", 1.0f);
            setBand(b, "type", (float)(b % 8));
            setBand(b, "freq", 100.0f + 400.0f * (float)b);
            setBand(b, "gain", 4.0f);
            setBand(b, "q", 2.5f);
            setBand(b, "slope", (float)(b % 7));
            setBand(b, "solo", 1.0f);
            setBand(b, "chan", (float)(b % 5));
            setBand(b, "dyn", 1.0f);
            setBand(b, "dthr", -30.0f);
            setBand(b, "drat", 4.0f);
            setBand(b, "datk", 7.5f);
            setBand(b, "drel", 300.0f);
            setBand(b, "extsc", 1.0f);
        }
    }

    void expectBandCleared(int b)
    {
        EXPECT_EQ(band(b, "on"), 0.0f) << b;
        EXPECT_EQ(band(b, "gain"), 0.0f) << b;
        EXPECT_EQ(band(b, "solo"), 0.0f) << b;
        EXPECT_EQ(band(b, "dyn"), 0.0f) << b;
    }

    // The settings a band keeps when a document does not mention them, as set by setUpNonDefaultState.
    void expectBandKeptSettings(int b)
    {
        EXPECT_EQ(band(b, "type"), (float)(b % 8)) << b;
        EXPECT_NEAR(band(b, "freq"), 100.0f + 400.0f * (float)b, 0.01f) << b;
        EXPECT_NEAR(band(b, "q"), 2.5f, 1e-5f) << b;
        EXPECT_EQ(band(b, "slope"), (float)(b % 7)) << b;
        EXPECT_EQ(band(b, "chan"), (float)(b % 5)) << b;
        EXPECT_NEAR(band(b, "dthr"), -30.0f, 1e-4f) << b;
        EXPECT_NEAR(band(b, "drat"), 4.0f, 1e-4f) << b;
        EXPECT_NEAR(band(b, "datk"), 7.5f, 1e-4f) << b;
        EXPECT_NEAR(band(b, "drel"), 300.0f, 1e-4f) << b;
        EXPECT_EQ(band(b, "extsc"), 1.0f) << b;
    }
};
} // namespace

TEST_F(PresetManagerTest, NonObjectDocumentsChangeNothing)
{
    setUpNonDefaultState();
    const auto before = snapshot();

    juce::Array<juce::var> list{1, 2};
    const juce::var documents[] = {juce::var(), juce::var(5), juce::var("text"), juce::var(list),
                                   juce::var(true)};
    for (const auto& document : documents)
    {
        EXPECT_FALSE(presets.applyJSON(document)) << juce::JSON::toString(document);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(PresetManagerTest, EmptyDocumentSilencesBandsAndKeepsGlobals)
{
    setUpNonDefaultState();
    ASSERT_TRUE(presets.applyJSON(parseJson("{}")));

    for (int b = 0; b < kNumBands; ++b)
    {
        expectBandCleared(b);
        expectBandKeptSettings(b);
    }
    EXPECT_NEAR(value("inGain"), 3.5f, 1e-5f);
    EXPECT_NEAR(value("outGain"), -2.25f, 1e-5f);
    EXPECT_EQ(value("autoGain"), 1.0f);
    EXPECT_EQ(value("chanMode"), 1.0f);
    EXPECT_EQ(value("phaseFix"), 1.0f);
    EXPECT_EQ(value("polFlip"), 1.0f);
}

TEST_F(PresetManagerTest, EmptyGlobalResetsTrimsButNotPhaseSettings)
{
    setUpNonDefaultState();
    ASSERT_TRUE(presets.applyJSON(parseJson(R"({"global": {}})")));

    EXPECT_EQ(value("inGain"), 0.0f);
    EXPECT_EQ(value("outGain"), 0.0f);
    EXPECT_EQ(value("autoGain"), 0.0f);
    EXPECT_EQ(value("chanMode"), 0.0f);
    EXPECT_EQ(value("phaseFix"), 1.0f);
    EXPECT_EQ(value("phaseFixAmt"), 0.25f);
    EXPECT_EQ(value("pfMode"), 2.0f);
    EXPECT_EQ(value("polFlip"), 1.0f);
}

TEST_F(PresetManagerTest, GlobalValuesAreReadAndLimited)
{
    ASSERT_TRUE(presets.applyJSON(parseJson(R"({"global": {"inGain": 100, "outGain": -6.5, "autoGain": 1.9,
        "chanMode": 7, "phaseFix": 1, "phaseFixAmt": 0.6, "pfMode": 0, "polFlip": 2}})")));

    EXPECT_EQ(value("inGain"), 24.0f);
    EXPECT_EQ(value("outGain"), -6.5f);
    EXPECT_EQ(value("autoGain"), 1.0f); // read as an integer: 1.9 truncates to 1
    EXPECT_EQ(value("chanMode"), 1.0f); // limited to the last choice
    EXPECT_EQ(value("phaseFix"), 1.0f);
    EXPECT_EQ(value("phaseFixAmt"), 0.5f); // snapped to the parameter's 0.25 steps
    EXPECT_EQ(value("pfMode"), 0.0f);
    EXPECT_EQ(value("polFlip"), 2.0f);
}

TEST_F(PresetManagerTest, BandElementRules)
{
    struct Case
    {
        const char* document;
        std::function<void(PresetManagerTest&)> check;
    };
    const Case cases[] = {
        {R"({"bands": [{"i": 5}]})",
         [](PresetManagerTest& t)
         {
             EXPECT_EQ(t.band(5, "on"), 1.0f);
             EXPECT_EQ(t.band(5, "gain"), 0.0f);
             t.expectBandKeptSettings(5);
         }},
        {R"({"bands": [{"i": 24}, {"i": -1}]})",
         [](PresetManagerTest& t)
         {
             for (int b = 0; b < kNumBands; ++b)
                 EXPECT_EQ(t.band(b, "on"), 0.0f) << b;
         }},
        {R"({"bands": [{"gain": 3}]})",
         [](PresetManagerTest& t)
         {
             EXPECT_EQ(t.band(0, "on"), 1.0f);
             EXPECT_EQ(t.band(0, "gain"), 3.0f);
         }},
        {R"({"bands": [{"i": 4, "on": 0, "freq": 500}]})",
         [](PresetManagerTest& t)
         {
             EXPECT_EQ(t.band(4, "on"), 0.0f);
             EXPECT_NEAR(t.band(4, "freq"), 500.0f, 0.01f);
         }},
        {R"({"bands": [{"i": 2, "gain": 5, "q": 3}, {"i": 2, "gain": -4}]})",
         [](PresetManagerTest& t)
         {
             EXPECT_EQ(t.band(2, "gain"), -4.0f);
             EXPECT_NEAR(t.band(2, "q"), 3.0f, 1e-5f);
         }},
        {R"({"bands": [{"i": 7, "type": 4, "freq": 20000, "gain": -12.5, "q": 0.4, "slope": 6, "dyn": 1,
             "dthr": -40, "drat": 8, "datk": 0.5, "drel": 900, "chan": 4, "extsc": 0}]})",
         [](PresetManagerTest& t)
         {
             EXPECT_EQ(t.band(7, "type"), 4.0f);
             EXPECT_EQ(t.band(7, "freq"), 20000.0f);
             EXPECT_EQ(t.band(7, "gain"), -12.5f);
             EXPECT_NEAR(t.band(7, "q"), 0.4f, 1e-5f);
             EXPECT_EQ(t.band(7, "slope"), 6.0f);
             EXPECT_EQ(t.band(7, "dyn"), 1.0f);
             EXPECT_NEAR(t.band(7, "dthr"), -40.0f, 1e-4f);
             EXPECT_NEAR(t.band(7, "drat"), 8.0f, 1e-4f);
             EXPECT_NEAR(t.band(7, "datk"), 0.5f, 1e-4f);
             EXPECT_EQ(t.band(7, "drel"), 900.0f);
             EXPECT_EQ(t.band(7, "chan"), 4.0f);
             EXPECT_EQ(t.band(7, "extsc"), 0.0f);
         }},
        // Values beyond a parameter's range are limited, not rejected.
        {R"({"bands": [{"i": 3, "freq": 1e9, "gain": -99, "q": 0, "slope": 12, "type": -3}]})",
         [](PresetManagerTest& t)
         {
             EXPECT_EQ(t.band(3, "freq"), 20000.0f);
             EXPECT_EQ(t.band(3, "gain"), -30.0f);
             EXPECT_NEAR(t.band(3, "q"), 0.1f, 1e-6f);
             EXPECT_EQ(t.band(3, "slope"), 6.0f);
             EXPECT_EQ(t.band(3, "type"), 0.0f);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.document);
        setUpNonDefaultState();
        ASSERT_TRUE(presets.applyJSON(parseJson(c.document)));
        c.check(*this);
    }
}

TEST_F(PresetManagerTest, CaptureWritesOnlyBandsThatAreOnWithTheirOptionalKeys)
{
    ASSERT_TRUE(presets.applyJSON(parseJson("{}")));
    setBand(3, "type", 2.0f);
    setBand(3, "freq", 900.0f);
    setBand(7, "on", 1.0f);
    setBand(7, "gain", -3.0f);
    setBand(9, "on", 1.0f);
    setBand(9, "dyn", 1.0f);
    setBand(9, "chan", 3.0f);
    setBand(9, "extsc", 1.0f);

    const auto document = presets.captureCurrent("Capture");
    EXPECT_EQ(document["name"].toString(), "Capture");
    const auto* bands = document["bands"].getArray();
    ASSERT_NE(bands, nullptr);
    ASSERT_EQ(bands->size(), 2);

    const auto keysOf = [](const juce::var& object)
    {
        juce::StringArray keys;
        for (const auto& property : object.getDynamicObject()->getProperties())
            keys.add(property.name.toString());
        return keys.joinIntoString(",");
    };
    EXPECT_EQ(keysOf(document), "name,global,bands");
    EXPECT_EQ(keysOf(document["global"]),
              "inGain,outGain,autoGain,chanMode,phaseFix,phaseFixAmt,pfMode,polFlip");
    EXPECT_EQ(keysOf((*bands)[0]), "i,on,type,freq,gain,q,slope");
    EXPECT_EQ(keysOf((*bands)[1]), "i,on,type,freq,gain,q,slope,dyn,dthr,drat,datk,drel,chan,extsc");
    EXPECT_EQ((int)(*bands)[0]["i"], 7);
    EXPECT_EQ((double)(*bands)[0]["gain"], -3.0);
    EXPECT_EQ((int)(*bands)[1]["chan"], 3);

    // Band 3 was off, so applying the capture keeps its own type and frequency and leaves it off.
    setBand(3, "on", 1.0f);
    ASSERT_TRUE(presets.applyJSON(document));
    EXPECT_EQ(band(3, "on"), 0.0f);
    EXPECT_EQ(band(3, "type"), 2.0f);
    EXPECT_NEAR(band(3, "freq"), 900.0f, 0.01f);
    EXPECT_EQ(band(7, "on"), 1.0f);
}

TEST_F(PresetManagerTest, CaptureThenApplyRestoresEveryCoveredParameter)
{
    setUpNonDefaultState();
    for (int b = 0; b < kNumBands; b += 3)
        setBand(b, "on", 0.0f);
    for (int b = 1; b < kNumBands; b += 4)
        setBand(b, "dyn", 0.0f);

    std::map<juce::String, float> expected;
    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter)->getParameterID();
        expected[id] = value(id);
    }
    const auto document = presets.captureCurrent("Round trip");

    // Scramble everything the document covers, then apply it again.
    ASSERT_TRUE(presets.applyJSON(parseJson(R"({"global": {"phaseFix": 0, "phaseFixAmt": 1, "pfMode": 1,
        "polFlip": 0}})")));
    for (int b = 0; b < kNumBands; ++b)
        for (auto* key : {"type", "freq", "q", "slope", "chan", "dthr", "drat", "datk", "drel", "extsc"})
            setBand(b, key, 0.0f);
    ASSERT_TRUE(presets.applyJSON(document));

    const auto expectRestored = [&](const juce::String& id)
    { EXPECT_NEAR(value(id), expected[id], std::abs(expected[id]) * 1e-6f) << id; };
    for (auto* id : kGlobalIDs)
        expectRestored(id);

    for (int b = 0; b < kNumBands; ++b)
    {
        const auto id = [b](const char* key) { return KelvoEQAudioProcessor::bandID(b, key); };
        EXPECT_EQ(band(b, "solo"), 0.0f) << b;
        if (expected[id("on")] < 0.5f)
        {
            expectBandCleared(b);
            continue;
        }
        for (auto* key : {"on", "type", "freq", "gain", "q", "slope", "chan", "dyn", "extsc"})
            expectRestored(id(key));
        if (expected[id("dyn")] > 0.5f)
            for (auto* key : {"dthr", "drat", "datk", "drel"})
                expectRestored(id(key));
    }
}

TEST_F(PresetManagerTest, WritesAreGesturesTheHostSees)
{
    struct Counter : juce::AudioProcessorListener
    {
        int changes = 0, begins = 0, ends = 0;
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
    } counter;

    processor.addListener(&counter);
    ASSERT_TRUE(presets.applyJSON(parseJson(R"({"global": {}, "bands": [{"i": 1, "freq": 440}]})")));
    processor.removeListener(&counter);

    // 24 bands x 4 cleared keys, 4 globals, then "on" and "freq" of band 1.
    EXPECT_EQ(counter.changes, 24 * 4 + 4 + 2);
    EXPECT_EQ(counter.begins, counter.changes);
    EXPECT_EQ(counter.ends, counter.changes);
}

TEST_F(PresetManagerTest, LoadInsideOneTransactionUndoesInOneStep)
{
    set("inGain", 5.0f);
    setBand(6, "on", 1.0f);
    setBand(6, "gain", 7.0f);
    processor.undoManager.beginNewTransaction("Setup");
    processor.apvts.copyState(); // flushes parameter values into the value tree (and the undo history)
    const auto before = snapshot();

    processor.undoManager.beginNewTransaction("Load Factory Preset");
    juce::StringArray names;
    ASSERT_TRUE(presets.applyJSON(PresetManager::factoryResourceData(names)[0]));
    processor.apvts.copyState();
    ASSERT_NE(snapshot(), before);

    ASSERT_TRUE(processor.undoManager.undo());
    EXPECT_EQ(snapshot(), before);
}
