#include "formats/xaf3/xaf3_tags.h"

#include <array>
#include <cstring>

#include "formats/xml/xml_reader.h"

namespace sorvex::xaf3 {

namespace {

struct Entry {
  std::string_view name;
  Tag tag;
};

#define SVX_TAG_ENTRY(name) Entry{#name, Tag::name},
constexpr Entry kEntries[] = {SVX_XAF3_TAGS(SVX_TAG_ENTRY)};
#undef SVX_TAG_ENTRY

constexpr std::size_t kMaxName = 32;
constexpr std::size_t kSlots = 512;  // a power of two, well above the number of names

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Every element start looks its name up, so the table is a small open
// addressing one over the lower-cased name.
class Table {
 public:
  Table() {
    for (const Entry& e : kEntries) {
      Slot s;
      s.length = static_cast<std::uint8_t>(e.name.size());
      for (std::size_t i = 0; i < e.name.size(); ++i) s.name[i] = lower(e.name[i]);
      s.hash = hash(s.name.data(), s.length);
      s.tag = e.tag;
      std::size_t i = s.hash & (kSlots - 1);
      while (slots_[i].length != 0) i = (i + 1) & (kSlots - 1);
      slots_[i] = s;
    }
  }

  Tag find(std::string_view name) const {
    if (name.empty() || name.size() > kMaxName) return Tag::Unknown;
    std::array<char, kMaxName> buf;
    for (std::size_t i = 0; i < name.size(); ++i) buf[i] = lower(name[i]);
    const std::uint32_t h = hash(buf.data(), name.size());
    for (std::size_t i = h & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
      const Slot& s = slots_[i];
      if (s.length == 0) return Tag::Unknown;
      if (s.hash == h && s.length == name.size() && std::memcmp(s.name.data(), buf.data(), name.size()) == 0)
        return s.tag;
    }
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint8_t length = 0;
    Tag tag = Tag::Unknown;
    std::array<char, kMaxName> name{};
  };
  static std::uint32_t hash(const char* s, std::size_t n) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
    return h;
  }
  std::array<Slot, kSlots> slots_{};
};

}  // namespace

Tag LookupTag(std::string_view name) {
  static const Table table;
  return table.find(xmlimport::LocalName(name));
}

}  // namespace sorvex::xaf3
