#pragma once
// Element names to a reader's tag values, matched without regard to case.
// Every element start looks its name up. Files nearly always spell names as
// the format does, so a name is first looked for as written, in a small
// table keyed on its length and a few of its bytes; only a name not found
// that way is folded to lower case and looked up again.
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
        s.spelled[i] = name[i];
        h = step(h, s.name[i]);
      }
      s.hash = h;
      s.tag = tag;
      std::size_t at = h & (kSlots - 1);
      while (slots_[at].length != 0) at = (at + 1) & (kSlots - 1);
      slots_[at] = s;
      std::size_t e = quickHash(name);
      while (exact_[e] != 0) e = (e + 1) & (kSlots - 1);
      exact_[e] = static_cast<std::uint16_t>(at + 1);
    }
  }

  Tag find(std::string_view name) const {
    const std::size_t n = name.size();
    if (n == 0 || n > kMaxName) return unknown_;
    if (const Slot* s = asWritten(name)) return s->tag;
    return folded(name);
  }
  // The same for the local part of a name that may carry a namespace prefix.
  // A name as written holds no colon, so it is looked for whole first.
  Tag findLocal(std::string_view name) const {
    if (name.empty() || name.size() > kMaxName) return find(localPart(name));
    if (const Slot* s = asWritten(name)) return s->tag;
    const std::string_view local = localPart(name);
    return local.size() == name.size() ? folded(name) : find(local);
  }

 private:
  static constexpr std::size_t kMaxName = 40;
  static constexpr std::size_t kSlots = 512;  // a power of two, far above any format's number of names
  static constexpr unsigned kSlotBits = 9;
  static_assert(std::size_t{1} << kSlotBits == kSlots);
  static constexpr std::uint32_t kSeed = 2166136261u;

  struct Slot {
    std::uint32_t hash = 0;
    std::uint8_t length = 0;
    Tag tag{};
    std::array<char, kMaxName> name{};     // lower case
    std::array<char, kMaxName> spelled{};  // as the format writes it
  };

  static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
  static std::uint32_t step(std::uint32_t h, char c) { return (h ^ static_cast<unsigned char>(c)) * 16777619u; }
  // From the length and the first, middle and last bytes: cheap, and these
  // differ between the names of a format.
  static std::size_t quickHash(std::string_view name) {
    const std::size_t n = name.size();
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])); };
    const std::uint32_t k = static_cast<std::uint32_t>(n) | byte(0) << 6 | byte(n / 2) << 13 | byte(n - 1) << 20;
    return (k * 2654435761u) >> (32 - kSlotBits);
  }
  // `stored` is zero-padded to kMaxName bytes; `name` is read only inside
  // its n bytes, in overlapping words.
  static bool same(const char* stored, const char* name, std::size_t n) {
    if (n < 4) {
      for (std::size_t i = 0; i < n; ++i)
        if (stored[i] != name[i]) return false;
      return true;
    }
    if (n < 8) return word<std::uint32_t>(stored) == word<std::uint32_t>(name) &&
                      word<std::uint32_t>(stored + n - 4) == word<std::uint32_t>(name + n - 4);
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (word<std::uint64_t>(stored + i) != word<std::uint64_t>(name + i)) return false;
    return word<std::uint64_t>(stored + n - 8) == word<std::uint64_t>(name + n - 8);
  }
  template <typename W>
  static W word(const char* p) {
    W w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  static std::string_view localPart(std::string_view name) {
    for (std::size_t i = name.size(); i > 0; --i)
      if (name[i - 1] == ':') return name.substr(i);
    return name;
  }
  const Slot* asWritten(std::string_view name) const {
    for (std::size_t e = quickHash(name);; e = (e + 1) & (kSlots - 1)) {
      const std::uint16_t at = exact_[e];
      if (at == 0) return nullptr;
      const Slot& s = slots_[at - 1];
      if (s.length == name.size() && same(s.spelled.data(), name.data(), name.size())) return &s;
    }
  }

  Tag folded(std::string_view name) const {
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

  std::array<Slot, kSlots> slots_{};
  std::array<std::uint16_t, kSlots> exact_{};  // by quickHash: a slot's position + 1 (0 is free)
  Tag unknown_;
};

}  // namespace sorvex::xmlimport
