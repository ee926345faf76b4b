#include "app/update_watch.h"

#include "core/module_state.h"

namespace sorvex::app {

namespace DF = DECLenFUNCTIES;

UpdateWatch::~UpdateWatch() {
  if (thread_.joinable()) thread_.join();
}

void UpdateWatch::Start(Check check) {
  if (thread_.joinable()) return;
  DF::bUpdate.store(false);
  DF::bUpdateklaar.store(false);
  thread_ = std::jthread([check = std::move(check)] {
    bool upToDate = true;
    try {
      upToDate = check ? check() : true;
    } catch (...) {
      // A check that fails says nothing about a newer version.
    }
    DF::bUpdate.store(upToDate, std::memory_order_relaxed);
    DF::bUpdateklaar.store(true, std::memory_order_release);
  });
}

UpdateWatch::Poll UpdateWatch::Tick() {
  if (!DF::bUpdateklaar.load(std::memory_order_acquire)) return Poll::Waiting;
  return DF::bUpdate.load(std::memory_order_relaxed) ? Poll::Done : Poll::ShowNotice;
}

}  // namespace sorvex::app
