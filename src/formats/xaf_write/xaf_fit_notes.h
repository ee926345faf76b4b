#pragma once
// What an XML writer changed to make its file fit the version's schema:
// counted per kind of change, with the keys of the first few rows, and named
// in the error report once the file is written (the run then ends with
// warnings). A file written without a change adds nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::xafwrite {

inline constexpr std::int64_t kFitNumber = 5;

class FitNotes {
 public:
  // One more case of `kind` ("periodNumber 2015 vervangen door de maand van
  // trDt"); `unit` names what is counted ("regels"); `key` says where.
  void Note(std::string_view kind, std::string_view unit, std::string_view key);
  bool Any() const { return !kinds_.empty(); }
  // The count of one kind, 0 when it did not occur.
  std::int64_t Count(std::string_view kind) const;
  // One block per kind; sets ErrorModule::bIsError.
  void Report(std::string_view adfType, std::string_view software) const;

  static constexpr std::size_t kKeysShown = 3;

 private:
  struct Kind {
    std::string text, unit;
    std::int64_t count = 0;
    std::vector<std::string> keys;
  };
  std::vector<Kind> kinds_;
};

}  // namespace sorvex::xafwrite
