#pragma once
// Element names to a reader's tag values, matched without regard to case.
// Every element start looks its name up, so this is a small open-addressing
// table over the lower-cased name, built once per reader kind.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace sorvex::xmlimport {

template <typename Tag>
class NameTable {
 public:
  // `unknown` is what names outside the table give.
  NameTable(std::initializer_list<std::pair<std::string_view, Tag>> names, Tag unknown) : unknown_(unknown) {
    for (auto& s : slots_) s.tag = unknown;
    for (const auto& [name, tag] : names) {
      Slot s;
      s.length = static_cast<std::uint8_t>(name.size());
      std::uint32_t h = kSeed;
      for (std::size_t i = 0; i < name.size() && i < kMaxName; ++i) {
        s.name[i] = lower(name[i]);
        h = step(h, s.name[i]);
      }
      s.hash = h;
      s.tag = tag;
      std::size_t at = h & (kSlots - 1);
      while (slots_[at].length != 0) at = (at + 1) & (kSlots - 1);
      slots_[at] = s;
    }
  }

  Tag find(std::string_view name) const {
    if (name.empty() || name.size() > kMaxName) return unknown_;
    std::array<char, kMaxName> buf;
    std::uint32_t h = kSeed;
    for (std::size_t i = 0; i < name.size(); ++i) {
      buf[i] = lower(name[i]);
      h = step(h, buf[i]);
    }
    for (std::size_t at = h & (kSlots - 1);; at = (at + 1) & (kSlots - 1)) {
      const Slot& s = slots_[at];
      if (s.length == 0) return unknown_;
      if (s.hash == h && s.length == name.size() && std::memcmp(s.name.data(), buf.data(), name.size()) == 0)
        return s.tag;
    }
  }

 private:
  static constexpr std::size_t kMaxName = 40;
  static constexpr std::size_t kSlots = 512;  // a power of two, far above any format's number of names
  static constexpr std::uint32_t kSeed = 2166136261u;

  static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
  static std::uint32_t step(std::uint32_t h, char c) { return (h ^ static_cast<unsigned char>(c)) * 16777619u; }

  struct Slot {
    std::uint32_t hash = 0;
    std::uint8_t length = 0;
    Tag tag{};
    std::array<char, kMaxName> name{};
  };
  std::array<Slot, kSlots> slots_{};
  Tag unknown_;
};

}  // namespace sorvex::xmlimport
