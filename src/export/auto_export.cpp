#include "export/auto_export.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <set>

#include "analysis/adf_analyse.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/settings_store.h"
#include "core/text.h"
#include "database/main_filter_selection.h"
#include "export/dataset_spreadsheet.h"
#include "export/xlsx_journal_export.h"
#include "export/xlsx_writer.h"

namespace ADF = DeclaratiesADF;
namespace fs = std::filesystem;

namespace sorvex::autoexport {

namespace {

struct Option {
  const char* tag;
  const char* label;
};

// Positions 0 and 7 are headings, the others the options in run order.
constexpr Option kEntries[] = {
    {"", "Algemeen"},
    {"proefsaldi", "Proefsaldibalans"},
    {"periodebalans", "Periodebalans"},
    {"dagboeken", "Dagboeken"},
    {"kobabj", "Aansluiting boekjaar met koba BJ"},
    {"kobavj", "Aansluiting beginbalans met koba VJ"},
    {"transacties", "Export transacties naar Excel"},
    {"", "Mappings"},
    {"mappings", "Exporteer mappingsoverzicht"},
    {"mappingsDB", "Exporteer mappingsoverzicht per dagboek"},
    {"transpermapping", "Exporteer transacties per mapping"},
};

enum class Kind { Numbered, Mapping, Transactions, PerMapping };

struct Report {
  const char* tag;
  const char* title;
  Kind kind;
  std::int64_t number;
  const char* file;  // behind the prefix, without extension
};

constexpr Report kReports[] = {
    {"proefsaldi", "Proefsaldibalans", Kind::Numbered, 1, "Proefsaldibalans"},
    {"periodebalans", "Periodebalans", Kind::Numbered, 7, "Periodebalans"},
    {"dagboeken", "Dagboeken", Kind::Numbered, 2, "Dagboeken"},
    {"kobabj", "Aansluiting auditfile op kolommenbalans", Kind::Numbered, 60, "Aansluiting ADF met koba"},
    {"kobavj", "Aansluiting beginbalans auditfile op koba vj", Kind::Numbered, 61, "Aansluiting beginbalans"},
    {"transacties", "Exporteer transacties", Kind::Transactions, 0, "Transacties"},
    {"mappings", "Exporteer mappingoverzicht", Kind::Mapping, 1, "Mappings"},
    // The overview per journal, as the option's own caption says.
    {"mappingsDB", "Exporteer mappingsoverzicht per dagboek", Kind::Mapping, 3, "MappingsPerDB"},
    {"transpermapping", "Exporteer transacties mapping : ", Kind::PerMapping, 9, "TRAN_map_"},
};

const Report* FindReport(const std::string& tag) {
  for (const auto& r : kReports)
    if (EqualsNoCase(tag, r.tag)) return &r;
  return nullptr;
}

bool IsTrue(const std::string& v) { return EqualsNoCase(v, "true"); }
bool IsBool(const std::string& v) { return IsTrue(v) || EqualsNoCase(v, "false"); }

// Cuts a UTF-8 text to at most `bytes` bytes without splitting a character.
std::string CutUtf8(std::string s, size_t bytes) {
  if (s.size() <= bytes) return s;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  s.resize(end);
  return s;
}

class RunState {
 public:
  RunState(const Request& request, Progress& progress, const Writers& writers)
      : request_(request), progress_(progress), writers_(writers) {
    analyse_.fDatabase = request.data;
    prefix_ = request.companyIdent + "_" + request.fiscalYear + "_";
  }

  Outcome Go() {
    outcome_.folder = request_.outputFolder;
    // Every report and the lines follow the main filter; one that selects
    // nothing would give empty or unscoped files.
    if (database::MainFilterSelectsNothing(request_.data)) {
      outcome_.refused = std::string(database::kFilterSelectsNothing);
      return std::move(outcome_);
    }
    // One set of files per administration the filter selects (every one
    // loaded without a filter), each named after its own company and year:
    // a report over several would add their years together.
    std::vector<std::vector<database::AdministrationIdentity>> sets;
    try {
      db::Connection c(request_.data, db::OpenMode::ReadOnly);
      for (const auto& id : database::SelectedAdministrations(c)) {
        auto same = std::find_if(sets.begin(), sets.end(), [&](const auto& set) {
          return set.front().companyIdent == id.companyIdent && set.front().fiscalYear == id.fiscalYear;
        });
        if (same == sets.end())
          sets.push_back({id});
        else
          same->push_back(id);
      }
    } catch (const db::Error&) {
      // The reports below say what cannot be read.
    }
    const std::size_t rounds = std::max<std::size_t>(1, sets.size());
    progress_.total = static_cast<std::int64_t>(request_.options.size() * rounds) - 1;
    if (sets.size() <= 1) {
      if (!sets.empty()) prefix_ = database::AdministrationsNamePart(sets.front()) + "_";
      RunOptions(0);
      return std::move(outcome_);
    }
    // The reports read the main filter: narrowed to one administration per
    // round for this thread alone, so that the windows (which may go on
    // while the run does) keep the user's filter.
    for (std::size_t round = 0; round < sets.size() && !outcome_.cancelled; ++round) {
      const auto& set = sets[round];
      const ADF::ThreadFilterScope narrowed(ADF::BuildInCondition("companyIdent", {set.front().companyIdent}),
                                            ADF::BuildInCondition("fiscalYear", {set.front().fiscalYear}));
      prefix_ = database::AdministrationsNamePart(set) + "_";
      haveMappingList_ = false;
      RunOptions(round * request_.options.size());
    }
    return std::move(outcome_);
  }

