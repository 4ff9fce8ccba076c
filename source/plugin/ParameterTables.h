#pragma once

#include "dsp/EngineTables.h"

#include <juce_core/juce_core.h>
#include <array>

// Choice lists and tables of the plug-in's parameters, shared by the processor, the presets and the
// editor; the engine's own (band count, filter types, slopes, band channels) live in dsp/EngineTables.h.
// The order of every list is part of the saved state (choices are stored as indices), so never reorder them.

inline const juce::StringArray kChanModes{"Stereo", "Mid/Side"};

inline const juce::StringArray kProcModeNames{"Zero Latency", "Natural Phase", "Linear Phase"};
inline const juce::StringArray kOversamplingNames{"1x", "2x", "4x", "8x"};
inline const juce::StringArray kPhaseFixModeNames{"Safe", "Balanced", "Strong"};
inline const juce::StringArray kPolarityNames{"Off", "Flip Left", "Flip Right"};
inline const juce::StringArray kAnalyzerTiltNames{"Flat", "3 dB/oct", "4.5 dB/oct"};

// Per-band parameter keys in creation order; the index doubles as the slot in the cached pointer table.
enum BandKey
{
    kOn,
    kType,
    kFreq,
    kGain,
    kQ,
    kSlope,
    kSolo,
    kChan,
    kDyn,
    kDThr,
    kDRat,
    kDAtk,
    kDRel,
    kExtSc,
    kNumBandKeys
};

inline constexpr std::array<const char*, kNumBandKeys> kBandKeys{
    "on", "type", "freq", "gain", "q", "slope", "solo", "chan", "dyn", "dthr", "drat", "datk", "drel", "extsc"};

// Global parameters the processor caches, in the order of its pointer table.
enum GlobalKey
{
    kInGain,
    kOutGain,
    kAutoGain,
    kBypass,
    kChanMode,
    kProcMode,
    kOsMode,
    kPhaseFix,
    kPhaseFixAmt,
    kPfMode,
    kPolFlip,
    kNumCachedGlobals
};

inline constexpr std::array<const char*, kNumCachedGlobals> kCachedGlobalIDs{
    "inGain", "outGain", "autoGain", "bypass", "chanMode", "procMode",
    "osMode", "phaseFix", "phaseFixAmt", "pfMode", "polFlip"};

inline constexpr int kNumParameters = kNumBands * kNumBandKeys + 13;
