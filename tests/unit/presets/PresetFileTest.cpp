#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "io/AtomicFileWriter.h"
#include "presets/PresetJson.h"

#include <functional>

namespace
{
// A fresh folder per test, removed afterwards.
class PresetFileTest : public ::testing::Test, public PresetFixtureState
{
public:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kelvo-preset-test-" + juce::Uuid().toString());
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Something recognisable in every part a load could touch.
    void setUpDistinctState()
    {
        set("inGain", 2.0f);
        set("phaseFix", 1.0f);
        for (int b = 0; b < kNumBands; ++b)
        {
            setBand(b, "on", 1.0f);
            setBand(b, "gain", -5.0f);
            setBand(b, "solo", b == 4 ? 1.0f : 0.0f);
            setBand(b, "dyn", 1.0f);
        }
    }

    // Hidden files included, so a leftover temporary file would show.
    juce::Array<juce::File> folderContents() const
    {
        return folder.findChildFiles(juce::File::findFilesAndDirectories, false);
    }

    juce::File folder;
};
} // namespace

TEST_F(PresetFileTest, UnusableFilesChangeNothing)
{
    struct Case
    {
        const char* label;
        std::function<juce::File(const juce::File& folder)> make;
    };
    const auto withText = [](const char* name, const juce::String& text)
    {
        return [name, text](const juce::File& dir)
        {
            auto file = dir.getChildFile(name);
            file.replaceWithText(text);
            return file;
        };
    };
    const Case cases[] = {
        {"missing file", [](const juce::File& dir) { return dir.getChildFile("absent.json"); }},
        {"empty path", [](const juce::File&) { return juce::File(); }},
        {"directory",
         [](const juce::File& dir)
         {
             auto sub = dir.getChildFile("folder.json");
             sub.createDirectory();
             sub.getChildFile("inner.json").replaceWithText("{}");
             return sub;
         }},
        {"empty file", withText("empty.json", "")},
        {"white space", withText("blank.json", " \r\n\t ")},
        {"not JSON", withText("prose.json", "This is a preset, honestly.")},
        {"truncated JSON", withText("cut.json", R"({"global": {"inGain": 3}, "bands": [{"i": 1,)")},
        {"top-level array", withText("array.json", R"([{"i": 1}, {"i": 2}])")},
        {"top-level number", withText("number.json", "42")},
        {"top-level string", withText("string.json", R"("bands")")},
        {"null", withText("null.json", "null")},
        {"nested far too deep", withText("deep.json", juce::String::repeatedString("[", 200000))},
        {"object nested far too deep",
         withText("deepobject.json", "{\"bands\": " + juce::String::repeatedString("{\"a\":", 100000))},
        {"malformed UTF-8",
         [](const juce::File& dir)
         {
             auto file = dir.getChildFile("latin1.json");
             const char bytes[] = "{\"global\": {\"inGain\": 3}, \"description\": \"caf\xe9\"}";
             file.replaceWithData(bytes, sizeof(bytes) - 1);
             return file;
         }},
        {"nested far too deep after a single-quoted double quote",
         withText("quotedeep.json", "['\"', " + juce::String::repeatedString("[", 200000))},
        {"binary bytes",
         [](const juce::File& dir)
         {
             auto file = dir.getChildFile("binary.json");
             juce::MemoryBlock bytes(4096);
             juce::Random random(7);
             for (int i = 0; i < (int)bytes.getSize(); ++i)
                 bytes[i] = (char)random.nextInt(256);
             file.replaceWithData(bytes.getData(), bytes.getSize());
             return file;
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        setUpDistinctState();
        const auto before = snapshot();
        const auto file = c.make(folder);
        EXPECT_FALSE(presets.loadFromFile(file));
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(PresetFileTest, WronglyTypedMembersAreSkippedOrLimited)
{
    struct Case
    {
        const char* text;
        std::function<void(PresetFileTest&)> check;
    };
    const Case cases[] = {
        // An object is a document, so bands are cleared; members of the wrong kind are left alone.
        {R"({"global": 5, "bands": "all"})",
         [](PresetFileTest& t)
         {
             EXPECT_EQ(t.value("inGain"), 2.0f);
             for (int b = 0; b < kNumBands; ++b)
                 EXPECT_EQ(t.band(b, "on"), 0.0f) << b;
         }},
        {R"({"global": [1, 2], "bands": {"i": 3}})",
         [](PresetFileTest& t)
         {
             EXPECT_EQ(t.value("inGain"), 2.0f);
             EXPECT_EQ(t.band(3, "on"), 0.0f);
         }},
        {R"({"bands": [5, "band", null, [1, 2], true, {"i": 6}]})",
         [](PresetFileTest& t)
         {
             for (int b = 0; b < kNumBands; ++b)
                 EXPECT_EQ(t.band(b, "on"), b == 6 ? 1.0f : 0.0f) << b;
         }},
        // Null counts as absent: default for the trims, unchanged for band settings.
        {R"({"global": {"inGain": null, "phaseFix": null}, "bands": [{"i": 2, "type": null, "on": null}]})",
         [](PresetFileTest& t)
         {
             EXPECT_EQ(t.value("inGain"), 0.0f);
             EXPECT_EQ(t.value("phaseFix"), 1.0f);
             EXPECT_EQ(t.band(2, "on"), 1.0f);
             EXPECT_EQ(t.band(2, "type"), 0.0f);
         }},
        // Indices are integers: fractions truncate, absurd magnitudes are out of range.
        {R"({"bands": [{"i": 1.9}, {"i": 1e12}, {"i": -1e12}, {"i": 4294967299}]})",
         [](PresetFileTest& t)
         {
             for (int b = 0; b < kNumBands; ++b)
                 EXPECT_EQ(t.band(b, "on"), b == 1 ? 1.0f : 0.0f) << b;
         }},
        // Text and booleans go through the value's own numeric conversion and end up within range.
        {R"({"global": {"inGain": "6.5", "autoGain": true}, "bands": [{"i": 8, "freq": "abc", "gain": true}]})",
         [](PresetFileTest& t)
         {
             EXPECT_EQ(t.value("inGain"), 6.5f);
             EXPECT_EQ(t.value("autoGain"), 1.0f);
             EXPECT_EQ(t.band(8, "freq"), 20.0f);
             EXPECT_EQ(t.band(8, "gain"), 1.0f);
         }},
        {R"({"bands": [{"i": 9, "freq": 1e400, "gain": -1e400}]})",
         [](PresetFileTest& t)
         {
             EXPECT_EQ(t.band(9, "freq"), 20000.0f);
             EXPECT_EQ(t.band(9, "gain"), -30.0f);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        setUpDistinctState();
        const auto file = folder.getChildFile("typed.json");
        ASSERT_TRUE(file.replaceWithText(c.text));
        EXPECT_TRUE(presets.loadFromFile(file));
        c.check(*this);
    }
}

TEST_F(PresetFileTest, SavedFileIsTheCaptureWithWindowsLineEndings)
{
    setUpDistinctState();
    setBand(11, "chan", 4.0f);
    const auto file = folder.getChildFile("My Preset.json");
    ASSERT_TRUE(presets.saveToFile(file, "My Preset"));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE(text.startsWith("{\r\n"));
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n'));
    EXPECT_EQ(juce::JSON::toString(juce::JSON::parse(text)),
              juce::JSON::toString(presets.captureCurrent("My Preset")));
    EXPECT_LT(text.indexOf("\"name\""), text.indexOf("\"global\""));
    EXPECT_LT(text.indexOf("\"global\""), text.indexOf("\"bands\""));
    EXPECT_EQ(folderContents().size(), 1);
}

TEST_F(PresetFileTest, SaveThenLoadReproducesTheCoveredState)
{
    setUpDistinctState();
    setBand(2, "freq", 1234.5f);
    setBand(2, "q", 7.3f);
    setBand(5, "on", 0.0f);
    const auto file = folder.getChildFile("trip.json");
    ASSERT_TRUE(presets.saveToFile(file, "trip"));
    const auto saved = snapshot();

    ASSERT_TRUE(presets.applyJSON(parseJson(R"({"global": {"phaseFix": 0}})")));
    ASSERT_TRUE(presets.loadFromFile(file));

    const auto loaded = snapshot();
    const auto& parameters = processor.getParameters();
    for (size_t i = 0; i < saved.size(); ++i)
    {
        const auto id =
            dynamic_cast<juce::HostedAudioProcessorParameter*>(parameters[(int)i])->getParameterID();
        if (id.endsWith("_solo"))
            EXPECT_EQ(loaded[i], 0.0f) << id; // loading always clears solo
        else if (id == "b5_gain" || id == "b5_dyn")
            EXPECT_EQ(value(id), 0.0f) << id; // an unsaved band is cleared
        else
            EXPECT_NEAR(loaded[i], saved[i], 1e-6f) << id;
    }
}

TEST_F(PresetFileTest, SaveReplacesAnExistingFileWhole)
{
    const auto file = folder.getChildFile("replace.json");
    ASSERT_TRUE(file.replaceWithText(juce::String::repeatedString("x", 100000)));
    ASSERT_TRUE(presets.saveToFile(file, "short"));
    EXPECT_TRUE(juce::JSON::parse(file).isObject());
    EXPECT_LT(file.getSize(), 20000);
    EXPECT_EQ(folderContents().size(), 1);
}

TEST_F(PresetFileTest, FailedWritesLeaveTheOldFileAndNoLeftovers)
{
    const auto file = folder.getChildFile("keep.json");
    const juce::String original = R"({"name": "original"})";
    ASSERT_TRUE(file.replaceWithText(original));

    // A writer that fails half way, as when the disk fills up.
    const bool written =
        AtomicFileWriter::replace(file,
                                  [](juce::OutputStream& stream)
                                  {
                                      stream.writeText("{\"name\": \"half", false, false, nullptr);
                                      return false;
                                  });
    EXPECT_FALSE(written);
    EXPECT_EQ(file.loadFileAsString(), original);
    EXPECT_EQ(folderContents().size(), 1);

    // Targets that cannot become a file: a folder, and a file in a folder that does not exist.
    const auto sub = folder.getChildFile("sub");
    ASSERT_TRUE(sub.createDirectory());
    EXPECT_FALSE(presets.saveToFile(sub, "x"));
    EXPECT_TRUE(sub.isDirectory());
    EXPECT_FALSE(presets.saveToFile(folder.getChildFile("missing/deeper.json"), "x"));
    EXPECT_FALSE(folder.getChildFile("missing").exists());
    EXPECT_FALSE(presets.saveToFile(juce::File(), "x"));
    EXPECT_EQ(folderContents().size(), 2);
}

TEST(PresetJson, NestingLimitCountsOnlyStructure)
{
    EXPECT_TRUE(PresetJson::nestingWithin(R"({"a": [{"b": 1}]})", 3));
    EXPECT_FALSE(PresetJson::nestingWithin(R"({"a": [{"b": [1]}]})", 3));
    // Brackets inside strings, including after escaped quotes, are text.
    EXPECT_TRUE(PresetJson::nestingWithin(R"({"a": "[[[[{{{{\"[[[["})", 1));
    EXPECT_TRUE(PresetJson::parse(R"({"description": "[[[[[[[["})").isObject());
    // The parser takes single-quoted strings too: each quote kind only closes its own string.
    EXPECT_TRUE(PresetJson::nestingWithin(R"({'a': '[[[["{{{{\'[[[['})", 1));
    EXPECT_FALSE(PresetJson::nestingWithin(R"(['"', [[[1]]]])", 3));
    EXPECT_TRUE(PresetJson::nestingWithin(R"(["'", [[1]]])", 3));
    EXPECT_TRUE(PresetJson::parse(juce::String::repeatedString("[", PresetJson::kMaxNestingDepth) +
                                  juce::String::repeatedString("]", PresetJson::kMaxNestingDepth))
                    .isArray());
    EXPECT_TRUE(PresetJson::parse(juce::String::repeatedString("[", PresetJson::kMaxNestingDepth + 1) +
                                  juce::String::repeatedString("]", PresetJson::kMaxNestingDepth + 1))
                    .isVoid());
}
