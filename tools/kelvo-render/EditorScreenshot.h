#pragma once

#include "RenderOptions.h"
#include "presets/CurrentPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

/** The plug-in's editor, open off-screen at a fixed size, drawn into a PNG on request. While it is open
    the processor runs its analysis, exactly as it does behind a window in a host. */
class EditorScreenshot
{
public:
    /** Opens the editor of the processor built into this tool; null with an error for any other. The
        preset box names `preset` (see buildRenderState). */
    static std::unique_ptr<EditorScreenshot> open(juce::AudioProcessor& processor, int width, int height,
                                                  const CurrentPreset::Identity& preset, juce::String& error);
    ~EditorScreenshot();

    /** Opens the master check card over the graph, as the CHECK button does. */
    void showMasterCheck();

    /** Advances the editor's displays by the time `samples` of audio at `sampleRate` take: no message
        loop runs while the tool renders, so the meter, problem and card timers are stepped here, each at
        its own period, and the picture shows the ballistics (holds, falls) a window would at that moment. */
    void audioProcessed(int samples, double sampleRate);

    /** Draws the editor as it stands, after one round of the instance bus (so sibling instances
        show), with the framework's software renderer. */
    juce::Image draw();

    /** draw() into a PNG file, replaced as a whole. */
    bool write(const juce::File& png, juce::String& error);

private:
    explicit EditorScreenshot(juce::AudioProcessor& p) : processor(p) {}

    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double audioMs = 0.0, meterMs = 0.0, problemMs = 0.0, cardMs = 0.0;
};

/** --screenshot without INPUT: draws the editor for the settings of --state, --preset and the processing
    options, without rendering anything. */
bool drawScreenshot(const RenderOptions& options, juce::String& error);
