#include "analysis/MasterCheck.h"

#include <algorithm>
#include <cmath>

MasterCheck::Verdict MasterCheck::judge(float integratedLufs, float truePeakDbtp, float targetLufs) noexcept
{
    Verdict v;
    v.withinTarget = std::abs(integratedLufs - targetLufs) <= kToleranceLu;
    v.belowCeiling = truePeakDbtp <= kCeilingDbtp;
    v.pass = v.withinTarget && v.belowCeiling;
    v.status = v.pass ? Status::pass : (v.withinTarget || v.belowCeiling) ? Status::partial : Status::fail;
    return v;
}

float MasterCheck::displayValue(float reading, float previous) noexcept
{
    return std::isfinite(reading) ? std::max(reading, kDisplayFloor) : previous;
}
