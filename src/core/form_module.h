#pragma once
// Shared state of the option form that the automated exports window builds
// at run time.
#include <atomic>
#include <cstdint>

namespace FormModule {

// The form's width; the menu command sets it before the window opens.
inline std::atomic<std::int64_t> iFormwidth{0};

}  // namespace FormModule
