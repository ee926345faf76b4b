/*
 * Keeps two maps of functions, readers and writers, under lower-cased codes and hands out copies
 * of what they hold. A Set call swaps an entry and returns the one it replaced, which the scoped
 * objects hold and put back in their destructors. One mutex guards both maps; a lookup copies
 * under the lock, so the caller runs the function after the lock is released.
 */
#include "database/format_registry.h"

#include "core/text.h"

namespace sorvex::database {

namespace {
std::string key(std::string_view code) { return ToLowerUtf8(code); }

template <typename Map, typename Fn>
Fn swapEntry(Map& map, std::string_view code, Fn fn) {
  const auto k = key(code);
  Fn previous;
  if (auto it = map.find(k); it != map.end()) {
    previous = std::move(it->second);
    map.erase(it);
  }
  if (fn) map.emplace(k, std::move(fn));
  return previous;
}

template <typename Map>
auto lookup(const Map& map, std::string_view code) -> typename Map::mapped_type {
  if (auto it = map.find(key(code)); it != map.end()) return it->second;
  return {};
}
}  // namespace

FormatRegistry& FormatRegistry::Instance() {
  // Built on first use and never deleted, so a scoped object destroyed late in the program still
  // finds it.
  static FormatRegistry* registry = [] {
    auto* r = new FormatRegistry;
    RegisterBuiltInFormats(*r);
    return r;
  }();
  return *registry;
}

ReaderFn FormatRegistry::SetReader(std::string_view code, ReaderFn fn) {
  std::lock_guard lock(mu_);
  return swapEntry(readers_, code, std::move(fn));
}

WriterFn FormatRegistry::SetWriter(std::string_view code, WriterFn fn) {
  std::lock_guard lock(mu_);
  return swapEntry(writers_, code, std::move(fn));
}

ReaderFn FormatRegistry::Reader(std::string_view code) const {
  std::lock_guard lock(mu_);
  return lookup(readers_, code);
}

WriterFn FormatRegistry::Writer(std::string_view code) const {
  std::lock_guard lock(mu_);
  return lookup(writers_, code);
}

ScopedReader::ScopedReader(std::string_view code, ReaderFn fn)
    : code_(code), previous_(FormatRegistry::Instance().SetReader(code, std::move(fn))) {}
// Overrides of one code must end in reverse order of creation, or an older function replaces a
// newer one.
ScopedReader::~ScopedReader() { FormatRegistry::Instance().SetReader(code_, std::move(previous_)); }

ScopedWriter::ScopedWriter(std::string_view code, WriterFn fn)
    : code_(code), previous_(FormatRegistry::Instance().SetWriter(code, std::move(fn))) {}
ScopedWriter::~ScopedWriter() { FormatRegistry::Instance().SetWriter(code_, std::move(previous_)); }

}  // namespace sorvex::database
