#pragma once

#include <iostream>
#include <string>

/** A one-line bar redrawn in place on stderr, for a caller that has checked stderr is a terminal (so
    logs and pipes stay clean). `note` follows the percentage. */
inline void drawProgressBar(double fraction, const std::string& note = {})
{
    constexpr int width = 40;
    const int filled = (int)(fraction * width + 0.5);
    std::cerr << "\r[" << std::string((size_t)filled, '#') << std::string((size_t)(width - filled), '.') << "] "
              << (int)(fraction * 100.0 + 0.5) << "%" << note << std::flush;
}