 private:
  void RunOptions(std::size_t done) {
    for (size_t i = 0; i < request_.options.size(); ++i) {
      if (progress_.cancel) {
        outcome_.cancelled = true;
        break;
      }
      ADF::sADFstatus = std::string();
      const FormInfo& entry = request_.options[i];
      const std::string value = entry.Current();
      if (done == 0 && !entry.sTag.empty() && IsBool(value) && writers_.remember) writers_.remember(entry.sTag, value);
      if (!entry.sTag.empty() && IsTrue(value))
        if (const Report* report = FindReport(entry.sTag)) Export(*report);
      progress_.count = static_cast<std::int64_t>(done + i);
    }
  }

  std::string Extension() const { return request_.ods ? ".ods" : ".xlsx"; }

  // The file for a name behind the prefix; a name met before in this run
  // gets a number, so every report keeps its own file.
  fs::path Target(const std::string& name, const std::string& extension) {
    std::string base = SafeFileName(prefix_ + name);
    std::string candidate = base + extension;
    for (int n = 2; used_.count(candidate); ++n) candidate = base + " (" + std::to_string(n) + ")" + extension;
    used_.insert(candidate);
    return request_.outputFolder / candidate;
  }

  void Write(const std::string& title, const Dataset& table, const fs::path& file) {
    if (table.colcount == 0) {
      outcome_.failures.push_back("\"" + title + "\": het rapport kon niet worden gemaakt.");
      return;
    }
    WriteWith(title, file, [&] { return writers_.table(table, file, request_.ods); });
  }

  template <typename F>
  void WriteWith(const std::string& title, const fs::path& file, F&& write) {
    const bool existed = fs::exists(file);
    // File times are coarse: a margin keeps this run's own parts in, and
    // leaves the parts of an earlier run out.
    const auto started = fs::file_time_type::clock::now() - std::chrono::seconds(2);
    std::string problem;
    try {
      problem = write();
    } catch (const std::exception& e) {
      problem = e.what();
    }
    if (!problem.empty()) {
      outcome_.failures.push_back("\"" + title + "\" (" + file.filename().string() + "): " + problem);
      return;
    }
    std::error_code ec;
    if (!fs::exists(file, ec) || (existed && fs::last_write_time(file, ec) < started)) {
      // Too long for one sheet: the writer wrote numbered parts instead.
      std::vector<fs::path> parts;
      for (std::int64_t n = 1;; ++n) {
        const fs::path part = xlsx::PartFileName(file, n);
        if (!fs::exists(part, ec) || fs::last_write_time(part, ec) < started) break;
        parts.push_back(part);
      }
      if (!parts.empty()) {
        outcome_.written.insert(outcome_.written.end(), parts.begin(), parts.end());
        outcome_.split.emplace_back(file, std::move(parts));
        return;
      }
    }
    outcome_.written.push_back(file);
    if (existed) outcome_.replaced.push_back(file);
  }

  void Export(const Report& report) {
    switch (report.kind) {
      case Kind::Numbered: {
        progress_.current = std::string(report.title);
        if (report.number == 61) analyse_.period = request_.openingPeriod;
        // Each report's own notes go into its file (the writer reads them).
        ADF::sExtraInfo = std::string();
        const Dataset table = analyse_.DSanalyse(report.number);
        Write(report.title, table, Target(report.file, Extension()));
        break;
      }
      case Kind::Mapping: {
        progress_.current = std::string(report.title);
        analyse_.iMappingLevel = request_.mappingLevel;
        ADF::sExtraInfo = std::string();
        mappingList_ = analyse_.DSanalyseMapping(report.number);
        haveMappingList_ = true;
        Write(report.title, mappingList_, Target(report.file, Extension()));
        break;
      }
      case Kind::Transactions: {
        progress_.current = std::string(report.title);
        ADF::sADFstatus = std::string("HEAD");
        // The journal-line table is always a workbook, whatever the setting.
        const fs::path file = Target(report.file, ".xlsx");
        WriteWith(report.title, file, [&] { return writers_.transactions(request_.data, file); });
        break;
      }
      case Kind::PerMapping: {
        if (!haveMappingList_) {
          // No overview written before: the overall one gives the list.
          analyse_.iMappingLevel = request_.mappingLevel;
          mappingList_ = analyse_.DSanalyseMapping(1);
          haveMappingList_ = true;
        }
        for (std::int64_t row = 1; row <= mappingList_.rowcount; ++row) {
          if (progress_.cancel) return;
          const std::string code = mappingList_.GetCell(row, 1);
          const std::string name = mappingList_.GetCell(row, 2);
          const std::string title = report.title + code;
          progress_.current = title;
          analyse_.sMappingnr = code;
          ADF::sExtraInfo = std::string();
          const Dataset table = analyse_.DSanalyse(report.number);
          Write(title, table, Target(std::string(report.file) + code + "_" + name, Extension()));
        }
        break;
      }
    }
  }

