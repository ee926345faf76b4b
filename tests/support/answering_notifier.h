#pragma once
// A notifier that answers its questions in a given order (no once the
// answers run out) and keeps what was said, asked and the two captions.
#include <deque>
#include <string>
#include <vector>

#include "core/user_notifier.h"

namespace sorvex::test {

class AnsweringNotifier : public UserNotifier {
 public:
  explicit AnsweringNotifier(std::deque<bool> answers) : answers_(std::move(answers)) {}
  void Message(const std::string& text) override { messages.push_back(text); }
  bool Confirm(const std::string& question) override { return ConfirmAs(question, "Ja", "Nee"); }
  bool ConfirmAs(const std::string& question, const std::string& yes, const std::string& no) override {
    questions.push_back(question);
    buttons.push_back(yes + "|" + no);
    if (answers_.empty()) return false;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  std::vector<std::string> messages, questions, buttons;

 private:
  std::deque<bool> answers_;
};

}  // namespace sorvex::test
