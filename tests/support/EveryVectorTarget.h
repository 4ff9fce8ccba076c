#pragma once

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <functional>

/** Runs a check on each instruction set the vector code was compiled for and this CPU runs, so the
    portable and narrower versions are tested as well as the one the machine would pick. */
inline void onEveryVectorTarget(const std::function<void()>& check)
{
    const auto targets = hwy::SupportedAndGeneratedTargets();
    ASSERT_FALSE(targets.empty());
    for (auto target : targets)
    {
        SCOPED_TRACE(hwy::TargetName(target));
        hwy::SetSupportedTargetsForTest(target);
        check();
    }
    hwy::SetSupportedTargetsForTest(0);
}
