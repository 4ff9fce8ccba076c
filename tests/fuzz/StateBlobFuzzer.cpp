// The plug-in state blob a host hands back: whatever the bytes, restoring must not crash; a blob that is
// not our state must leave every setting as it was; an accepted one must survive a save and restore
// unchanged, and the engine must keep producing finite audio with it.
#include "FuzzSupport.h"

#include "plugin/PluginProcessor.h"
#include "plugin/StateCodec.h"

#include <limits>

namespace
{
// The framework's wrapper must hold an XML tree with the state's root tag for the blob to be ours.
bool isOurState(KelvoEQAudioProcessor& p, const uint8_t* data, size_t size)
{
    auto xml = StateCodec::parseBinary(data, (int)size);
    return xml != nullptr && xml->getTagName().equalsIgnoreCase(p.apvts.state.getType().toString());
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

    const auto accepted = savedState(p);
    p.setStateInformation(accepted.getData(), (int)accepted.getSize());
    check(savedState(p) == accepted, "a saved state did not restore to itself");
    processOneBlock(p);
    return 0;
}
