#include "core/wait.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace DeclaratiesADF {

void Wacht(std::int64_t milliseconds) {
  if (milliseconds <= 0) return;
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::milliseconds(milliseconds);
  // Short sleeps rather than a spinning yield: the wait stays precise to
  // about a millisecond without keeping a core busy.
  for (auto now = clock::now(); now < end; now = clock::now())
    std::this_thread::sleep_for(std::min<clock::duration>(end - now, std::chrono::milliseconds(1)));
}

}  // namespace DeclaratiesADF
