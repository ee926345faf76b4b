#pragma once
// Tests on the public sample files skip when the samples are not there (a
// checkout without them), but fail under CI, so a missing folder cannot turn
// a run green.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

namespace sorvex::test {

// True when the environment variable CI is set (to anything but empty).
inline bool RunningUnderCI() {
  const char* ci = std::getenv("CI");
  return ci && *ci;
}

}  // namespace sorvex::test

// Ends the running test when `sample` is missing: skipped, or failed under CI.
#define SORVEX_NEED_TEST_DATA(sample)                                                            \
  do {                                                                                           \
    const std::filesystem::path sorvexNeeded_ = (sample);                                        \
    if (!std::filesystem::exists(sorvexNeeded_)) {                                               \
      if (::sorvex::test::RunningUnderCI()) GTEST_FAIL() << "sample missing: " << sorvexNeeded_; \
      GTEST_SKIP() << "sample missing: " << sorvexNeeded_;                                       \
    }                                                                                            \
  } while (0)
