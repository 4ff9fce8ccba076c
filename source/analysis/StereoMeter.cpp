#include "analysis/StereoMeter.h"

#include <cmath>

void StereoMeter::prepare(double sampleRate)
{
    const double k = std::exp(-1.0 / (0.1 * sampleRate));
    decay = (float)k;
    smoothing = k;

    crossSum = leftSquareSum = rightSquareSum = 0.0;
    midPower = sidePower = leftPower = rightPower = 0.0;
    correlation = 1.0f;
    width = 0.0f;
    absCorrelation = 1.0f;
}

void StereoMeter::process(const juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    if (n <= 0)
        return;

    if (buffer.getNumChannels() < 2)
    {
        correlation = 1.0f;
        width = 0.0f;
        absCorrelation = 1.0f;
        return;
    }

    const float* left = buffer.getReadPointer(0);
    const float* right = buffer.getReadPointer(1);
    const double a = smoothing;
    const double d = decay;

    for (int i = 0; i < n; ++i)
    {
        const double l = left[i];
        const double r = right[i];
        crossSum = crossSum * d + l * r;
        leftSquareSum = leftSquareSum * d + l * l;
        rightSquareSum = rightSquareSum * d + r * r;

        const float m = (left[i] + right[i]) * 0.5f;
        const float s = (left[i] - right[i]) * 0.5f;
        midPower = a * midPower + (1.0 - a) * (double)(m * m);
        sidePower = a * sidePower + (1.0 - a) * (double)(s * s);
        leftPower = a * leftPower + (1.0 - a) * l * l;
        rightPower = a * rightPower + (1.0 - a) * r * r;
    }

    leftLevel = leftPower > 1.0e-12 ? (float)(10.0 * std::log10(leftPower)) : -120.0f;
    rightLevel = rightPower > 1.0e-12 ? (float)(10.0 * std::log10(rightPower)) : -120.0f;

    // Through silence the last correlation is held rather than decaying towards a meaningless 0/0.
    if (leftPower > 1.0e-7 || rightPower > 1.0e-7)
    {
        const double r = crossSum / std::sqrt(std::max(leftSquareSum * rightSquareSum, 1.0e-18));
        correlation = (float)juce::jlimit(-1.0, 1.0, r);
        absCorrelation = (float)std::min(1.0, std::abs(r));
    }

    const double msSum = midPower + sidePower;
    width = msSum > 1.0e-12 ? (float)juce::jlimit(0.0, 200.0, 200.0 * sidePower / msSum) : 0.0f;
}
