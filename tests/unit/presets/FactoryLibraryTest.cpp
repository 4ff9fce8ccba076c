#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "presets/FactoryPresetLibrary.h"

#include "BinaryData.h"

#include <map>

namespace
{
struct FactoryRow
{
    int number;
    const char* file;
    const char* name;
    const char* category;
    const char* globals; // beyond the zeros every factory preset carries, "key value; ..."
    const char* bands;   // type, Hz, gain, Q or /slope, then "dyn thr/ratio/attack/release", M, S, SC
};

// The factory library in menu order.
const FactoryRow kLibrary[] = {
    {1, "01-Vocal-Clarity.json", "Vocal Clarity", "Vocal", "",
     "LC 80 /18; Bell 250 -3 Q1.5; Bell 500 -2 Q2; HS 3000 +2 Q0.707; HS 12000 +1.5 Q0.707; Bell 6000 0 Q3 "
     "dyn -22/3/4/80"},
    {2, "02-Vocal-De-Mud.json", "Vocal De-Mud", "Vocal", "", "LC 100 /24; Bell 250 -4 Q1; Bell 2500 +1 Q1"},
    {3, "03-Vocal-Sibilance-Control.json", "Vocal Sibilance Control", "Vocal", "",
     "Bell 5500 0 Q3 dyn -20/3/3/70; Bell 7500 0 Q3 dyn -18/2.5/3/70"},
    {4, "04-Vocal-Radio-Ready.json", "Vocal Radio Ready", "Vocal", "",
     "LC 80 /12; Bell 300 -2 Q1.2; Bell 3000 +3 Q1; Bell 5000 +2 Q1.2; HS 12000 +1.5 Q0.707; HC 18000 /12"},
    {5, "05-Kick-Thump-and-Click.json", "Kick Thump and Click", "Drums", "",
     "LC 30 /24; Bell 60 +4 Q2; Bell 300 -3 Q1.5; Bell 5000 +2 Q3"},
    {6, "06-Snare-Crack.json", "Snare Crack", "Drums", "",
     "LC 80 /12; Bell 400 -2 Q2; Bell 2000 +3 Q2; Bell 8000 +1 Q1"},
    {7, "07-Drum-Bus-Punch.json", "Drum Bus Punch", "Drums", "",
     "LC 30 /12; Bell 80 +2 Q1.2; Bell 350 -2 Q1.5; Bell 4000 +1.5 Q1; HC 16000 /12"},
    {8, "08-Hat-and-Cymbal-Space.json", "Hat and Cymbal Space", "Drums", "",
     "LC 300 /18; Bell 1000 -2 Q1.5; HS 8000 +1 Q0.707; HC 18000 /12"},
    {9, "09-Tight-Low-End.json", "Tight Low End", "Bass", "",
     "LC 30 /24; Bell 70 +3 Q2; Bell 220 -3 Q1.5; Bell 800 +1 Q1"},
    {10, "10-Mono-Safe-Bass.json", "Mono Safe Bass", "Bass", "chanMode 1",
     "LC 30 /24; LC 120 /12; Bell 70 +2 Q2; Bell 220 -3 Q1.5"},
    {11, "11-Sub-and-Bass-Separation.json", "Sub and Bass Separation", "Bass", "",
     "Notch 120 Q0.5; Bell 50 +2 Q1.5; Bell 200 +1.5 Q1"},
    {12, "12-Smooth-Harsh-Synth.json", "Smooth Harsh Synth", "Synth", "",
     "Bell 2500 0 Q2 dyn -15/2/5/90; Bell 5000 0 Q3 dyn -18/2/5/90; HS 8000 -1 Q0.707"},
    {13, "13-Pad-Width-and-Warmth.json", "Pad Width and Warmth", "Synth", "",
     "LC 150 /12; Bell 500 -2 Q1; Bell 3000 +1 Q1; HS 10000 +1 Q0.707"},
    {14, "14-Lead-Cut-Through.json", "Lead Cut Through", "Synth", "",
     "LC 200 /12; Bell 1500 +2 Q1; Bell 4000 +3 Q1.2; Bell 8000 -1 Q1"},
    {15, "15-Mastering-Gentle-Lift.json", "Mastering Gentle Lift", "Master", "autoGain 1",
     "LC 25 /24; LS 80 +0.5 Q0.707; Bell 300 -1 Q0.7; HS 12000 +1 Q0.707; HC 20000 /12"},
    {16, "16-Mastering-Transparency.json", "Mastering Transparency", "Master", "autoGain 1",
     "LC 20 /12; Bell 250 -0.5 Q0.5; Bell 8000 +0.5 Q0.7; HS 14000 +0.5 Q0.707"},
    {17, "17-Airy-Top-End.json", "Airy Top End", "Master", "",
     "HS 10000 +2 Q0.707; Bell 14000 +1 Q0.707; HC 20000 /12"},
    {18, "18-Mix-Bus-Glue-EQ.json", "Mix Bus Glue EQ", "Master", "",
     "LC 25 /12; Bell 200 -1 Q0.7; Bell 3000 +0.5 Q0.5; HS 12000 +1 Q0.707"},
    {19, "19-Spotify-Ready.json", "Spotify Ready", "Master", "autoGain 1",
     "LC 30 /18; Bell 300 -1 Q0.7; HS 10000 +1 Q0.707; HC 18000 /12"},
    {20, "20-Remove-Mud.json", "Remove Mud (200-400Hz)", "Problem Solver", "",
     "Bell 200 -3 Q1; Bell 300 -2 Q1.5; Bell 400 -2 Q2"},
    {21, "21-Remove-Boxiness.json", "Remove Boxiness (400-600Hz)", "Problem Solver", "",
     "Bell 400 -3 Q1.5; Bell 500 -2 Q2; Bell 600 -1.5 Q2"},
    {22, "22-Remove-Harshness.json", "Remove Harshness (2-4kHz)", "Problem Solver", "",
     "Bell 2500 0 Q2 dyn -18/2/5/90; Bell 3500 0 Q2 dyn -18/2/5/90"},
    {23, "23-Remove-Sibilance.json", "Remove Sibilance (5-8kHz)", "Problem Solver", "",
     "Bell 5500 0 Q3 dyn -20/3/3/60; Bell 6500 0 Q4 dyn -20/3/3/60; Bell 7500 0 Q3 dyn -20/3/3/60"},
    {24, "24-Remove-Boom.json", "Remove Boom (80-120Hz)", "Problem Solver", "",
     "Bell 100 -4 Q1.5; Bell 80 -2 Q2"},
    {25, "25-Fix-Thin-Vocal.json", "Fix Thin Vocal", "Problem Solver", "",
     "Bell 200 +2 Q1; Bell 1000 +1 Q1; Bell 3000 +1.5 Q1"},
    {26, "26-Fix-Dull-Mix.json", "Fix Dull Mix", "Problem Solver", "",
     "HS 5000 +1 Q0.707; HS 10000 +2 Q0.707; Bell 14000 +1.5 Q0.707"},
    {27, "27-Emergency-Resonance-Killer.json", "Emergency Resonance Killer", "Problem Solver", "",
     "Bell 250 0 Q8 dyn -12/4/2/60; Bell 500 0 Q8 dyn -12/4/2/60; Bell 1000 0 Q8 dyn -12/4/2/60; Bell 3000 0 "
     "Q8 dyn -12/4/2/60; Bell 5000 0 Q8 dyn -12/4/2/60"},
    {28, "28-UK-Bass-Drop.json", "UK Bass Drop", "Genre", "",
     "LC 25 /18; Bell 50 +5 Q2; Bell 250 -3 Q1.2; Bell 4000 +2 Q1.2"},
    {29, "29-House-Master-Bus.json", "House Master Bus", "Genre", "autoGain 1",
     "LC 30 /18; Bell 60 +1 Q1.2; Bell 300 -1 Q0.7; Bell 8000 +1 Q0.707; HS 14000 +0.5 Q0.707"},
    {30, "30-EDM-Festival-Ready.json", "EDM Festival Ready", "Genre", "",
     "LC 25 /18; Bell 50 +2 Q1.5; Bell 300 -2 Q1; Bell 3000 +2 Q1.2; HS 10000 +1.5 Q0.707"},
    {31, "31-Demo-Vocal-Mix.json", "Quick Vocal Polish", "Quick Start", "",
     "LC 80 /24; Bell 250 -3 Q1.5; Bell 3000 +2 Q1; HS 12000 +1.5 Q0.707"},
    {32, "32-Demo-Drum-Bus.json", "Quick Drum Bus", "Quick Start", "",
     "LC 30 /24; Bell 60 +3 Q2; Bell 300 -3 Q1.5; Bell 5000 +2 Q3"},
    {33, "33-Demo-Master-Polish.json", "Quick Master Polish", "Quick Start", "",
     "LC 25 /24; Bell 300 -1 Q0.7; HS 10000 +1 Q0.707"},
    {34, "34-Demo-Bass-Control.json", "Quick Bass Control", "Quick Start", "",
     "LC 30 /24; Bell 80 +3 Q2; Bell 250 -3 Q1.5"},
    {35, "35-Demo-Full-Mix.json", "Quick Full Mix Lift", "Quick Start", "",
     "LC 25 /24; Bell 200 -2 Q1; Bell 1000 +1 Q1; Bell 3000 -1.5 Q1; Bell 8000 +2 Q1; HS 14000 +1 Q0.707"},
    {36, "36-Phase-Safe-Master-Bus.json", "Phase Safe Master Bus", "KELVO Signature",
     "phaseFix 1; phaseFixAmt 0.75; pfMode 0", "LC 24 /12; LS 90 +0.8 Q0.8; HS 11000 +1.2 Q0.707"},
    {37, "37-Correlation-Guard-Wide-Mix.json", "Correlation Guard Wide Mix", "KELVO Signature", "",
     "LC 220 /24 S; HS 9000 +1 Q0.707 S"},
    {38, "38-Loudness-Ready-Streaming.json", "Loudness Ready Streaming", "KELVO Signature", "autoGain 1",
     "LC 28 /18; Tilt 800 +1.5; Bell 7500 0 Q2 dyn -16/2.5/3/90"},
    {39, "39-Dynamic-Resonance-Hunter.json", "Dynamic Resonance Hunter", "KELVO Signature", "",
     "Bell 240 0 Q8 dyn -26/4/1/120; Bell 1400 0 Q8 dyn -28/4/1/120; Bell 4200 0 Q8 dyn -30/4/1/110"},
    {40, "40-Kick-Bass-Handshake.json", "Kick Bass Handshake", "KELVO Signature", "",
     "LC 30 /24; Bell 75 0 Q1.8 dyn -20/3/2/90 SC; Bell 350 -1.5 Q1.2"},
    {41, "41-Mono-Below-Wide-Above.json", "Mono Below Wide Above", "KELVO Signature",
     "phaseFix 1; phaseFixAmt 0.5; pfMode 1", "LC 150 /48 S; HS 8000 +1.5 Q0.707 S"},
    {42, "42-MS-Master-Cleanup.json", "MS Master Cleanup", "Mid-Side", "",
     "LC 60 /18 M; LC 200 /18 S; Bell 250 -1.2 Q1.4 M; HS 10000 +1.4 Q0.707 S"},
    {43, "43-Vocal-Centre-Focus.json", "Vocal Centre Focus", "Mid-Side", "",
     "Bell 3000 +1.8 Q1.2 M; Bell 3000 -1.5 Q1.2 S; Bell 300 -1 Q1.5 M"},
    {44, "44-Side-Air-Lift.json", "Side Air Lift", "Mid-Side", "", "LC 300 /18 S; HS 9500 +2.2 Q0.707 S"},
    {45, "45-Acoustic-Guitar-Shine.json", "Acoustic Guitar Shine", "Instrument", "",
     "LC 70 /18; Bell 200 -2 Q2.2; Bell 5000 +1.8 Q1; Bell 9000 0 Q3 dyn -24/3/1/60"},
    {46, "46-Electric-Guitar-Fit.json", "Electric Guitar Fit", "Instrument", "",
     "LC 80 /18; Bell 400 -2.5 Q1.6; HC 7500 /18; Bell 2500 +1.2 Q1"},
    {47, "47-Piano-Natural-Body.json", "Piano Natural Body", "Instrument", "",
     "LC 40 /12; Bell 300 -1.8 Q1.4; HS 8000 +1.2 Q0.707"},
    {48, "48-Strings-Silk.json", "Strings Silk", "Instrument", "",
     "LC 90 /12; Bell 3500 0 Q2.5 dyn -24/3/2/100; HS 10000 +1.6 Q0.707"},
    {49, "49-Brass-Bite-Control.json", "Brass Bite Control", "Instrument", "",
     "LC 90 /12; Bell 2500 0 Q2 dyn -20/3.5/1.5/90; Bell 250 +1 Q1.2"},
    {50, "50-Pads-Make-Room.json", "Pads Make Room", "Instrument", "",
     "LC 120 /18; Bell 3000 -2.5 Q1.2 M; HS 11000 +1.2 Q0.707 S"},
    {51, "51-Tech-House-Pump-Prep.json", "Tech House Pump Prep", "Genre", "",
     "LC 25 /24; Bell 60 +1.2 Q1.4; Bell 220 -1.8 Q1.5; HS 9000 +1.4 Q0.707"},
    {52, "52-DnB-Low-End-Discipline.json", "DnB Low End Discipline", "Genre", "",
     "LC 28 /120; Bell 55 0 Q1.6 dyn -14/2.5/4/120; LC 250 /24 S"},
    {53, "53-UK-Bass-Weight.json", "UK Bass Weight", "Genre", "",
     "LC 30 /48; Bell 45 +1.5 Q1.2; Bell 500 -2 Q1.6; Bell 4000 +1.2 Q1.2"},
    {54, "54-Hip-Hop-Vocal-Seat.json", "Hip Hop Vocal Seat", "Genre", "",
     "LC 90 /24; Bell 350 -2.2 Q1.5; Bell 4200 +2 Q1.1; Bell 7500 0 Q3.5 dyn -22/4/1/70"},
    {55, "55-Pop-Sheen.json", "Pop Sheen", "Genre", "",
     "LC 35 /18; Bell 300 0 Q1.5 dyn -18/2.5/5/150; HS 12000 +2 Q0.707"},
    {56, "56-Rock-Bus-Glue-Cut.json", "Rock Bus Glue Cut", "Genre", "",
     "LC 35 /12; Bell 400 -1.6 Q1.6; Bell 1500 -1 Q1.8; HS 10000 +1.4 Q0.707"},
    {57, "57-Podcast-Voice-Clean.json", "Podcast Voice Clean", "Dialogue", "",
     "LC 85 /24; Bell 180 0 Q2 dyn -18/3/2/80; Bell 3200 +2 Q1; Bell 6800 0 Q3.5 dyn -24/4/1/60"},
    {58, "58-Voiceover-Warm-Authority.json", "Voiceover Warm Authority", "Dialogue", "",
     "LC 60 /18; Bell 120 +1.5 Q1.2 dyn -14/2/8/180; Bell 350 -1.5 Q1.5; HS 9000 +1 Q0.707"},
    {59, "59-Aggressive-Cut-Through.json", "Aggressive Cut Through", "Sound Design", "",
     "LC 300 /48; HC 4000 /48; Bell 1200 +4 Q3"},
    {60, "60-Telephone-To-Full-Drop.json", "Telephone To Full Drop", "Sound Design", "",
     "LC 800 /48; HC 2500 /48"},
};

using KeyValues = std::vector<std::pair<juce::String, double>>;

// Expands the table notation into the band object a factory document must hold, keys in document order.
KeyValues expectedBand(int index, const juce::String& notation)
{
    static const std::map<juce::String, int> types{{"Bell", 0}, {"LS", 1},    {"HS", 2},  {"LC", 3},
                                                   {"HC", 4},   {"Notch", 5}, {"Tilt", 7}};
    static const std::map<int, int> slopes{{6, 0}, {12, 1}, {18, 2}, {24, 3}, {48, 4}, {96, 5}, {120, 6}};

    auto tokens = juce::StringArray::fromTokens(notation, " ", "");
    tokens.removeEmptyStrings();
    const int type = types.at(tokens[0]);
    std::map<juce::String, double> values{
        {"i", index}, {"on", 1}, {"type", type}, {"freq", tokens[1].getDoubleValue()}};

    int next = 2;
    if (type == 3 || type == 4)
    {
        values["q"] = 0.707;
        values["slope"] = slopes.at(tokens[next++].substring(1).getIntValue());
    }
    else
    {
        values["gain"] = type == 5 ? 0.0 : tokens[next++].getDoubleValue();
        if (type != 7)
            values["q"] = tokens[next++].substring(1).getDoubleValue();
        values["slope"] = 1;
    }
    for (; next < tokens.size(); ++next)
    {
        if (tokens[next] == "dyn")
        {
            const auto parts = juce::StringArray::fromTokens(tokens[++next], "/", "");
            values["dyn"] = 1;
            values["dthr"] = parts[0].getDoubleValue();
            values["drat"] = parts[1].getDoubleValue();
            values["datk"] = parts[2].getDoubleValue();
            values["drel"] = parts[3].getDoubleValue();
        }
        else if (tokens[next] == "M" || tokens[next] == "S")
            values["chan"] = tokens[next] == "M" ? 3 : 4;
        else if (tokens[next] == "SC")
            values["extsc"] = 1;
        else
            ADD_FAILURE() << "unknown token " << tokens[next];
    }

    KeyValues ordered;
    for (auto* key : {"i", "on", "type", "freq", "gain", "q", "slope", "dyn", "dthr", "drat", "datk", "drel",
                      "chan", "extsc"})
        if (values.count(key) != 0)
            ordered.emplace_back(key, values[key]);
    return ordered;
}

KeyValues expectedGlobal(const juce::String& notation)
{
    KeyValues global{{"inGain", 0}, {"outGain", 0}, {"autoGain", 0}, {"chanMode", 0}};
    for (auto& part : juce::StringArray::fromTokens(notation, ";", ""))
    {
        const auto key = part.trim().upToFirstOccurrenceOf(" ", false, false);
        const auto number = part.trim().fromFirstOccurrenceOf(" ", false, false).getDoubleValue();
        if (key.isEmpty())
            continue;
        bool found = false;
        for (auto& entry : global)
            if (entry.first == key)
                entry.second = number, found = true;
        if (!found)
            global.emplace_back(key, number);
    }
    return global;
}

KeyValues actualMembers(const juce::var& object)
{
    KeyValues members;
    if (auto* dynamicObject = object.getDynamicObject())
        for (const auto& property : dynamicObject->getProperties())
            members.emplace_back(property.name.toString(), (double)property.value);
    return members;
}

void expectSameMembers(const KeyValues& actual, const KeyValues& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
    {
        EXPECT_EQ(actual[k].first, expected[k].first) << k;
        EXPECT_DOUBLE_EQ(actual[k].second, expected[k].second) << expected[k].first;
    }
}

class FactoryLibraryTest : public ::testing::Test, public PresetFixtureState
{
protected:
    juce::StringArray names; // declared first: filled by the initialiser of documents
    juce::Array<juce::var> documents = PresetManager::factoryResourceData(names);
};
} // namespace

