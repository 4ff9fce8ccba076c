#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

/** What one instance publishes on the instance bus: its name, its bypass switch and the shape of each
    of its 24 bands, enough for another instance to draw the curve behind its own.

    The file format is one compact JSON object. Files in the bus folder come from other processes and
    may be anything, so reading is strict about size and shape and lenient about missing keys.
*/
struct InstanceSnapshot
{
    struct Band
    {
        bool on = false;
        int type = 0;
        float frequency = 1000.0f;
        float gain = 0.0f;
        float q = 0.7f;
        bool dynamic = false;
    };

    static constexpr int kNumBands = 24;
    /** A snapshot's file is about 2 kB; anything this large is not one. */
    static constexpr size_t kMaxFileBytes = 16 * 1024;
    /** Object, band array, band object. */
    static constexpr int kMaxNesting = 3;

    juce::String uuid;
    juce::String name;
    juce::int64 stamp = 0;
    bool bypassed = false;
    std::array<Band, kNumBands> bands{};

    /** The file content: one line, keys in a fixed order. */
    juce::String toJson() const;

    /** The snapshot a file's bytes describe, or nullopt when they are not UTF-8, nest deeper than a
        snapshot, do not parse, are not an object or have no "bands" array. Missing keys keep their
        defaults; values that do not fit their field (a type outside the known filter types, a number
        too large for a float) keep the default too, or are clamped into range. */
    static std::optional<InstanceSnapshot> fromJson(const void* data, size_t size);
};
