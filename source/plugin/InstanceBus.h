#pragma once

// Stand-in for the instance bus, which is being built on another branch: only the interface the editor
// codes against, with publishing and scanning doing nothing. Replace this file with the real one.

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

class KelvoEQAudioProcessor;

class InstanceBus
{
public:
    struct BandRecord
    {
        bool on = false;
        int type = 0;
        float freq = 1000.0f;
        float gain = 0.0f;
        float q = 0.7f;
        bool dyn = false;
    };

    struct InstanceSnapshot
    {
        juce::String uuid;
        juce::String name;
        juce::int64 stamp = 0;
        bool bypassed = false;
        std::array<BandRecord, 24> bands{};
    };

    explicit InstanceBus(KelvoEQAudioProcessor& ownerProcessor) : owner(ownerProcessor) {}

    juce::File getBusDir() const { return {}; }
    juce::File getSelfFile() const { return {}; }
    void publishSnapshot() {}
    void scanOthers() {}

    KelvoEQAudioProcessor& owner;
    juce::CriticalSection lock;
    std::vector<InstanceSnapshot> others;
    int othersCount = 0;
};
