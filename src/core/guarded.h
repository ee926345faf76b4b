#pragma once
// A value that one thread writes while another reads it (texts, tables):
// every access copies under a small mutex.
#include <mutex>
#include <utility>

namespace sorvex {

template <typename T>
class Guarded {
 public:
  Guarded() = default;
  Guarded(T initial) : value_(std::move(initial)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  T get() const {
    std::lock_guard lock(mu_);
    return value_;
  }
  void set(T v) {
    std::lock_guard lock(mu_);
    value_ = std::move(v);
  }
  Guarded& operator=(T v) {
    set(std::move(v));
    return *this;
  }
  operator T() const { return get(); }

  // Runs f on the value under the lock (for appending without copying).
  template <typename F>
  auto with(F&& f) {
    std::lock_guard lock(mu_);
    return f(value_);
  }
  template <typename F>
  auto with(F&& f) const {
    std::lock_guard lock(mu_);
    return f(value_);
  }

 private:
  mutable std::mutex mu_;
  T value_{};
};

}  // namespace sorvex
