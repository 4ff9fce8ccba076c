#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"

#include <string>

namespace
{
juce::MemoryBlock saveState(KelvoEQAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

juce::MemoryBlock blobFromText(const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const uint32_t magic = 0x21324356;
    block.append(&magic, 4);
    const auto utf8 = xmlText.toUTF8();
    const auto length = (uint32_t)strlen(utf8.getAddress());
    block.append(&length, 4);
    block.append(utf8.getAddress(), length);
    block.append("", 1);
    return block;
}

// Raw bytes in the wrapper, with the stored length covering them all, for text no juce::String can hold.
juce::MemoryBlock blobFromBytes(const std::string& bytes)
{
    juce::MemoryBlock block;
    const uint32_t magic = 0x21324356;
    block.append(&magic, 4);
    const auto length = (uint32_t)bytes.size();
    block.append(&length, 4);
    block.append(bytes.data(), bytes.size());
    return block;
}

void setParam(KelvoEQAudioProcessor& p, const juce::String& id, float plainValue)
{
    auto* prm = p.apvts.getParameter(id);
    prm->setValueNotifyingHost(prm->convertTo0to1(plainValue));
}

float get(KelvoEQAudioProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue(id)->load();
}
} // namespace

TEST(StateBlob, HasTheWrappedSingleLineXmlFormat)
{
    KelvoEQAudioProcessor p;
    const auto blob = saveState(p);
    const auto* bytes = static_cast<const char*>(blob.getData());

    ASSERT_GT(blob.getSize(), 9u);
    EXPECT_EQ(juce::String(bytes, 4), "VC2!");
    uint32_t length = 0;
    std::memcpy(&length, bytes + 4, 4);
    EXPECT_EQ(length, blob.getSize() - 9);
    EXPECT_EQ(bytes[blob.getSize() - 1], 0);

    const juce::String xml = juce::String::fromUTF8(bytes + 8, (int)length);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KELVO_EQ>")) << xml.substring(0, 80);
    EXPECT_FALSE(xml.containsAnyOf("\r\n"));
    EXPECT_TRUE(xml.contains("<PARAM id=\"b0_on\" value=\"1.0\"/>")) << xml.substring(0, 200);
}

TEST(StateBlob, RoundTripRestoresEveryChangedValue)
{
    KelvoEQAudioProcessor source;
    setParam(source, "b4_gain", 6.5f);
    setParam(source, "b4_freq", 1234.5f);
    setParam(source, "b17_type", 7.0f);
    setParam(source, "outGain", -3.25f);
    setParam(source, "polFlip", 2.0f);
    const auto blob = saveState(source);

    KelvoEQAudioProcessor target;
    target.setStateInformation(blob.getData(), (int)blob.getSize());
    for (auto* prm : source.getParameters())
    {
        const auto id = dynamic_cast<juce::HostedAudioProcessorParameter*>(prm)->getParameterID();
        EXPECT_FLOAT_EQ(get(target, id), get(source, id)) << id;
    }
    EXPECT_EQ(saveState(target), blob);

    // A fresh instance's blob loaded into another fresh instance changes nothing.
    KelvoEQAudioProcessor a, b;
    const auto fresh = saveState(a);
    b.setStateInformation(fresh.getData(), (int)fresh.getSize());
    EXPECT_EQ(saveState(b), fresh);
}

TEST(StateBlob, BadBlobsChangeNothing)
{
    const auto valid = [] {
        KelvoEQAudioProcessor p;
        return saveState(p);
    }();

    juce::MemoryBlock wrongMagic = valid;
    static_cast<char*>(wrongMagic.getData())[0] = 'X';
    juce::MemoryBlock zeroLength = valid;
    std::memset(static_cast<char*>(zeroLength.getData()) + 4, 0, 4);
    juce::MemoryBlock truncated(valid.getData(), valid.getSize() / 2);
    juce::MemoryBlock random(4096);
    juce::Random rng(42);
    rng.fillBitsRandomly(random.getData(), random.getSize());
    juce::MemoryBlock randomWithMagic = random;
    std::memcpy(randomWithMagic.getData(), "VC2!", 4);

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
    };
    const Case cases[] = {
        {"empty", {}},
        {"eight bytes", juce::MemoryBlock(valid.getData(), 8)},
        {"wrong magic", wrongMagic},
        {"length zero", zeroLength},
        {"truncated xml", truncated},
        {"random bytes", random},
        {"random after magic", randomWithMagic},
        {"foreign root", blobFromText("<?xml version=\"1.0\"?> <OTHER_PLUGIN><PARAM id=\"b0_on\" value=\"0\"/>"
                                      "</OTHER_PLUGIN>")},
        {"not xml", blobFromText("this is not xml")},
        // Malformed UTF-8 used to make the XML reader step past the end of its text.
        {"malformed UTF-8 in the header",
         blobFromBytes("<?xml ve" + std::string(64, '\xff') + "rsion=\"1.0\"?><KELVO_EQ><PAR")},
        // JUCE's XML reader never returned from a processing instruction followed by text.
        {"processing instruction inside the state",
         blobFromText("<KELVO_EQ><PARAM id=\"b2_gain\" value=\"0\"/><?x?>text</KELVO_EQ>")},
        // A parameter read one copy of a repeated attribute and the saved tree kept the other.
        {"repeated attribute",
         blobFromText("<KELVO_EQ><PARAM id=\"b2_gain\" value=\"b1_datk\" value=\"0\"/></KELVO_EQ>")},
        {"our state with a malformed byte after it",
         blobFromBytes("<KELVO_EQ><PARAM id=\"b2_gain\" value=\"0\"/></KELVO_EQ><!-- \xf0")},
    };

