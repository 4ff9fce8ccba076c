#pragma once

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <thread>

/**
    A copy of a band's filter coefficients that other threads may read while the
    audio thread replaces it.

    The graph and the FIR kernel designers evaluate responses without a lock while
    the audio thread rebuilds cascades every block. This is a sequence lock: the
    single writer never waits and never allocates; a reader that overlaps a write
    notices the changed sequence number and reads again, so it always computes from
    one complete coefficient set. Every shared word is an atomic, which keeps the
    overlapping reads well defined (and visible as such to ThreadSanitizer).

    The acquire loads of the coefficients stop the closing sequence read from moving
    ahead of them; the release stores of the coefficients make the "write in
    progress" mark visible to any reader that sees one of the new values. That is
    the whole protocol, without stand-alone fences.
*/
class SharedCascade
{
public:
    static constexpr int maxSections = 10;

    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    struct Snapshot
    {
        double sampleRate = 44100.0;
        int numSections = 1;
        std::array<Section, maxSections> sections{};
    };

    SharedCascade() noexcept { publish(Snapshot{}); }

    /** Single writer only (the audio thread, or the reconfiguration that excludes it). */
    void publish(const Snapshot& s) noexcept
    {
        const auto seq = sequence.load(std::memory_order_relaxed);
        sequence.store(seq + 1, std::memory_order_relaxed);

        sampleRate.store(s.sampleRate, std::memory_order_release);
        numSections.store(s.numSections, std::memory_order_release);

        for (int i = 0; i < maxSections; ++i)
        {
            auto& dst = coeffs[(size_t)i];
            const auto& src = s.sections[(size_t)i];
            dst[0].store(src.b0, std::memory_order_release);
            dst[1].store(src.b1, std::memory_order_release);
            dst[2].store(src.b2, std::memory_order_release);
            dst[3].store(src.a1, std::memory_order_release);
            dst[4].store(src.a2, std::memory_order_release);
        }

        sequence.store(seq + 2, std::memory_order_release);
    }

    /** Any thread. Returns a complete coefficient set as of some publish(). */
    Snapshot read() const noexcept
    {
        Snapshot s;

        for (int attempt = 0;; ++attempt)
        {
            const auto before = sequence.load(std::memory_order_acquire);

            if ((before & 1u) == 0)
            {
                s.sampleRate = sampleRate.load(std::memory_order_acquire);
                s.numSections = numSections.load(std::memory_order_acquire);

                for (int i = 0; i < maxSections; ++i)
                {
                    const auto& src = coeffs[(size_t)i];
                    auto& dst = s.sections[(size_t)i];
                    dst.b0 = src[0].load(std::memory_order_acquire);
                    dst.b1 = src[1].load(std::memory_order_acquire);
                    dst.b2 = src[2].load(std::memory_order_acquire);
                    dst.a1 = src[3].load(std::memory_order_acquire);
                    dst.a2 = src[4].load(std::memory_order_acquire);
                }

                if (sequence.load(std::memory_order_relaxed) == before)
                    return s;
            }

            // A write takes well under a microsecond; only a reader that keeps colliding
            // (e.g. when it shares a core with the writer) needs to step aside.
            if (attempt > 64)
                std::this_thread::yield();
        }
    }

private:
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<double> sampleRate{44100.0};
    std::atomic<int> numSections{1};
    std::array<std::array<std::atomic<double>, 5>, maxSections> coeffs{};

    static_assert(std::atomic<double>::is_always_lock_free, "coefficient reads must never lock");
};
