#pragma once

#include "gui/theme/KelvoColours.h"
#include "gui/model/StatusTone.h"

/** The theme colour that shows a status tone: lights, bars, verdicts and problem markers share it. */
inline juce::Colour statusColour(StatusTone tone)
{
    switch (tone)
    {
        case StatusTone::good: return KelvoColours::good;
        case StatusTone::amber: return KelvoColours::amber;
        case StatusTone::warm: break;
    }
    return KelvoColours::warm;
}

/** A finding level of the problem detector (0 none, 1 watch, 2 problem) as a tone; out-of-range levels
    are limited to the nearest one. */
inline StatusTone toneForLevel(int level)
{
    return static_cast<StatusTone>(juce::jlimit(0, 2, level));
}