  const Request& request_;
  Progress& progress_;
  const Writers& writers_;
  ADFanalyse analyse_;
  std::string prefix_;
  Dataset mappingList_;
  bool haveMappingList_ = false;
  std::set<std::string> used_;
  Outcome outcome_;
};

}  // namespace

void FormADFvullen() {
  FormModule::FormData.clear();
  for (const auto& e : kEntries) {
    FormInfo entry;
    if (*e.tag) {
      entry.sFormType = "CB";
      entry.sTag = e.tag;
      entry.sFormLabel = e.label;
      entry.sFormWaarde = sGetFormValueFromDBADF(e.tag);
    } else {
      entry.sFormType = "HEAD";
      entry.sFormLabel = e.label;
    }
    FormModule::FormData.push_back(std::move(entry));
  }
}

std::string sGetFormValueFromDBADF(const std::string& tag) {
  std::string v = DECLenFUNCTIES::sGetFORM(tag, kOptionsForm);
  return v.empty() ? std::string("true") : v;
}

std::string sGetFormValue(std::int64_t position) {
  if (position < 0) throw std::out_of_range("positie buiten het formulier");
  return FormModule::FormData.at(static_cast<size_t>(position)).Current();
}

std::optional<std::vector<std::string>> PeriodNumbers(const fs::path& data) {
  if (!fs::exists(data)) return std::nullopt;
  std::vector<std::string> out;
  try {
    db::Connection c(data, db::OpenMode::ReadOnly);
    db::Statement st = c.prepare("SELECT DISTINCT periodNumber FROM Transactieregels ORDER BY periodNumber ASC");
    while (st.step()) out.push_back(st.getOptText(0).value_or(""));
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

std::string SafeFileName(std::string_view name) {
  std::string out;
  for (unsigned char ch : name) {
    const bool reserved = ch < 0x20 || ch == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(ch)) !=
                                                          std::string_view::npos;
    out += reserved ? '_' : static_cast<char>(ch);
  }
  // A leading dot would hide the file, or make ".." of it.
  const size_t start = out.find_first_not_of(". ");
  out = start == std::string::npos ? std::string() : out.substr(start);
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  if (out.empty()) out = "_";
  // Room for a number and an extension within the usual 255 bytes.
  return CutUtf8(std::move(out), 200);
}

Writers DefaultWriters() {
  Writers w;
  w.table = [](const Dataset& table, const fs::path& file, bool ods) {
    // With the notes the report's window would show above it.
    return ods::WriteDatasetFile(table, file, ods, nullptr, ADF::sExtraInfo.get());
  };
  w.transactions = [](const fs::path& data, const fs::path& file) -> std::string {
    if (flat::WriteXlsxJournal(data, file, ADF::ISplitSET.load())) return {};
    return "het wegschrijven is mislukt (zie het foutrapport).";
  };
  w.remember = [](const std::string& tag, const std::string& value) {
    try {
      DECLenFUNCTIES::SetFORM(tag, kOptionsForm, value);
    } catch (const std::exception&) {
      // A tick that cannot be remembered costs only the next run's default.
    }
  };
  return w;
}

Outcome Run(const Request& request, Progress& progress, const Writers& writers) {
  return RunState(request, progress, writers).Go();
}

std::string OutcomeText(const Outcome& outcome) {
  if (!outcome.refused.empty()) return outcome.refused;
  std::string text;
  if (outcome.cancelled) text += "De export is afgebroken.\n";
  const std::size_t n = outcome.written.size();
  text += n == 0   ? std::string("Er is geen bestand weggeschreven.\n")
          : n == 1 ? "Er is 1 bestand weggeschreven in " + outcome.folder.string() + ".\n"
                   : "Er zijn " + std::to_string(n) + " bestanden weggeschreven in " + outcome.folder.string() + ".\n";
  if (!outcome.failures.empty()) {
    text += "Niet alle rapporten zijn weggeschreven:\n";
    for (const auto& f : outcome.failures) text += "- " + f + "\n";
  }
  for (const auto& [chosen, parts] : outcome.split) {
    text += chosen.filename().string() + " is te lang voor één werkblad en is in " + std::to_string(parts.size()) +
            " delen geschreven (" + chosen.filename().string() + " zelf niet):\n";
    for (const auto& p : parts) text += "- " + p.filename().string() + "\n";
  }
  if (!outcome.replaced.empty()) {
    text += "Deze bestanden bestonden al en zijn vervangen:\n";
    for (const auto& f : outcome.replaced) text += "- " + f.filename().string() + "\n";
  }
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace sorvex::autoexport
