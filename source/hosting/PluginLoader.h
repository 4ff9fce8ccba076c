#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

/** Creates the processor to render through: the one linked into this binary, or a built plug-in loaded
    through the framework's hosting exactly as a DAW would load it. */
struct LoadedProcessor
{
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::String description; // e.g. "linked", "VST3 /path/KELVO EQ.vst3"
    juce::String error;       // set when processor is null
};

/** spec: empty for the linked processor, a path ending in .vst3, or an LV2 URI. */
LoadedProcessor loadProcessor(const juce::String& spec, double sampleRate, int blockSize);

/** Sets main in/out to the channel count and the sidechain bus to scChannels (0 disables it). */
bool applyLayout(juce::AudioProcessor& processor, int mainChannels, int scChannels, juce::String& error);

/** Channels of the buffer handed to processBlock. Disabled buses are counted at their default width:
    JUCE's LV2 wrapper copies every audio port it declares, and its host connects a port only when the
    buffer has a channel for it. */
int hostBufferChannels(const juce::AudioProcessor& processor);
