#pragma once

#include "plugin/InstanceSnapshot.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

class KelvoEQAudioProcessor;

/** Lets every instance of the plug-in see the curves of the others, across tracks, processes and
    host applications of the same user: each instance with an open editor writes a snapshot of its
    bands to a shared folder under a random identifier, and reads the snapshots the others wrote.

    Publishing and scanning run on the message thread, driven by the editor's timer; each call returns
    at once when less than kMinIntervalMs passed since its own last run. The list of others is guarded
    by a lock that a scan holds only while it swaps the new list in.

    The folder is shared with other programs, so a scan expects anything in it: entries that are not
    regular files are skipped untouched, hidden files (writers' temporaries) are never read, and files
    larger than a snapshot or not shaped like one are skipped without being parsed or read whole. A scan looks at no more than kMaxEntriesPerScan
    entries and keeps at most kMaxOthers snapshots, so a crowded folder cannot stall the editor.
*/
class InstanceBus
{
public:
    using InstanceSnapshot = ::InstanceSnapshot;

    static constexpr juce::int64 kMinIntervalMs = 130;
    /** Files not modified for longer than this belong to instances that stopped publishing. */
    static constexpr juce::int64 kStaleMs = 3000;
    /** Stale files older than this are deleted by whichever instance scans next. */
    static constexpr juce::int64 kExpiredMs = 30000;
    static constexpr int kMaxEntriesPerScan = 1024;
    static constexpr int kMaxOthers = 64;

    /** Publishes the owner's parameters into the user's shared bus folder, created here if missing. */
    explicit InstanceBus(KelvoEQAudioProcessor& owner);
    /** The same with another folder, for tests and tools that must not touch the user's. */
    InstanceBus(KelvoEQAudioProcessor& owner, const juce::File& busFolder);
    /** Deletes this instance's file, so the others stop drawing it at their next scan. */
    ~InstanceBus();

    /** The user's application-data folder, then "KELVO Audio", "KELVO EQ", "instances". */
    static juce::File defaultBusDir();
    const juce::File& getBusDir() const noexcept { return busDir; }
    /** The identifier with ".json", in the bus folder. */
    juce::File getSelfFile() const;

    /** Random version-4 UUID in lower case, new for every instance and never saved. */
    const juce::String& getInstanceId() const noexcept { return instanceId; }
    /** "KELVO EQ " and the identifier's first four characters in upper case. */
    static juce::String nameForId(const juce::String& id);
    /** A new random identifier drawn from `random`. */
    static juce::String makeInstanceId(juce::Random& random);

    /** Writes the owner's current snapshot over this instance's file, atomically. */
    void publishSnapshot();
    /** Rebuilds the list of others from the live files in the folder, deleting expired ones. */
    void scanOthers();
    /** The same at a given time (milliseconds since the epoch), which tests set explicitly. */
    void publishSnapshotAt(juce::int64 nowMs);
    void scanOthersAt(juce::int64 nowMs);

    /** The owner's parameters as they stand, stamped with `stampMs`. */
    InstanceSnapshot captureSnapshot(juce::int64 stampMs) const;

    /** A copy of the others' snapshots, in folder-listing order, taken under the lock. */
    std::vector<InstanceSnapshot> getOthers() const;
    int getOthersCount() const noexcept { return othersCount.load(); }
    /** Shows these snapshots as the others until the next scan: for pictures and tests of the editor
        with siblings present, without a shared folder. */
    void showOthers(std::vector<InstanceSnapshot> snapshots);

private:
    KelvoEQAudioProcessor& owner;
    juce::String instanceId;
    juce::File busDir;
    juce::int64 lastPublish = 0;
    juce::int64 lastScan = 0;
    mutable juce::CriticalSection lock;
    std::vector<InstanceSnapshot> others;
    std::atomic<int> othersCount{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InstanceBus)
};