TEST_F(FactoryLibraryTest, ResourcesAreTheArtworkThenThePresetsInOrder)
{
    ASSERT_EQ(BinaryData::namedResourceListSize, 64);
    const char* images[][2] = {{"kelvologo_png", "kelvo-logo.png"},
                               {"kelvologo120_png", "kelvo-logo-120.png"},
                               {"knob_large_png", "knob_large.png"},
                               {"knob_small_png", "knob_small.png"}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(BinaryData::namedResourceList[i], images[i][0]);
        EXPECT_STREQ(BinaryData::originalFilenames[i], images[i][1]);
    }
    for (const auto& row : kLibrary)
    {
        const int index = row.number + 3;
        EXPECT_STREQ(BinaryData::originalFilenames[index], row.file);
        // "01-Vocal-Clarity.json" is embedded as _01VocalClarity_json.
        const auto expectedName = "_" + juce::String(row.file).removeCharacters("-").replace(".", "_");
        EXPECT_EQ(juce::String(BinaryData::namedResourceList[index]), expectedName);

        int size = 0;
        const char* data = BinaryData::getNamedResource(BinaryData::namedResourceList[index], size);
        ASSERT_NE(data, nullptr);
        EXPECT_GT(size, 0);
        EXPECT_EQ(data[size], '\0'); // the generator terminates every resource
        EXPECT_STREQ(BinaryData::getNamedResourceOriginalFilename(BinaryData::namedResourceList[index]),
                     row.file);
    }

    int size = -1;
    EXPECT_EQ(BinaryData::getNamedResource("no_such_resource", size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename("no_such_resource"), nullptr);
}

TEST_F(FactoryLibraryTest, NamesOrderAndCategoriesFollowTheLibrary)
{
    ASSERT_EQ(documents.size(), 60);
    ASSERT_EQ(names.size(), 60);
    EXPECT_EQ(names[0], "Vocal Clarity");
    EXPECT_EQ(names[59], "Telephone To Full Drop");

    for (int k = 0; k < 60; ++k)
    {
        const auto& row = kLibrary[k];
        ASSERT_EQ(row.number, k + 1);
        const auto entry = PresetManager::FactoryEntry::fromDocument(documents[k]);
        EXPECT_EQ(names[k], row.name);
        EXPECT_EQ(entry.name, row.name);
        EXPECT_EQ(entry.category, row.category);

        // A sentence or two on the preset's purpose.
        EXPECT_TRUE(entry.description.endsWith(".")) << row.name;
        EXPECT_GE(entry.description.length(), 40) << row.name;
        EXPECT_LE(entry.description.length(), 240) << row.name;
    }
}

TEST_F(FactoryLibraryTest, MenuGroupsByRunsOfCategory)
{
    juce::StringArray headings;
    for (const auto& document : documents)
    {
        const auto category = PresetManager::FactoryEntry::fromDocument(document).category;
        if (headings.isEmpty() || headings[headings.size() - 1] != category)
            headings.add(category);
    }
    EXPECT_EQ(headings.joinIntoString("|"),
              "Vocal|Drums|Bass|Synth|Master|Problem Solver|Genre|Quick Start|"
              "KELVO Signature|Mid-Side|Instrument|Genre|Dialogue|Sound Design");
}

TEST_F(FactoryLibraryTest, DocumentsHoldTheTabledValuesInDocumentOrder)
{
    ASSERT_EQ(documents.size(), 60);
    for (int k = 0; k < 60; ++k)
    {
        const auto& row = kLibrary[k];
        SCOPED_TRACE(row.name);
        const auto& document = documents[k];

        juce::StringArray topKeys;
        for (const auto& property : document.getDynamicObject()->getProperties())
            topKeys.add(property.name.toString());
        EXPECT_EQ(topKeys.joinIntoString(","), "name,category,description,global,bands");

        expectSameMembers(actualMembers(document["global"]), expectedGlobal(row.globals));

        const auto notations = juce::StringArray::fromTokens(row.bands, ";", "");
        const auto* bands = document["bands"].getArray();
        ASSERT_NE(bands, nullptr);
        ASSERT_EQ(bands->size(), notations.size());
        for (int b = 0; b < notations.size(); ++b)
            expectSameMembers(actualMembers((*bands)[b]), expectedBand(b, notations[b]));
    }
}

TEST_F(FactoryLibraryTest, EveryDocumentAppliesItsBandsAndSilencesTheRest)
{
    for (int k = 0; k < documents.size(); ++k)
    {
        SCOPED_TRACE(names[k]);
        for (int b = 0; b < kNumBands; ++b)
            setBand(b, "on", 1.0f);
        set("phaseFix", 0.0f);

        ASSERT_TRUE(presets.applyJSON(documents[k]));

        const auto* bands = documents[k]["bands"].getArray();
        std::vector<bool> listed(kNumBands, false);
        for (const auto& element : *bands)
        {
            const int b = element["i"];
            listed[(size_t)b] = true;
            for (const auto& property : element.getDynamicObject()->getProperties())
            {
                if (property.name.toString() == "i")
                    continue;
                const auto id = KelvoEQAudioProcessor::bandID(b, property.name.toString().toRawUTF8());
                const double wanted = property.value;
                EXPECT_NEAR(value(id), wanted, std::abs(wanted) * 1e-5 + 1e-6) << id;
            }
        }
        for (int b = 0; b < kNumBands; ++b)
        {
            EXPECT_EQ(band(b, "on"), listed[(size_t)b] ? 1.0f : 0.0f) << b;
            EXPECT_EQ(band(b, "solo"), 0.0f) << b;
        }
        const bool namesPhaseFix = documents[k]["global"].hasProperty("phaseFix");
        EXPECT_EQ(value("phaseFix"), namesPhaseFix ? (float)(int)documents[k]["global"]["phaseFix"] : 0.0f);
    }
}

TEST_F(FactoryLibraryTest, SignaturePresetsSetPhaseFixAndBrickwall)
{
    FactoryPresetLibrary library;
    set("phaseFix", 0.0f);
    set("phaseFixAmt", 0.25f);
    set("pfMode", 2.0f);
    ASSERT_TRUE(presets.applyJSON(library.document(library.indexOf("Phase Safe Master Bus"))));
    EXPECT_EQ(value("phaseFix"), 1.0f);
    EXPECT_EQ(value("pfMode"), 0.0f); // "Safe"
    EXPECT_EQ(value("phaseFixAmt"), 0.75f);

    set("pfMode", 2.0f);
    ASSERT_TRUE(presets.applyJSON(library.document(library.indexOf("Vocal Clarity"))));
    EXPECT_EQ(value("phaseFix"), 1.0f);
    EXPECT_EQ(value("pfMode"), 2.0f);
    EXPECT_EQ(value("phaseFixAmt"), 0.75f);

    ASSERT_TRUE(presets.applyJSON(library.document(library.indexOf("DnB Low End Discipline"))));
    EXPECT_EQ(band(0, "type"), 3.0f); // Low Cut
    EXPECT_NEAR(band(0, "freq"), 28.0f, 1e-4f);
    EXPECT_EQ(band(0, "slope"), 6.0f); // "Brickwall (120 dB/oct)"
}

TEST(FactoryPresetLibrary, ListsEntriesWithCategoriesInLibraryOrder)
{
    FactoryPresetLibrary library;
    ASSERT_EQ(library.size(), 60);
    for (int k = 0; k < library.size(); ++k)
    {
        EXPECT_EQ(library.entry(k).name, kLibrary[k].name);
        EXPECT_EQ(library.entry(k).category, kLibrary[k].category);
        EXPECT_EQ(library.document(k)["name"].toString(), kLibrary[k].name);
        EXPECT_TRUE(library.entry(k).description.isNotEmpty());
    }
}

TEST(FactoryPresetLibrary, FindsNamesIgnoringCase)
{
    FactoryPresetLibrary library;
    struct Case
    {
        const char* typed;
        int index;
    };
    const Case cases[] = {
        {"Vocal Clarity", 0},           {"vocal clarity", 0}, {"  TELEPHONE TO FULL DROP ", 59},
        {"remove mud (200-400hz)", 19}, {"Remove Mud", -1},   {"", -1},
        {"Vocal Clarity 2", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(library.indexOf(c.typed), c.index) << c.typed;
}

TEST(FactoryPresetLibrary, SuggestsCloseNamesForUnknownOnes)
{
    FactoryPresetLibrary library;
    struct Case
    {
        const char* typed;
        const char* first;
    };
    const Case cases[] = {{"Vocal Clarty", "Vocal Clarity"},
                          {"vocl de mud", "Vocal De-Mud"},
                          {"remove mud", "Remove Mud (200-400Hz)"},
                          {"spotify", "Spotify Ready"},
                          {"Telefone To Ful Drop", "Telephone To Full Drop"},
                          {"handshake", "Kick Bass Handshake"},
                          {"clarity vocal", "Vocal Clarity"}};
    for (const auto& c : cases)
    {
        const auto suggestions = library.closestNames(c.typed);
        ASSERT_FALSE(suggestions.isEmpty()) << c.typed;
        EXPECT_EQ(suggestions[0], c.first) << c.typed;
        EXPECT_LE(suggestions.size(), 3) << c.typed;
    }

    EXPECT_TRUE(library.closestNames("zzzzzzzzzzzzzzzzzz").isEmpty());
    EXPECT_TRUE(library.closestNames("").isEmpty());
    EXPECT_EQ(library.closestNames("vocal", 10).size(), 8); // every name with the word in it
    EXPECT_TRUE(library.closestNames("vocal", 0).isEmpty());
}
