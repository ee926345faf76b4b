#pragma once
// A service that is replaced as a whole: the program installs its
// implementation, a test a recorder; an empty pointer puts the stand-in
// back. Hold one in a function-local static, so it can be installed while
// the program starts.
#include <memory>
#include <mutex>

namespace sorvex {

template <typename Interface, typename StandIn = Interface>
class Installable {
 public:
  std::shared_ptr<Interface> Get() const {
    std::lock_guard lock(mu_);
    return current_;
  }
  void Set(std::shared_ptr<Interface> next) {
    std::lock_guard lock(mu_);
    current_ = next ? std::move(next) : std::make_shared<StandIn>();
  }

 private:
  mutable std::mutex mu_;
  std::shared_ptr<Interface> current_ = std::make_shared<StandIn>();
};

}  // namespace sorvex
