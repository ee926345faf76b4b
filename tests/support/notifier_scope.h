#pragma once
// Records what engine code tells the user for as long as it lives, then puts
// the process's default notifier back.
#include <memory>

#include "core/user_notifier.h"

namespace sorvex::test {

class NotifierRecorder {
 public:
  NotifierRecorder() { SetNotifier(recorder_); }
  ~NotifierRecorder() { SetNotifier(nullptr); }
  NotifierRecorder(const NotifierRecorder&) = delete;
  NotifierRecorder& operator=(const NotifierRecorder&) = delete;

  const std::vector<std::string>& messages() const { return recorder_->messages; }
  RecordingNotifier& recorder() { return *recorder_; }

 private:
  std::shared_ptr<RecordingNotifier> recorder_ = std::make_shared<RecordingNotifier>();
};

}  // namespace sorvex::test
