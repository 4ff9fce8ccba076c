#pragma once

#include <juce_core/juce_core.h>
#include <array>

// The engine's own constants: how many bands it has, the filter types and band channel modes it knows
// (in the order of EQBand::Type and EQBand::ChannelMode), and the steepness of each slope choice. The
// plug-in maps its parameters onto these. Choices are saved as indices, so never reorder a list.

inline constexpr int kNumBands = 24;

inline const juce::StringArray kTypeNames{"Bell",    "Low Shelf", "High Shelf", "Low Cut",
                                          "High Cut", "Notch",     "Band Pass",  "Tilt Shelf"};

inline const juce::StringArray kSlopeNames{"6 dB/oct",  "12 dB/oct", "18 dB/oct",
                                           "24 dB/oct", "48 dB/oct", "96 dB/oct",
                                           "Brickwall (120 dB/oct)"};

// Slope choice index -> steepness in dB per octave.
inline constexpr std::array<int, 7> kSlopeDbPerOct{6, 12, 18, 24, 48, 96, 120};

inline const juce::StringArray kBandChannelNames{"Stereo", "Left", "Right", "Mid", "Side"};
