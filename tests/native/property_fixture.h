// What the seeded property runs share: counting the current test's failures,
// so that a run stops after its first few failing cases instead of reporting
// hundreds of them, each under its own replay hint.
#pragma once

#include <gtest/gtest.h>

inline int CurrentTestFailureCount()
{
    const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        failures += result->GetTestPartResult(i).failed();
    return failures;
}

// The most failing cases a property run reports.
constexpr int MAX_REPORTED_CASES = 3;
