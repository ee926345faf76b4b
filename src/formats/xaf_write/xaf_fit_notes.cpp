/*
 * Collects the changes made while a file is written and turns them into error report blocks
 * afterwards. Note adds to a list of kinds that Count and Report read, and the blocks follow the
 * order in which the kinds first occurred.
 */
#include "formats/xaf_write/xaf_fit_notes.h"

#include "core/error_report.h"
#include "formats/xaf_write/xaf_write_context.h"

namespace sorvex::xafwrite {

void FitNotes::Note(std::string_view kind, std::string_view unit, std::string_view key) {
  Kind* k = nullptr;
  // Kinds are matched on their text alone, so the unit given with the first case stays for later
  // ones.
  for (auto& existing : kinds_)
    if (existing.text == kind) {
      k = &existing;
      break;
    }
  if (!k) {
    kinds_.push_back({std::string(kind), std::string(unit), 0, {}});
    k = &kinds_.back();
  }
  ++k->count;
  if (k->keys.size() < kKeysShown) k->keys.emplace_back(key);
}

std::int64_t FitNotes::Count(std::string_view kind) const {
  for (const auto& k : kinds_)
    if (k.text == kind) return k.count;
  return 0;
}

void FitNotes::Report(std::string_view adfType, std::string_view software) const {
  for (const auto& k : kinds_) {
    AddWriteErrorHead(adfType, software, kFitNumber, k.text + ": " + std::to_string(k.count) + " " + k.unit);
    std::string keys;
    for (const auto& key : k.keys) keys += (keys.empty() ? "" : ", ") + key;
    // With five cases the three kept keys are followed by ", ..."; with three nothing is added.
    if (k.count > static_cast<std::int64_t>(k.keys.size())) keys += ", ...";
    ErrorModule::AddERRORrow("Eerste                        : " + keys);
    ErrorModule::AddERRORrow("");
    ErrorModule::AddERRORrow(ErrorModule::kDashes);
  }
}

}  // namespace sorvex::xafwrite
