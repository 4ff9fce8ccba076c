#pragma once

#include "dsp/EQProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class KelvoEQAudioProcessor;

/**
    The bands as the parameters set them, for the editor to draw and hit-test.

    The audio engine follows the parameters only inside its block routine, so with no audio running (no
    sound device, a host that stopped its engine or switched the plug-in off) it stands still while the
    parameters move on. The editor draws this copy instead: an engine that never processes audio,
    brought onto the parameters whenever the editor looks, designed at the audio engine's rate so its
    curves are the ones heard. It jumps straight to each setting, as the engine lands on it after its
    short glide. Only the dynamic gain comes from the audio engine, since it exists only while audio runs.

    Message thread only.
*/
class BandDisplayModel : private juce::AudioProcessorParameter::Listener
{
public:
    explicit BandDisplayModel(const KelvoEQAudioProcessor& processor);
    ~BandDisplayModel() override;

    /** Takes the parameters, the engine's rate and its dynamic gains as they stand; only bands whose
        settings moved are redesigned. The editor calls it on each tick, for the dynamic gains. */
    void update();

    /** The bands, brought onto the parameters first if any changed since the last look, so an edit is
        seen by the very next hit test or paint. */
    const EQProcessor& bands()
    {
        if (parametersChanged.exchange(false))
            update();
        return shown;
    }

private:
    void parameterValueChanged(int, float) override { parametersChanged = true; }
    void parameterGestureChanged(int, bool) override {}

    const KelvoEQAudioProcessor& processor;
    EQProcessor shown;
    double preparedRate = 0.0;
    // Set from whichever thread the host or the editor sets a parameter on.
    std::atomic<bool> parametersChanged{true};
};
