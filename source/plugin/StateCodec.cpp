#include "plugin/StateCodec.h"

#include <cmath>

namespace StateCodec
{
void write(juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destData)
{
    if (auto xml = state.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, destData);
}

bool restore(juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return false;

    // The framework's reader checks the magic and the stored length and parses at most the bytes present.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(data, sizeInBytes))
        return restoreFromXml(state, *xml);
    return false;
}

bool restoreFromXml(juce::AudioProcessorValueTreeState& state, const juce::XmlElement& xml)
{
    if (!xml.getTagName().equalsIgnoreCase(state.state.getType().toString()))
        return false;

    auto tree = juce::ValueTree::fromXml(xml);
    if (!tree.isValid())
        return false;

    // A value that is not a finite number would reach the engine as NaN; treat it like a missing value,
    // which restores that parameter's default.
    for (auto child : tree)
    {
        const auto* value = child.getPropertyPointer("value");
        if (value != nullptr && !std::isfinite((double)*value))
            child.removeProperty("value", nullptr);
    }

    // Keep the state's own root type so later copies are saved with the canonical tag.
    juce::ValueTree canonical(state.state.getType());
    canonical.copyPropertiesAndChildrenFrom(tree, nullptr);
    state.replaceState(canonical);
    return true;
}
} // namespace StateCodec
