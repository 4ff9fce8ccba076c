#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KelvoEQAudioProcessor;

/** The plug-in window. Its lifetime gates all analysis in the processor, which only measures while a
    window exists to show the results. */
class KelvoEQAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int defaultWidth = 1400;
    static constexpr int defaultHeight = 820;

    explicit KelvoEQAudioProcessorEditor(KelvoEQAudioProcessor&);
    ~KelvoEQAudioProcessorEditor() override;

    void paint(juce::Graphics&) override;

private:
    KelvoEQAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelvoEQAudioProcessorEditor)
};
