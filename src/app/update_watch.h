#pragma once
// The background update check of the main window: a worker thread asks
// whether a newer version exists and hands the answer over through
// DECLenFUNCTIES::bUpdate and bUpdateklaar; the window's timer polls them.
#include <functional>
#include <thread>

namespace sorvex::app {

class UpdateWatch {
 public:
  using Check = std::function<bool()>;  // true: nothing newer (or no answer)

  UpdateWatch() = default;
  // Waits for a check still running; the check's own time-out bounds this.
  ~UpdateWatch();
  UpdateWatch(const UpdateWatch&) = delete;
  UpdateWatch& operator=(const UpdateWatch&) = delete;

  // Clears both flags, then starts the check on a thread of its own. Runs
  // once per watch; later calls do nothing.
  void Start(Check check);

  enum class Poll {
    Waiting,     // the check is still running: keep the timer on
    ShowNotice,  // a newer version was announced (message in sUpdate)
    Done,        // nothing to show
  };
  // What one timer tick sees (the finished flag is read first).
  static Poll Tick();

 private:
  std::jthread thread_;
};

}  // namespace sorvex::app
