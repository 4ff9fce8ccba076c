#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

/** The plug-in's editor, open off-screen at a fixed size, drawn into a PNG on request. While it is open
    the processor runs its analysis, exactly as it does behind a window in a host. */
class EditorScreenshot
{
public:
    /** Opens the editor of the processor built into this tool; null with an error for any other. */
    static std::unique_ptr<EditorScreenshot> open(juce::AudioProcessor& processor, int width, int height,
                                                  juce::String& error);
    ~EditorScreenshot();

    /** Draws the editor as it stands, after one round of the instance bus (so sibling instances
        show), with the framework's software renderer. */
    juce::Image draw();

    /** draw() into a PNG file, replaced as a whole. */
    bool write(const juce::File& png, juce::String& error);

private:
    explicit EditorScreenshot(juce::AudioProcessor& p) : processor(p) {}

    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** --screenshot without INPUT: draws the editor for the settings of --state, --preset and the processing
    options, without rendering anything. */
bool drawScreenshot(const RenderOptions& options, juce::String& error);
