#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in state blob: the parameter tree as single-line XML in the framework's binary wrapper.

    Restoring is all-or-nothing at the document level: anything that is not a well-formed tree with the
    state's root tag leaves the current settings untouched, because a host handing us a damaged project
    must not silently reset the user's mix.
*/
namespace StateCodec
{
void write(juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destData);

/** The XML inside the framework's binary wrapper (what juce::AudioProcessor::getXmlFromBinary reads),
    or nothing when the wrapper is damaged or its text is not UTF-8. */
std::unique_ptr<juce::XmlElement> parseBinary(const void* data, int sizeInBytes);

/** Returns true when the blob was accepted and applied. */
bool restore(juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes);

/** Applies a parsed parameter tree (root tag compared case-insensitively); false if it is not one. */
bool restoreFromXml(juce::AudioProcessorValueTreeState& state, const juce::XmlElement& xml);
} // namespace StateCodec
