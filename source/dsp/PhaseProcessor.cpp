#include "dsp/PhaseProcessor.h"
#include "dsp/EQProcessor.h"

PhaseProcessor::PhaseProcessor() : KernelDesignThread("KELVO-PhaseKernel") {}

PhaseProcessor::~PhaseProcessor()
{
    stop();
}

void PhaseProcessor::configure(int newFirMode, int newOrder, const juce::dsp::ProcessSpec& newSpec)
{
    stop();

    firMode = newFirMode;
    order = newOrder;
    spec = newSpec;
    sampleRate = newSpec.sampleRate;

    const int n = 1 << order;
    convolution.prepare(spec, n);
    if (designer.getOrder() != order || !designer.isPrepared())
        designer.prepare(order);

    latency = n / 2;
    prepared = true;

    // The kernel for the current settings is in place before the first block: a host may process
    // faster than real time straight after preparing, and a block run on the identity kernel would
    // come out without the curve.
    if (firMode != none)
    {
        rebuildNow();
        start();
    }
}

void PhaseProcessor::design(bool inPlace)
{
    if (eq == nullptr || !prepared)
        return;

    const auto& kernel = designer.design(*eq, sampleRate);
    const int n = (int)kernel.size();

    if (inPlace)
    {
        convolution.setKernelNow(kernel.data(), n);
    }
    else
    {
        convolution.publish(kernel.data(), n);
    }
    latency = n / 2;
}

void PhaseProcessor::process(float* const* channels, int numChannels, int numSamples, bool offline) noexcept
{
    if (!prepared || firMode == none)
        return;
    convolution.process(channels, numChannels, numSamples, offline);
}
