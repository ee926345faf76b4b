#pragma once
// A stand-in task body installed under its code for one test; the previous
// one comes back when the scope ends.
#include <cstdint>
#include <utility>

#include "filters/task_runner.h"

namespace sorvex::test {

class TaskBodyScope {
 public:
  TaskBodyScope(std::int64_t code, filters::TaskBody body)
      : code_(code), previous_(filters::InstallTaskBody(code, std::move(body))) {}
  ~TaskBodyScope() { filters::InstallTaskBody(code_, std::move(previous_)); }
  TaskBodyScope(const TaskBodyScope&) = delete;
  TaskBodyScope& operator=(const TaskBodyScope&) = delete;

 private:
  std::int64_t code_;
  filters::TaskBody previous_;
};

}  // namespace sorvex::test
