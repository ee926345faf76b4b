#pragma once
// Messages and questions of the engine as message boxes. Called on a worker
// thread, the box is shown on the user-interface thread and the caller waits
// for the answer.
#include "core/user_notifier.h"

namespace sorvex::ui {

class DialogNotifier : public UserNotifier {
 public:
  void Message(const std::string& text) override;
  bool Confirm(const std::string& question) override;
  bool ConfirmAs(const std::string& question, const std::string& yesText, const std::string& noText) override;
};

}  // namespace sorvex::ui
