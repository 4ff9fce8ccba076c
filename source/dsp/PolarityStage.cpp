#include "dsp/PolarityStage.h"

namespace
{
float approach(float current, float target, float step) noexcept
{
    // Accumulated float steps land a hair short of the target; snapping within a fraction of a step
    // makes the swing end exactly on +/-1 after 5 ms instead of one sample late.
    if (std::abs(target - current) <= step * 1.001f)
        return target;
    if (current < target)
        return juce::jmin(target, current + step);
    if (current > target)
        return juce::jmax(target, current - step);
    return current;
}
} // namespace

void PolarityStage::process(juce::AudioBuffer<float>& buffer, int mode, double sampleRate) noexcept
{
    const float target0 = mode == flipLeft ? -1.0f : 1.0f;
    const float target1 = mode == flipRight ? -1.0f : 1.0f;

    if (mode == off && gains[0] == target0 && gains[1] == target1)
        return;

    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const auto step = (float)(2.0 / (rampSeconds * rate));
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0)
        return;

    float* ch0 = buffer.getWritePointer(0);
    float* ch1 = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        gains[0] = approach(gains[0], target0, step);
        gains[1] = approach(gains[1], target1, step);

        // Exactly-unity gains leave the samples bit-identical, so an idle channel is never altered.
        if (gains[0] != 1.0f)
            ch0[i] *= gains[0];
        if (ch1 != nullptr && gains[1] != 1.0f)
            ch1[i] *= gains[1];
    }
}
