/*
 * Advances the meter display one tick at a time. Each loudness and peak value eases toward its
 * clamped reading, or falls at a fixed rate when the reading is quiet, and the holds follow the
 * displays. The correlations are smoothed, and a sharp fall of the output correlation starts a
 * flash that counts down. The tone and text getters only read this state.
 */
#include "gui/model/MeterBallistics.h"

#include <cmath>

namespace
{
float reading(float value) noexcept
{
    // A non-finite reading, or one below the floor, becomes the floor of -60 dB.
    return std::isfinite(value) ? std::max(value, MeterBallistics::kFloorDb) : MeterBallistics::kFloorDb;
}

void follow(float& display, float value, float factor) noexcept
{
    // Above the quiet level the display closes a fraction of the gap each tick: display -20,
    // reading -10 and factor 0.3 give -17.
    if (value <= MeterBallistics::kQuietDb)
        display = std::max(display - MeterBallistics::kFallPerTick, MeterBallistics::kFloorDb);
    else
        display += (value - display) * factor;
}

// The hold falls only once the display is below it: a display that stands still would otherwise see
// its hold drop and jump back on alternate ticks, flickering across a segment boundary.
void hold(float& held, float display) noexcept
{
    held = held <= display ? display : std::max(held - MeterBallistics::kHoldFallPerTick, MeterBallistics::kFloorDb);
}
} // namespace

void MeterBallistics::tick(const MeterReadings& readings)
{
    follow(dispI, reading(readings.integratedLufs), 0.3f);
    follow(dispS, reading(readings.shortTermLufs), 0.4f);
    follow(dispTP, reading(readings.truePeakHoldDbtp), 0.5f);
    hold(holdI, dispI);
    hold(holdTP, dispTP);

    // A non-finite correlation is taken as the floor value of -60.
    const float c = std::isfinite(readings.outputCorrelation) ? readings.outputCorrelation : kFloorDb;
    const float cIn = std::isfinite(readings.inputCorrelation) ? readings.inputCorrelation : kFloorDb;
    corrOut += (c - corrOut) * 0.45f;
    corrIn += (cIn - corrIn) * 0.45f;
    const float change = c - cIn;
    if (std::isfinite(change))
        corrDelta += (change - corrDelta) * 0.45f;

    // A fall of more than 0.15 since the last tick restarts the 12-tick flash; otherwise the flash
    // counts down to zero.
    if (lastCorr - c > kDropThreshold)
        dropFlash = kDropFlashTicks;
    else if (dropFlash > 0)
        --dropFlash;
    lastCorr = c;
}

void MeterBallistics::resetLoudness()
{
    dispI = dispS = dispTP = holdI = holdTP = kFloorDb;
}

StatusTone MeterBallistics::correlationTone() const noexcept
{
    return corrOut < 0.0f ? StatusTone::warm : corrOut < 0.4f ? StatusTone::amber : StatusTone::good;
}

StatusTone MeterBallistics::correlationChangeTone() const noexcept
{
    const float size = std::abs(corrDelta);
    // A flash, or a change of 0.2 or more, is warm; a change under 0.05 is good, and anything
    // between is amber.
    if (dropFlash > 0 || !(size < 0.2f))
        return StatusTone::warm;
    return size < 0.05f ? StatusTone::good : StatusTone::amber;
}

juce::String MeterBallistics::correlationChangeText() const
{
    return (corrDelta >= 0.0f ? "+" : "") + juce::String(corrDelta, 2);
}

juce::String MeterBallistics::levelText(float value)
{
    return std::abs(value) < 0.05f ? juce::String("0.0") : juce::String(value, 1);
}
