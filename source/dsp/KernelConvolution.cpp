#include "dsp/KernelConvolution.h"

#include <vector>

namespace
{
// Long enough that a changed curve never clicks, short enough to follow a moving control.
constexpr double kKernelFadeSeconds = 0.02;
} // namespace

void KernelConvolution::prepare(const juce::dsp::ProcessSpec& spec, int kernelLength)
{
    engine.prepare((int)spec.numChannels, kernelLength, (int)spec.maximumBlockSize,
                   juce::roundToInt(kKernelFadeSeconds * spec.sampleRate));

    std::vector<float> identity((size_t)kernelLength, 0.0f);
    identity[(size_t)kernelLength / 2] = 1.0f;
    engine.setKernel(identity.data(), kernelLength);
}
