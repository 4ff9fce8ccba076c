#include "plugin/InstanceBus.h"
#include "plugin/PluginProcessor.h"
#include "io/AtomicFileWriter.h"
#include "io/PlainFileReader.h"

namespace
{
juce::Random seededRandom()
{
    juce::Random random;
    random.setSeedRandomly();
    return random;
}
} // namespace

InstanceBus::InstanceBus(KelvoEQAudioProcessor& processor) : InstanceBus(processor, defaultBusDir()) {}

InstanceBus::InstanceBus(KelvoEQAudioProcessor& processor, const juce::File& busFolder)
    : owner(processor), busDir(busFolder)
{
    auto random = seededRandom();
    instanceId = makeInstanceId(random);
    // Without the folder this instance is simply invisible to the others.
    busDir.createDirectory();
}

InstanceBus::~InstanceBus()
{
    getSelfFile().deleteFile();
}

juce::File InstanceBus::defaultBusDir()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("KELVO Audio")
        .getChildFile("KELVO EQ")
        .getChildFile("instances");
}

juce::File InstanceBus::getSelfFile() const
{
    return busDir.getChildFile(instanceId + ".json");
}

juce::String InstanceBus::nameForId(const juce::String& id)
{
    return "KELVO EQ " + id.substring(0, 4).toUpperCase();
}

juce::String InstanceBus::makeInstanceId(juce::Random& random)
{
    std::array<int, 16> bytes{};
    for (auto& b : bytes)
        b = random.nextInt(256);
    // RFC 4122 version 4: the version digit is 4, the variant digit 8, 9, a or b.
    bytes[6] = 0x40 | (bytes[6] & 0x0f);
    bytes[8] = ((8 + (bytes[8] & 0x03)) << 4) | (bytes[8] & 0x0f);

    juce::String id;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id << "-";
        id << juce::String::toHexString(bytes[i]).paddedLeft('0', 2);
    }
    return id.toLowerCase();
}

void InstanceBus::publishSnapshot()
{
    publishSnapshotAt(juce::Time::currentTimeMillis());
}

void InstanceBus::scanOthers()
{
    scanOthersAt(juce::Time::currentTimeMillis());
}

InstanceBus::InstanceSnapshot InstanceBus::captureSnapshot(juce::int64 stampMs) const
{
    auto& parameters = owner.apvts;
    auto raw = [&parameters](const juce::String& id)
    {
        const auto* value = parameters.getRawParameterValue(id);
        return value != nullptr ? value->load() : 0.0f;
    };

    InstanceSnapshot snapshot;
    snapshot.uuid = instanceId;
    snapshot.name = nameForId(instanceId);
    snapshot.stamp = stampMs;
    snapshot.bypassed = raw("bypass") > 0.5f;
    for (int b = 0; b < InstanceSnapshot::kNumBands; ++b)
    {
        auto& band = snapshot.bands[(size_t)b];
        band.on = raw(KelvoEQAudioProcessor::bandID(b, "on")) > 0.5f;
        band.type = (int)raw(KelvoEQAudioProcessor::bandID(b, "type"));
        band.frequency = raw(KelvoEQAudioProcessor::bandID(b, "freq"));
        band.gain = raw(KelvoEQAudioProcessor::bandID(b, "gain"));
        band.q = raw(KelvoEQAudioProcessor::bandID(b, "q"));
        band.dynamic = raw(KelvoEQAudioProcessor::bandID(b, "dyn")) > 0.5f;
    }
    return snapshot;
}

void InstanceBus::publishSnapshotAt(juce::int64 nowMs)
{
    if (nowMs - lastPublish < kMinIntervalMs)
        return;
    lastPublish = nowMs;

    // Written beside the target under a hidden name and renamed over it, so a scanning instance never
    // reads a half-written snapshot and a failed write leaves the previous one. A failure is not
    // reported: this instance is then just not visible to the others until the next tick.
    AtomicFileWriter::replaceWithText(getSelfFile(), captureSnapshot(nowMs).toJson(), "\n");
}

void InstanceBus::scanOthersAt(juce::int64 nowMs)
{
    if (nowMs - lastScan < kMinIntervalMs)
        return;
    lastScan = nowMs;

    std::vector<InstanceSnapshot> found;
    int examined = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(busDir, false, "*.json", juce::File::findFiles))
    {
        if (++examined > kMaxEntriesPerScan || (int)found.size() >= kMaxOthers)
            break;

        const auto file = entry.getFile();
        if (file.getFileNameWithoutExtension() == instanceId)
            continue;

        // Links, pipes and anything else that is not a regular file are left alone entirely.
        const auto info = PlainFileReader::inspect(file);
        if (!info || !info->isRegularFile)
            continue;

        // The age comes from the file system, not from the stamp inside, which a stalled writer
        // cannot keep current.
        const auto age = nowMs - info->modifiedMs;
        if (age > kStaleMs)
        {
            if (age > kExpiredMs)
                file.deleteFile();
            continue;
        }

        // Hidden files are the writers' temporary files: still being written while fresh, so never read,
        // but expired like any other when a writer died before renaming one into place.
        if (file.getFileName().startsWithChar('.'))
            continue;

        const auto bytes = PlainFileReader::read(file, InstanceSnapshot::kMaxFileBytes);
        if (!bytes)
            continue;
        if (auto snapshot = InstanceSnapshot::fromJson(bytes->getData(), bytes->getSize()))
            found.push_back(std::move(*snapshot));
    }

    // `found` outlives the lock, so the old list is freed after readers may take it again.
    const juce::ScopedLock scope(lock);
    others.swap(found);
    othersCount = (int)others.size();
}

std::vector<InstanceBus::InstanceSnapshot> InstanceBus::getOthers() const
{
    const juce::ScopedLock scope(lock);
    return others;
}

