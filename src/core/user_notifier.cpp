/*
 * Holds the one notifier of the process behind a mutex; the first use of current() creates the
 * stderr one, so Notifier always has an object to return.
 */
#include "core/user_notifier.h"

#include <cstdio>
#include <mutex>

namespace sorvex {

namespace {
std::mutex mu;
std::shared_ptr<UserNotifier>& current() {
  static std::shared_ptr<UserNotifier> n = std::make_shared<StderrNotifier>();
  return n;
}
}  // namespace

void StderrNotifier::Message(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

bool StderrNotifier::Confirm(const std::string& question) {
  std::fprintf(stderr, "%s\n", question.c_str());
  return false;
}

UserNotifier& Notifier() {
  std::lock_guard lock(mu);
  return *current();
}

void SetNotifier(std::shared_ptr<UserNotifier> n) {
  std::lock_guard lock(mu);
  // Null brings back the stderr notifier, so the pointer is never empty.
  current() = n ? std::move(n) : std::make_shared<StderrNotifier>();
}

}  // namespace sorvex
