/*
 * Picks the resources folder anew on each call; the mutex lets one thread set the override while
 * another reads it.
 */
#include "core/resources.h"

#include <cstdlib>
#include <mutex>

namespace sorvex {

namespace {
std::mutex mu;
std::filesystem::path overridden;
}  // namespace

std::filesystem::path ResourceFolder() {
  {
    std::lock_guard lock(mu);
    if (!overridden.empty()) return overridden;
  }
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("SORVEX_RESOURCES"); env && *env) return env;
  return SORVEX_RESOURCE_DIR;
}

void SetResourceFolder(const std::filesystem::path& folder) {
  std::lock_guard lock(mu);
  overridden = folder;
}

}  // namespace sorvex
