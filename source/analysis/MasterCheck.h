#pragma once

#include <array>

/** The master-check verdicts: how a programme's integrated loudness and true peak meet the loudness
    targets of four delivery platforms under a -1 dBTP ceiling. Pure logic, shared by the editor's
    report card and the offline render tool.
*/
class MasterCheck
{
public:
    struct Target
    {
        const char* name;
        float loudnessLufs;
    };

    /** In display order. */
    static constexpr std::array<Target, 4> kTargets{{
        {"Spotify", -14.0f},
        {"Apple Music", -16.0f},
        {"YouTube", -14.0f},
        {"Club / DJ", -8.0f},
    }};

    static constexpr float kCeilingDbtp = -1.0f;
    static constexpr float kToleranceLu = 1.0f;
    /** Readings are shown no lower than this. */
    static constexpr float kDisplayFloor = -60.0f;

    /** pass: both conditions hold; partial: exactly one holds; fail: neither holds. */
    enum class Status
    {
        pass,
        partial,
        fail
    };

    struct Verdict
    {
        bool withinTarget = false; // |integrated - target| <= 1 LU
        bool belowCeiling = false; // true peak <= -1 dBTP
        bool pass = false;
        Status status = Status::fail;
    };

    static Verdict judge(float integratedLufs, float truePeakDbtp, float targetLufs) noexcept;

    /** "PASS" or "FAIL". */
    static const char* verdictText(const Verdict& verdict) noexcept { return verdict.pass ? "PASS" : "FAIL"; }

    /** Distance from the true peak down to the ceiling; negative when the peak is above it. */
    static float headroomDb(float truePeakDbtp) noexcept { return kCeilingDbtp - truePeakDbtp; }

    /** True when the true peak lies above the ceiling (the reading is then shown as a warning). */
    static bool exceedsCeiling(float truePeakDbtp) noexcept { return truePeakDbtp > kCeilingDbtp; }

    /** The value to show for a new meter reading: a non-finite reading keeps `previous`, anything
        else is raised to the display floor. */
    static float displayValue(float reading, float previous) noexcept;
};
