#include "analysis/AntiPhaseWarning.h"

void AntiPhaseWarning::update(const juce::AudioBuffer<float>& block, float correlation, double sampleRate) noexcept
{
    const int n = block.getNumSamples();
    float peak = 0.0f;
    if (!block.hasBeenCleared())
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            peak = juce::jmax(peak, block.getMagnitude(ch, 0, n));

    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const double dt = n / rate;

    if (peak > presenceThreshold && correlation < correlationLimit)
        phaseWarnSeconds += dt;
    else
        phaseWarnSeconds = juce::jmax(0.0, phaseWarnSeconds - drainRate * dt);

    phaseWarning = phaseWarnSeconds > triggerSeconds;
}
