#include "formats/xaf3/xaf3_tags.h"

#include <array>
#include <string>
#include <unordered_map>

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

class Table {
 public:
  Table() {
    for (const Entry& e : kEntries) {
      std::string key;
      for (char c : e.name) key += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      keys_.push_back(key);
    }
    for (std::size_t i = 0; i < keys_.size(); ++i) map_.emplace(keys_[i], kEntries[i].tag);
  }
  Tag find(std::string_view lower) const {
    const auto it = map_.find(lower);
    return it == map_.end() ? Tag::Unknown : it->second;
  }

 private:
  std::vector<std::string> keys_;
  std::unordered_map<std::string_view, Tag> map_;
};

}  // namespace

Tag LookupTag(std::string_view name) {
  static const Table table;
  name = xmlimport::LocalName(name);
  if (name.size() > kMaxName) return Tag::Unknown;
  std::array<char, kMaxName> buf;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    buf[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return table.find(std::string_view(buf.data(), name.size()));
}

}  // namespace sorvex::xaf3
