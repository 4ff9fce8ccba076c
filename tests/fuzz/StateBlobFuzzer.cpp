// The plug-in state blob a host hands back: whatever the bytes, restoring must not crash; a blob that is
// not our state must leave every setting as it was; an accepted one must survive a save and restore with
// every parameter value intact, and the engine must keep producing finite audio with it.
#include "FuzzSupport.h"

#include "plugin/PluginProcessor.h"
#include "plugin/StateCodec.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The framework's wrapper must hold an XML tree with the state's root tag for the blob to be ours.
bool isOurState(KelvoEQAudioProcessor& p, const uint8_t* data, size_t size)
{
    auto xml = StateCodec::parseBinary(data, (int)size);
    return xml != nullptr && xml->getTagName().equalsIgnoreCase(p.apvts.state.getType().toString());
}

// Normalised values as raw bits, so they compare exactly and a NaN in one of them still compares.
std::vector<juce::uint32> parameterValues(KelvoEQAudioProcessor& p)
{
    std::vector<juce::uint32> bits;
    for (auto* parameter : p.getParameters())
    {
        const float value = parameter->getValue();
        juce::uint32 raw;
        std::memcpy(&raw, &value, sizeof raw);
        bits.push_back(raw);
    }
    return bits;
}

float bitsToFloat(juce::uint32 raw)
{
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzzsupport;
    if (size > (size_t)std::numeric_limits<int>::max())
        return 0;

    auto& p = processor();
    const auto before = savedState(p);
    const bool ours = isOurState(p, data, size);

    p.setStateInformation(data, (int)size);

    if (!ours)
    {
        check(savedState(p) == before, "a rejected state blob changed the settings");
        return 0;
    }

    // Restoring what was saved must give every parameter the value it has now. (The saved text itself
    // may differ once: a value outside a parameter's range is kept verbatim in the tree until the
    // parameter next moves, while the parameter holds the clamped value.)
    const auto values = parameterValues(p);
    const auto accepted = savedState(p);
    p.setStateInformation(accepted.getData(), (int)accepted.getSize());
    const auto restored = parameterValues(p);
    if (restored != values)
    {
        const auto& parameters = p.getParameters();
        for (size_t i = 0; i < values.size(); ++i)
            if (restored[i] != values[i])
                if (auto* withID = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameters[(int)i]))
                    std::fprintf(stderr, "%s: %s before, %s after the round trip\n",
                                 withID->getParameterID().toRawUTF8(),
                                 withID->getText(bitsToFloat(values[i]), 32).toRawUTF8(),
                                 withID->getText(bitsToFloat(restored[i]), 32).toRawUTF8());
        std::fprintf(
            stderr, "saved:\n%s\n",
            StateCodec::parseBinary(accepted.getData(), (int)accepted.getSize())->toString().toRawUTF8());
        fail("a saved state did not restore the same parameter values");
    }
    processOneBlock(p);
    return 0;
}
