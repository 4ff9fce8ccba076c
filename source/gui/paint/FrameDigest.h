#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

/** A 64-bit digest (FNV-1a) of the values a picture is drawn from, to tell whether anything changed
    since the last frame without keeping a copy of them all. */
class FrameDigest
{
public:
    template <typename T>
    FrameDigest& add(const T& value) noexcept
    {
        // Whole values only, never structs, whose padding bytes would make equal values differ.
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (auto byte : bytes)
            mix(byte);
        return *this;
    }

    FrameDigest& add(const juce::String& text) noexcept
    {
        for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
            add((std::uint32_t)*p);
        return add(text.length());
    }

    std::uint64_t value() const noexcept { return state; }

private:
    void mix(unsigned char byte) noexcept
    {
        state ^= byte;
        state *= 0x100000001b3ull;
    }

    std::uint64_t state = 0xcbf29ce484222325ull;
};
