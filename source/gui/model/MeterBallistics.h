#pragma once

#include "gui/model/StatusTone.h"

#include <juce_core/juce_core.h>

/** Raw meter values, read once per display tick. */
struct MeterReadings
{
    float shortTermLufs = -120.0f;
    float integratedLufs = -120.0f;
    float truePeakHoldDbtp = -120.0f;
    float outputCorrelation = 1.0f;
    float inputCorrelation = 1.0f;
};

/** What the meter panel shows, advanced once per display tick (33 ms): smoothed loudness and true
    peak with their peak holds, smoothed correlations, and the flash that marks a sudden drop of the
    output correlation. Pure state; the panel reads it when it paints.
*/
class MeterBallistics
{
public:
    /** The lowest level shown. */
    static constexpr float kFloorDb = -60.0f;
    /** Readings at or below this are treated as silence: the display falls at a fixed rate instead of
        following them, so a stopped transport reads as a falling bar rather than a jump. */
    static constexpr float kQuietDb = -55.0f;
    /** 20 dB/s at 30 ticks a second. */
    static constexpr float kFallPerTick = 0.6666667f;
    static constexpr float kHoldFallPerTick = 0.3f;
    static constexpr float kDropThreshold = 0.15f;
    static constexpr int kDropFlashTicks = 12;

    void tick(const MeterReadings& readings);

    /** After the user reset the meters: loudness and true peak back to the floor. */
    void resetLoudness();

    float integrated() const noexcept { return dispI; }
    float shortTerm() const noexcept { return dispS; }
    float truePeak() const noexcept { return dispTP; }
    float integratedHold() const noexcept { return holdI; }
    float truePeakHold() const noexcept { return holdTP; }
    float outputCorrelation() const noexcept { return corrOut; }
    float inputCorrelation() const noexcept { return corrIn; }
    /** Output minus input correlation: how much the equaliser itself changed the phase picture. */
    float correlationChange() const noexcept { return corrDelta; }
    int dropFlashTicks() const noexcept { return dropFlash; }
    bool isDropFlashing() const noexcept { return dropFlash > 0; }

    /** The clip light: the displayed true peak is above 0 dBTP. */
    bool isClipping() const noexcept { return dispTP > 0.0f; }

    /** Where a correlation bar and marker end, from -1 (left edge) to +1 (right edge). The displayed
        values can leave that range after a non-finite reading, which counts as the floor. */
    static float correlationPosition(float correlation) noexcept { return juce::jlimit(-1.0f, 1.0f, correlation); }

    StatusTone correlationTone() const noexcept;
    StatusTone correlationChangeTone() const noexcept;

    juce::String integratedText() const { return levelText(dispI); }
    juce::String shortTermText() const { return "S " + levelText(dispS); }
    juce::String truePeakText() const { return levelText(dispTP) + " dB"; }
    juce::String correlationText() const { return juce::String(corrOut, 2); }
    juce::String correlationChangeText() const;

    /** One decimal; values that would round to zero read "0.0", never "-0.0". */
    static juce::String levelText(float value);

private:
    float dispI = kFloorDb;
    float dispS = kFloorDb;
    float dispTP = kFloorDb;
    float corrOut = 1.0f;
    float corrIn = 1.0f;
    float corrDelta = 0.0f;
    float holdI = kFloorDb;
    float holdTP = kFloorDb;
    float lastCorr = 1.0f;
    int dropFlash = 0;
};
