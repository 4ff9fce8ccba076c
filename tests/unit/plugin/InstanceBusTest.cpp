/*
 * Tests a bus through which processor instances share their parameters: each one writes its
 * snapshot as a one-line JSON file named after its id into a shared folder, and reads the other
 * files there back as snapshots of the other instances. The fixture gives each test a fresh
 * temporary root, a bus folder inside it and one fixed `now`. The tests drive the bus through the
 * timestamped calls `publishSnapshotAt` and `scanOthersAt`, and set file modification times to the
 * millisecond, so rate and age limits are checked without waiting. `ScopedHome` sends the
 * application-data folder of a processor built inside its scope under the test root. The last test
 * starts a peer process that shares that folder.
 */
#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
// Points HOME (and with it the user's application-data folder) at a folder of the test's own while a
// processor is constructed, so the processor's own bus never touches the real user's folder.
class ScopedHome
{
public:
    // The old HOME is kept only when it is set, and the new one overwrites it, since the last
    // argument to setenv is 1.
    explicit ScopedHome(const juce::File& home)
    {
        if (const char* old = std::getenv("HOME"))
            previous = old;
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    // A HOME that was unset, or set to an empty string, leaves the process with HOME unset.
    ~ScopedHome()
    {
        if (previous.isNotEmpty())
            ::setenv("HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv("HOME");
    }

private:
    juce::String previous;
};

// JUCE sets file times in whole seconds; the age limits are tested to the millisecond.
bool setModifiedMs(const juce::File& file, juce::int64 ms)
{
    // Splits milliseconds into seconds and nanoseconds. For example, 1234567 ms gives 1234 s and
    // 567000000 ns.
    const timespec t{(time_t)(ms / 1000), (long)(ms % 1000) * 1000000};
    // Sets both the access time and the modification time. A flags value of 0 follows a symbolic
    // link to its target. The call returns false when utimensat fails.
    const timespec times[2]{t, t};
    return ::utimensat(AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0) == 0;
}

// Converts the plain value into the parameter's 0 to 1 range first, so callers pass values such as
// Hz or dB as they are.
void setParameter(KelvoEQAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

void setBand(KelvoEQAudioProcessor& processor, int band, const char* key, float plainValue)
{
    setParameter(processor, KelvoEQAudioProcessor::bandID(band, key), plainValue);
}

// Replaces every "$i" in the element with its index. For example, bandsJson(2, "{\"f\":$i}") gives
// [{"f":0},{"f":1}].
juce::String bandsJson(int count, const juce::String& element)
{
    juce::StringArray elements;
    for (int i = 0; i < count; ++i)
        elements.add(element.replace("$i", juce::String(i)));
    return "[" + elements.joinIntoString(",") + "]";
}

// The stamp, bypass and name are fixed, so the uuid is the only field that tells these files apart
// once they are read.
juce::String snapshotJson(const juce::String& uuid, const juce::String& bands)
{
    return "{\"uuid\":\"" + uuid + "\",\"name\":\"KELVO EQ X\",\"stamp\":1,\"byp\":false,\"bands\":" + bands + "}";
}

class InstanceBusTest : public ::testing::Test
{
protected:
    // Runs before each test. The bus folder itself is not created here, so its creation is left to
    // the bus.
    void SetUp() override
    {
        // A random name: other processes may run this suite in the same temporary folder at once.
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile("kelvo-bus-test-" + juce::String::toHexString(juce::Random().nextInt64()), "", false);
        // Later steps write into this folder, so the test stops at once if it cannot be made.
        ASSERT_TRUE(root.createDirectory());
        folder = root.getChildFile("instances");
        // Read once, so every timestamp and file age in a test is an offset from the same instant.
        now = juce::Time::currentTimeMillis();
    }
    // Also removes whatever bus files a test leaves behind, so nothing carries over into the next
    // test.
    void TearDown() override { root.deleteRecursively(); }

    // Gives the bus the test folder rather than the user's folder, so any number of buses can
    // share one processor.
    std::unique_ptr<InstanceBus> makeBus(KelvoEQAudioProcessor& owner)
    {
        return std::make_unique<InstanceBus>(owner, folder);
    }

    /** A file in the bus folder, modified `ageMs` before `now`. */
    juce::File writeEntry(const juce::String& name, const juce::String& text, juce::int64 ageMs = 0)
    {
        // A negative age puts the modification time in the future.
        const auto file = folder.getChildFile(name);
        EXPECT_TRUE(file.replaceWithText(text));
        EXPECT_TRUE(setModifiedMs(file, now - ageMs));
        return file;
    }

    // When two snapshots share a uuid, the one later in the list replaces the earlier one.
    static std::map<juce::String, InstanceBus::InstanceSnapshot> byUuid(const InstanceBus& bus)
    {
        std::map<juce::String, InstanceBus::InstanceSnapshot> seen;
        for (const auto& s : bus.getOthers())
            seen[s.uuid] = s;
        return seen;
    }

    // These are built with the fixture before SetUp runs, under whatever HOME is in effect. The
    // tests make their own buses on them, pointed at `folder`.
    KelvoEQAudioProcessor processorA, processorB;
    juce::File root, folder;
    juce::int64 now = 0;
};
} // namespace

// Checks the id form: 36 characters, dashes at 8, 13, 18 and 23, the version digit 4 at index 14,
// and 8, 9, a or b at index 19.
TEST_F(InstanceBusTest, IdentifiersAreLowerCaseVersionFourUuidsAndNamesUseTheirStart)
{
    juce::Random random(1234);
    for (int i = 0; i < 200; ++i)
    {
        const auto id = InstanceBus::makeInstanceId(random);
        ASSERT_EQ(id.length(), 36) << id;
        for (int c = 0; c < 36; ++c)
        {
            const bool dash = c == 8 || c == 13 || c == 18 || c == 23;
            EXPECT_TRUE(dash ? id[c] == '-' : juce::String("0123456789abcdef").containsChar(id[c])) << id;
        }
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_TRUE(juce::String("89ab").containsChar(id[19])) << id;
    }

    // The name is the first four hex digits of the id in upper case after the product name.
    EXPECT_EQ(InstanceBus::nameForId("3f2a9c1e-0000-4000-8000-000000000000"), "KELVO EQ 3F2A");
    const auto bus = makeBus(processorA);
    // Two buses on the same processor still get different ids.
    EXPECT_NE(bus->getInstanceId(), makeBus(processorA)->getInstanceId());
    EXPECT_EQ(bus->getSelfFile(), folder.getChildFile(bus->getInstanceId() + ".json"));
    EXPECT_TRUE(folder.isDirectory());
}

// One snapshot is published with band 5 set to known values and bypass on, then its file is
// checked both as raw text and as a parsed snapshot.
TEST_F(InstanceBusTest, PublishesTheParametersAsOneLineOfJsonInAFixedKeyOrder)
{
    setBand(processorA, 5, "on", 1.0f);
    setBand(processorA, 5, "type", 2.0f);
    setBand(processorA, 5, "freq", 2345.0f);
    setBand(processorA, 5, "gain", -4.5f);
    setBand(processorA, 5, "q", 2.0f);
    setBand(processorA, 5, "dyn", 1.0f);
    setParameter(processorA, "bypass", 1.0f);

    const auto bus = makeBus(processorA);
    bus->publishSnapshotAt(now);
    const auto text = bus->getSelfFile().loadFileAsString();
    const auto id = bus->getInstanceId();

    // The file must be a single line.
    EXPECT_FALSE(text.containsAnyOf("\r\n"));
    const auto json = juce::JSON::parse(text);
    auto keys = [](const juce::var& object)
    {
        juce::StringArray names;
        for (const auto& property : object.getDynamicObject()->getProperties())
            names.add(property.name.toString());
        return names.joinIntoString(",");
    };
    EXPECT_EQ(keys(json), "uuid,name,stamp,byp,bands");
    // Each band uses short keys, and their order is fixed like the top-level keys.
    EXPECT_EQ(keys(json["bands"][5]), "on,t,f,g,q,dyn");
    EXPECT_EQ(json["bands"].size(), 24);
    EXPECT_EQ(json["uuid"].toString(), id);
    EXPECT_EQ(json["name"].toString(), InstanceBus::nameForId(id));
    EXPECT_TRUE(json["stamp"].isInt64());
    EXPECT_TRUE(json["byp"].isBool());
    EXPECT_TRUE(json["bands"][5]["t"].isInt());
    // Nothing but the snapshot is left behind in the folder.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);

    // Round trip: parsing the written file must give back the same snapshot that captureSnapshot
    // builds at the same time.
    const auto parsed = InstanceSnapshot::fromJson(text.toRawUTF8(), text.getNumBytesAsUTF8());
    ASSERT_TRUE(parsed.has_value());
    const auto expected = bus->captureSnapshot(now);
    EXPECT_EQ(parsed->uuid, expected.uuid);
    EXPECT_EQ(parsed->stamp, now);
    EXPECT_TRUE(parsed->bypassed);
    for (size_t b = 0; b < expected.bands.size(); ++b)
    {
        EXPECT_EQ(parsed->bands[b].on, expected.bands[b].on) << b;
        EXPECT_EQ(parsed->bands[b].type, expected.bands[b].type) << b;
        EXPECT_EQ(parsed->bands[b].frequency, expected.bands[b].frequency) << b;
        EXPECT_EQ(parsed->bands[b].gain, expected.bands[b].gain) << b;
        EXPECT_EQ(parsed->bands[b].q, expected.bands[b].q) << b;
        EXPECT_EQ(parsed->bands[b].dynamic, expected.bands[b].dynamic) << b;
    }
    EXPECT_NEAR(parsed->bands[5].frequency, 2345.0f, 0.01f);
    EXPECT_FLOAT_EQ(parsed->bands[5].gain, -4.5f);
}

// Processor B moves band 7 so that its snapshot can be told apart when A reads it.
TEST_F(InstanceBusTest, TwoInstancesSeeEachOtherWithinOneTickButNeverThemselves)
{
    const auto a = makeBus(processorA);
    const auto b = makeBus(processorB);
    setBand(processorB, 7, "on", 1.0f);
    setBand(processorB, 7, "freq", 777.0f);

    a->publishSnapshotAt(now);
    a->scanOthersAt(now);
    b->publishSnapshotAt(now);
    b->scanOthersAt(now);
    // A's first scan happens before B has published.
    EXPECT_EQ(a->getOthersCount(), 0); // a scanned before b had published
    ASSERT_EQ(b->getOthersCount(), 1);
    EXPECT_EQ(b->getOthers()[0].uuid, a->getInstanceId());

    // 350 ms later is past the 130 ms limit, so both calls run again, and A now finds B's file.
    a->publishSnapshotAt(now + 350);
    a->scanOthersAt(now + 350);
    ASSERT_EQ(a->getOthersCount(), 1);
    const auto seen = a->getOthers()[0];
    EXPECT_EQ(seen.uuid, b->getInstanceId());
    EXPECT_EQ(seen.name, InstanceBus::nameForId(b->getInstanceId()));
    EXPECT_TRUE(seen.bands[7].on);
    EXPECT_NEAR(seen.bands[7].frequency, 777.0f, 0.01f);
}

// Calls closer together than 130 ms after the last one that ran are skipped. At exactly 130 ms
// they run again.
TEST_F(InstanceBusTest, PublishingAndScanningRunAtMostOncePer130Ms)
{
    const auto a = makeBus(processorA);
    const auto b = makeBus(processorB);
    const auto self = a->getSelfFile();

    a->publishSnapshotAt(now);
    const auto first = self.loadFileAsString();
    setBand(processorA, 4, "gain", 6.0f);
    a->publishSnapshotAt(now + 129);
    EXPECT_EQ(self.loadFileAsString(), first);
    a->publishSnapshotAt(now + 130);
    EXPECT_NE(self.loadFileAsString(), first);

    // B's first scan, so it runs, and it finds A's file.
    b->scanOthersAt(now);
    EXPECT_EQ(b->getOthersCount(), 1);
    self.deleteFile();
    b->scanOthersAt(now + 129);
    EXPECT_EQ(b->getOthersCount(), 1); // the last scan's list stands until the next scan
    b->scanOthersAt(now + 130);
    EXPECT_EQ(b->getOthersCount(), 0);
}

// The age of a file comes from its modification time: over 3 s it is ignored, over 30 s deleted.
TEST_F(InstanceBusTest, StaleFilesAreIgnoredAndExpiredOnesDeleted)
{
    const auto bus = makeBus(processorA);
    const auto fresh = writeEntry("fresh.json", snapshotJson("fresh", "[]"), 3000);
    const auto future = writeEntry("future.json", snapshotJson("future", "[]"), -5000);
    const auto stale = writeEntry("stale.json", snapshotJson("stale", "[]"), 3001);
    const auto old = writeEntry("old.json", snapshotJson("old", "[]"), 10000);
    const auto expired = writeEntry("expired.json", snapshotJson("expired", "[]"), 31000);
    // An age equal to `now` gives a modification time of 0, the epoch, which the bus deletes as
    // expired.
    const auto epoch = writeEntry("epoch.json", snapshotJson("epoch", "[]"), now);
    // A writer's temporary file left behind by a crash.
    const auto leftover = writeEntry(".left_temp1f.json", snapshotJson("leftover", "[]"), 31000);

    bus->scanOthersAt(now);
    const auto seen = byUuid(*bus);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.count("fresh"), 1u);
    EXPECT_EQ(seen.count("future"), 1u);
    for (const auto& kept : {fresh, future, stale, old})
        EXPECT_TRUE(kept.existsAsFile()) << kept.getFileName();
    EXPECT_FALSE(expired.exists());
    EXPECT_FALSE(epoch.exists());
    EXPECT_FALSE(leftover.exists());

    // The 10 s old file is deleted only once it is more than 30 s old.
    bus->scanOthersAt(now + 20000);
    EXPECT_TRUE(old.existsAsFile());
    // This scan comes 130 ms after the last one, so it is allowed to run. The old file's age is
    // now 10000 + 20130 = 30130 ms, past 30 s, so it goes.
    bus->scanOthersAt(now + 20130);
    EXPECT_FALSE(old.exists());
    EXPECT_EQ(bus->getOthersCount(), 0);
}

// Anything may sit in the shared folder. Nothing in it may crash or block a scan, entries that are not
// regular files are never touched, and every well-formed snapshot beside them is still read.
TEST_F(InstanceBusTest, BadEntriesInTheFolderAreSkippedAndGoodOnesStillRead)
{
    const auto bus = makeBus(processorA);
    // The template gives band i a frequency of 1, then i, then 00, and a gain of -i. For example,
    // i = 23 gives 12300 and -23.
    const juce::String band = "{\"on\":true,\"t\":1,\"f\":1$i00,\"g\":-$i,\"q\":2,\"dyn\":true}";
    const auto good = snapshotJson("good", bandsJson(24, band));

    struct Case
    {
        const char* name;
        std::function<void(const juce::File&)> make;
        bool read; // seen among the others, with the file's name as its uuid
    };
    // Makes a case maker that writes the given text into the entry.
    auto text = [](const juce::String& t) { return [t](const juce::File& f) { f.replaceWithText(t); }; };
    auto named = [](const juce::String& uuid, const juce::String& bands) { return snapshotJson(uuid, bands); };
    // Builds 15000 nested opening brackets, used as the "deep" case.
    juce::String deep;
    for (int i = 0; i < 15000; ++i)
        deep << "[";

    // Each case writes its entry as name.json. The link case points at good.json, which is a good
    // snapshot, yet the link itself is not read. The dangling case points at a file that does not
    // exist.
    const Case cases[] = {
        {"good", text(good), true},
        {"array", text("[" + good + "]"), false},
        {"thirty", text(named("thirty", bandsJson(30, band))), true},
        {"three", text(named("three", bandsJson(3, band))), true},
        {"empty-bands", text(named("empty-bands", "[]")), true},
        {"bands-not-array", text(named("bands-not-array", "{}")), false},
        {"no-bands", text("{\"uuid\":\"no-bands\"}"), false},
        {"odd-values", text(named("odd-values", "[7,{\"t\":99,\"f\":1e300,\"g\":\"x\",\"q\":-1e400},{\"t\":-5},{}]")), true},
        {"garbage", [](const juce::File& f) { f.replaceWithData("\xff\xfe\x00{\x80\x81}", 7); }, false},
        {"text", text("not json at all {"), false},
        {"empty", text(""), false},
        {"deep", text("{\"bands\":" + deep), false},
        {"deep-but-small", text("{\"bands\":[[[[]]]]}"), false},
        {"huge", text(snapshotJson("huge", "[]") + juce::String::repeatedString(" ", 1 << 20)), false},
        {"directory", [](const juce::File& f) { f.createDirectory(); }, false},
        {"dangling", [this](const juce::File& f) { folder.getChildFile("missing").createSymbolicLink(f, true); }, false},
        {"link", [this](const juce::File& f) { folder.getChildFile("good.json").createSymbolicLink(f, true); }, false},
        {"pipe", [](const juce::File& f) { ::mkfifo(f.getFullPathName().toRawUTF8(), 0600); }, false},
        {".hidden", text(named(".hidden", "[]")), false},
    };
    for (const auto& c : cases)
    {
        // createSymbolicLink is called on the target and makes the link at `f`.
        const auto entry = folder.getChildFile(juce::String(c.name) + ".json");
        c.make(entry);
            // Set on the entry itself where it is not a link (a dangling one has no target to set).
        if (!entry.isSymbolicLink())
            setModifiedMs(entry, now);
    }

    // One scan reads every case; `seen` is then keyed by uuid, and each readable case uses its own
    // name as its uuid.
    bus->scanOthersAt(now);
    const auto seen = byUuid(*bus);
    for (const auto& c : cases)
        EXPECT_EQ(seen.count(c.name), c.read ? 1u : 0u) << c.name;

    // Band 23 of the thirty written bands still carries the template values for i = 23.
    const auto& thirty = seen.at("thirty").bands;
    EXPECT_TRUE(thirty[23].on);
    EXPECT_EQ(thirty[23].frequency, 12300.0f);
    EXPECT_EQ(thirty[23].gain, -23.0f);

    // Only three bands were written. Band 2 gets f = 1200, and the bands after it keep the
    // defaults shown.
    const auto& three = seen.at("three").bands;
    EXPECT_EQ(three[2].frequency, 1200.0f);
    EXPECT_TRUE(three[2].dynamic);
    const InstanceSnapshot::Band defaults;
    for (size_t b = 3; b < three.size(); ++b)
    {
        EXPECT_FALSE(three[b].on);
        EXPECT_EQ(three[b].frequency, 1000.0f);
        EXPECT_EQ(three[b].gain, 0.0f);
        EXPECT_EQ(three[b].q, 0.7f);
    }

    // Values that do not fit keep their defaults or are clamped; a non-object band is all defaults.
    const auto& odd = seen.at("odd-values").bands;
    // The first band is the number 7, not an object.
    EXPECT_FALSE(odd[0].on);
    // A type of 99 comes back as 7, and the out-of-range f and q fall back to their defaults.
    EXPECT_EQ(odd[1].type, 7);
    EXPECT_EQ(odd[1].frequency, defaults.frequency);
    EXPECT_EQ(odd[1].q, defaults.q);
    // A type of -5 comes back as 0.
    EXPECT_EQ(odd[2].type, 0);

    // Non-regular entries are left alone, even when they are old enough to be deleted.
    bus->scanOthersAt(now + 60000);
    // At 60 s the good file is deleted by age, while the directory, both links and the pipe stay
    // where they are.
    EXPECT_TRUE(folder.getChildFile("directory.json").isDirectory());
    EXPECT_TRUE(folder.getChildFile("dangling.json").isSymbolicLink());
    EXPECT_TRUE(folder.getChildFile("link.json").isSymbolicLink());
    EXPECT_TRUE(folder.getChildFile("pipe.json").exists());
    EXPECT_FALSE(folder.getChildFile("good.json").exists());
}

// Checks that the bus removes the file it published when it is destroyed.
TEST_F(InstanceBusTest, DestroyingTheBusDeletesItsOwnFile)
{
    auto bus = makeBus(processorA);
    bus->publishSnapshotAt(now);
    const auto self = bus->getSelfFile();
    ASSERT_TRUE(self.existsAsFile());
    bus.reset();
    EXPECT_FALSE(self.exists());
}

// The processor is built while HOME points at the test root. The bus folder keeps that location
// after HOME is restored.
TEST_F(InstanceBusTest, TheProcessorOwnsABusInTheUsersApplicationDataFolder)
{
    juce::File self;
    {
        std::unique_ptr<KelvoEQAudioProcessor> processor;
        {
            const ScopedHome home(root);
            processor = std::make_unique<KelvoEQAudioProcessor>();
        }
        auto& bus = processor->instanceBus;
        // The bus folder sits at .config/KELVO Audio/KELVO EQ/instances under HOME.
        EXPECT_EQ(bus.getBusDir(), root.getChildFile(".config/KELVO Audio/KELVO EQ/instances"));
        EXPECT_TRUE(bus.getBusDir().isDirectory());
        bus.publishSnapshot();
        self = bus.getSelfFile();
        EXPECT_TRUE(self.existsAsFile());
    }
    // Destroying the processor removed its bus file.
    EXPECT_FALSE(self.exists());
}

// Two processes, as two hosts on one machine would run the plug-in: each sees the other's curve, and
// each one's file goes when its processor does.
TEST_F(InstanceBusTest, InstancesInTwoProcessesSeeEachOther)
{
    std::unique_ptr<KelvoEQAudioProcessor> processor;
    juce::ChildProcess peer;
    {
        // The peer inherits HOME, so both share the same bus folder under it.
        const ScopedHome home(root);
        processor = std::make_unique<KelvoEQAudioProcessor>();
        // The peer gets two frequencies. The loop below expects 4321 on the peer's band 2, and
        // this instance puts 1234 on its own band 2.
        ASSERT_TRUE(peer.start(juce::StringArray{KELVO_BUS_PEER_EXE, "4321", "1234"}));
    }
    setBand(*processor, 2, "on", 1.0f);
    setBand(*processor, 2, "freq", 1234.0f);
    auto& bus = processor->instanceBus;
    const auto busDir = bus.getBusDir();
    const auto id = bus.getInstanceId();

    // The peer switches its bypass on once it has seen this instance's band.
    bool seenByPeer = false;
    // Waits at most 20 s, and stops sooner if the peer exits.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (!seenByPeer && peer.isRunning() && juce::Time::getMillisecondCounter() < deadline)
    {
        // This instance is driven by hand: it publishes and scans every 20 ms, which is past the
        // 130 ms limit roughly every seventh pass.
        bus.publishSnapshot();
        bus.scanOthers();
        for (const auto& other : bus.getOthers())
            seenByPeer = seenByPeer || (other.bypassed && other.bands[2].on && std::abs(other.bands[2].frequency - 4321.0f) < 0.5f);
        juce::Thread::sleep(20);
    }
    EXPECT_TRUE(seenByPeer);

    processor.reset(); // deletes this instance's file, which tells the peer to finish
    ASSERT_TRUE(peer.waitForProcessToFinish(20000));
    const auto output = peer.readAllProcessOutput();
    EXPECT_EQ(peer.getExitCode(), 0u) << output;
    // The peer prints "saw" followed by the id of this instance, which shows that it read this
    // instance's file.
    EXPECT_TRUE(output.contains("saw " + id)) << output;
    // Both instances have gone, and the folder is left empty of their files.
    EXPECT_EQ(busDir.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}