    for (const auto& c : cases)
    {
        KelvoEQAudioProcessor p;
        setParam(p, "b2_gain", 4.0f);
        const auto before = saveState(p);
        p.setStateInformation(c.blob.getData(), (int)c.blob.getSize());
        EXPECT_EQ(saveState(p), before) << c.name;
    }
}

TEST(StateBlob, LowerCaseRootIsAcceptedAndMissingParametersTakeDefaults)
{
    KelvoEQAudioProcessor p;
    setParam(p, "b2_gain", 4.0f);
    setParam(p, "b3_gain", -2.0f);
    const auto blob = blobFromText("<?xml version=\"1.0\"?> <kelvo_eq><PARAM id=\"b3_gain\" value=\"7.5\"/>"
                                   "<PARAM id=\"unknown\" value=\"1\"/><PARAM id=\"b4_gain\"/></kelvo_eq>");
    p.setStateInformation(blob.getData(), (int)blob.getSize());

    EXPECT_FLOAT_EQ(get(p, "b3_gain"), 7.5f);
    EXPECT_FLOAT_EQ(get(p, "b2_gain"), 0.0f); // absent: default
    EXPECT_FLOAT_EQ(get(p, "b4_gain"), 0.0f); // no value: default
    EXPECT_EQ(p.apvts.state.getType().toString(), "KELVO_EQ");
}

TEST(StateBlob, NonFiniteValuesFallBackToDefaults)
{
    KelvoEQAudioProcessor p;
    const auto blob = blobFromText("<?xml version=\"1.0\"?> <KELVO_EQ><PARAM id=\"b3_gain\" value=\"nan\"/>"
                                   "<PARAM id=\"b3_freq\" value=\"inf\"/><PARAM id=\"b3_q\" value=\"2\"/></KELVO_EQ>");
    p.setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_FLOAT_EQ(get(p, "b3_gain"), 0.0f);
    EXPECT_FLOAT_EQ(get(p, "b3_freq"), (float)(30.0 * std::pow(16000.0 / 30.0, 3 / 23.0)));
    EXPECT_FLOAT_EQ(get(p, "b3_q"), 2.0f);
}

TEST(BusLayouts, OnlyMatchingMonoOrStereoWithOptionalSidechain)
{
    KelvoEQAudioProcessor p;
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        Set in, out, sidechain;
        bool supported;
    };
    const Case cases[] = {
        {"mono/mono", Set::mono(), Set::mono(), Set::disabled(), true},
        {"stereo/stereo", Set::stereo(), Set::stereo(), Set::disabled(), true},
        {"stereo + mono sc", Set::stereo(), Set::stereo(), Set::mono(), true},
        {"stereo + stereo sc", Set::stereo(), Set::stereo(), Set::stereo(), true},
        {"mono + stereo sc", Set::mono(), Set::mono(), Set::stereo(), true},
        {"stereo in, mono out", Set::stereo(), Set::mono(), Set::disabled(), false},
        {"mono in, stereo out", Set::mono(), Set::stereo(), Set::disabled(), false},
        {"5.1", Set::create5point1(), Set::create5point1(), Set::disabled(), false},
        {"quad sidechain", Set::stereo(), Set::stereo(), Set::quadraphonic(), false},
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.inputBuses.add(c.sidechain);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(p.checkBusesLayoutSupported(layout), c.supported) << c.name;
    }

    // The default configuration: stereo main buses, sidechain present but disabled.
    EXPECT_EQ(p.getBusCount(true), 2);
    EXPECT_EQ(p.getChannelCountOfBus(true, 0), 2);
    EXPECT_EQ(p.getChannelCountOfBus(false, 0), 2);
    EXPECT_FALSE(p.getBus(true, 1)->isEnabled());
    EXPECT_EQ(p.getBus(true, 1)->getName(), "Sidechain");
}
