#pragma once
// How engine operations talk to the user: the windows show dialogs, the
// command line writes to stderr, tests record. The engine never prints.
#include <memory>
#include <string>
#include <vector>

namespace sorvex {

class UserNotifier {
 public:
  virtual ~UserNotifier() = default;
  // An informational or error message.
  virtual void Message(const std::string& text) = 0;
  // A yes/no question; true for yes.
  virtual bool Confirm(const std::string& question) = 0;
  // The same question with the captions of its two buttons; a notifier
  // without buttons answers it as Confirm.
  virtual bool ConfirmAs(const std::string& question, const std::string& yesText, const std::string& noText) {
    (void)yesText;
    (void)noText;
    return Confirm(question);
  }
};

// Writes messages to stderr and answers every question with no.
class StderrNotifier : public UserNotifier {
 public:
  void Message(const std::string& text) override;
  bool Confirm(const std::string& question) override;
};

// Keeps what was said; answers questions with a preset answer.
class RecordingNotifier : public UserNotifier {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  bool answer = true;
  void Message(const std::string& text) override { messages.push_back(text); }
  bool Confirm(const std::string& q) override {
    questions.push_back(q);
    return answer;
  }
};

// The notifier in force for this process (stderr until the windows set theirs).
UserNotifier& Notifier();
void SetNotifier(std::shared_ptr<UserNotifier> n);

}  // namespace sorvex
