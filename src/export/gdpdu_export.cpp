#include "export/gdpdu_export.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>
#include <optional>
#include <string_view>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/job_phases.h"
#include "core/module_state.h"
#include "core/output_target.h"
#include "core/staged_file.h"
#include "core/stored_date.h"
#include "core/text.h"
#include "database/administration_identity.h"
#include "database/format_registry.h"
#include "database/main_filter_selection.h"
#include "database/ravavide.h"
#include "export/export_failure.h"
#include "export/gdpdu_package.h"
#include "export/journal_line_table.h"
#include "export/zip_archive.h"
#include "formats/xaf_write/line_rules.h"
#include "formats/xaf_write/lines_without_number.h"
#include "formats/xaf_write/xaf_fit_notes.h"

namespace sorvex::gdpdu {

namespace ADF = DeclaratiesADF;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kPollRows = 4096;

struct ColumnDef {
  const char* name;
  const char* description;
  const char* type = "S";
};

struct TableDef {
  const char* file;
  const char* title;
  std::string_view phase;  // set once the query has run; empty: none
  const char* query;
  std::vector<ColumnDef> columns;
};

const std::vector<ColumnDef> kAddressColumns{
    {"custSupID", ""},      {"streetname", "Strassenname"}, {"number", "Hausnummer"},
    {"numberExtension", ""}, {"property", "Immobilie"},     {"city", "Stadt"},
    {"postalCode", "PLZ"},  {"region", ""},                 {"country", ""},
};

// The first five tables; each query names its columns in file order.
const TableDef kTables[] = {
    {"chartsofaccounts.csv", "Chart of accounts (Kontenplan)", {},
     "SELECT accID, accDesc, accTp, leadCode, leadDescription FROM Grootboek ORDER BY accID ASC",
     {{"accID", "Kontonummer"},
      {"accDesc", "Kontenbezeichnung"},
      {"accTp", "B = Bilanzkonto / P = Erfolgskonto"},
      {"leadCode", ""},
      {"leadDescription", ""}}},
    {"relationstable.csv", "Kunden- und Lieferantenbeziehungstabelle", job::kPhaseRELA,
     "SELECT custSupID, custSupName, custSupTp, contact, telephone, fax, eMail, website, commerceNr, "
     "taxRegistrationCountry, taxRegIdent FROM Relaties WHERE CUSTstatus='C' ORDER BY rowid",
     {{"custSupID", ""},
      {"custSupName", "Name"},
      {"custSupTp", "C = Kunde / S = Lieferant / B = beide"},
      {"contact", "Kontaktperson"},
      {"telephone", ""},
      {"fax", ""},
      {"eMail", ""},
      {"website", ""},
      {"commerceNr", ""},
      {"taxRegistrationCountry", ""},
      {"taxRegIdent", ""}}},
    {"postaladres.csv", "Postanschrifttabelle", job::kPhaseDAGB,
     "SELECT custSupID, streetname, number, numberExtension, property, city, postalCode, region, country "
     "FROM Adressen WHERE ADRESstatus = 'C' AND ADRESsoort = 'P' AND custSupID IS NOT '****' ORDER BY rowid",
     kAddressColumns},
    {"streetadres.csv", "Strassenadressetabelle", job::kPhaseDAGB,
     "SELECT custSupID, streetname, number, numberExtension, property, city, postalCode, region, country "
     "FROM Adressen WHERE ADRESstatus = 'C' AND ADRESsoort = 'S' AND custSupID IS NOT '****' ORDER BY rowid",
     kAddressColumns},
    {"journal.csv", "Buchungsjournaltabelle", job::kPhaseDAGB,
     "SELECT jrnID, desc, jrnTp, offsetAccID, bankAccNr FROM Dagboek ORDER BY rowid",
     {{"jrnID", ""},
      {"desc", "Tagebuchname"},
      {"jrnTp", "Tagebuchart"},
      {"offsetAccID", "Gegenkonto"},
      {"bankAccNr", "Kontonummer"}}},
};

// The journal-line file: the first 33 columns of the flat journal-line
// table under their names in this file.
constexpr std::array<ColumnDef, 33> kLineColumns{{
    {"jrnID", ""},       {"jrnIDdesc", ""},       {"jrnTp", ""},          {"periodNumber", ""}, {"Trnr", ""},
    {"Trdesc", ""},      {"trDt", "", "D"},       {"sourceID", ""},       {"userID", ""},       {"nr", ""},
    {"accID", ""},       {"accDesc", ""},         {"accTp", ""},          {"leadCode", ""},     {"leadReference", ""},
    {"effDate", "", "D"}, {"docRef", ""},         {"costID", ""},         {"projID", ""},       {"prodID", ""},
    {"qntity", "", "N"}, {"TRANOMSCHR", ""},      {"Debit", "", "N"},     {"Credit", "", "N"},  {"Amnt", "", "N"},
    {"vatID", ""},       {"curCode", ""},         {"bankAccNr", ""},      {"InvRef", ""},       {"OrderRef", ""},
    {"ReceivingDocRef", ""}, {"ShipDocRef", ""},  {"custSupID", ""},
}};
constexpr std::size_t kQuantity = 20;

// Values the archive could not take as stored, per kind, with the first few
// places for the report.
struct FitCount {
  std::int64_t count = 0;
  std::vector<std::string> first;
  void Add(std::string place) {
    if (++count <= 3) first.push_back(std::move(place));
  }
};

struct Fits {
  FitCount utf8, numeric, cleaned;
};

// A field the table file cannot hold as stored: the file's separator and
// its quote are not written (AppendField), so the value changes.
bool NeedsCleaning(std::string_view value) { return value.find_first_of(";\"") != std::string_view::npos; }

// A field into the line, each change it undergoes counted at `place`.
void PutField(std::string& line, std::string_view value, Fits& fits, const std::function<std::string()>& place) {
  if (NeedsCleaning(value)) fits.cleaned.Add(place());
  if (AppendField(line, value)) fits.utf8.Add(place());
}

inline constexpr std::string_view kNumberShared =
    "transactienummer staat in het archief ook voor een andere transactie (van een andere administratie, of een "
    "nummer dat zoals geschreven gelijk is): de regels staan onder één nummer";

std::string Place(const char* file, std::int64_t row, const char* column) {
  return std::string(file) + " regel " + std::to_string(row) + " kolom " + column;
}

void Report(const FitCount& fit, const std::string& what) {
  if (fit.count == 0) return;
  std::string places;
  for (const auto& p : fit.first) places += (places.empty() ? "" : "; ") + p;
  ErrorModule::AddERRORrow("GDPdU: " + what + ": " + std::to_string(fit.count) + (fit.count == 1 ? " waarde" : " waarden") +
                           " (eerste: " + places + ")");
  ErrorModule::bIsError.store(true);
}

// A number as the index declares Numeric: digits, an optional minus sign and
// a decimal comma.
bool IsNumericText(std::string_view t) {
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  const auto comma = t.find(',');
  const std::string_view whole = t.substr(0, comma);
  const std::string_view fraction = comma == std::string_view::npos ? std::string_view() : t.substr(comma + 1);
  const auto digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return digits(whole) && (comma == std::string_view::npos || digits(fraction));
}

template <typename Columns>
GDPdUtableSET describe(const char* file, const char* title, const Columns& columns) {
  GDPdUtableSET t{file, title, 2, {}};
  for (const auto& c : columns) t.Columns.push_back({c.name, c.description, c.type});
  return t;
}

template <typename Columns>
std::string headerLine(const Columns& columns) {
  std::string line;
  bool first = true;
  for (const auto& c : columns) {
    if (!first) line += ';';
    AppendField(line, c.name);
    first = false;
  }
  line += "\r\n";
  return line;
}

void writeSimpleTable(db::Connection& conn, const TableDef& def, const fs::path& folder, const fs::path& database,
                      GDPdUreadwrite& package, fs::path& property, flat::ExportPosition& at, Fits& fits) {
  at.statement = def.query;
  auto st = conn.prepare(def.query);
  if (!def.phase.empty()) ADF::sADFstatus = std::string(def.phase);
  ADF::iADFcurrent.store(0);
  StagedFile file(folder / def.file, {database});
  property = file.target();
  package.Tables.push_back(describe(def.file, def.title, def.columns));
  file.Append(headerLine(def.columns));
  const int n = static_cast<int>(def.columns.size());
  std::string line;
  std::int64_t rows = 0;
  while (st.step()) {
    line.clear();
    for (int i = 0; i < n; ++i) {
      if (i) line += ';';
      PutField(line, st.isNull(i) ? std::string_view() : st.getTextView(i), fits,
               [&] { return Place(def.file, rows + 2, def.columns[static_cast<std::size_t>(i)].name); });
    }
    line += "\r\n";
    file.Append(line);
    if (++rows % kPollRows == 0) job::ThrowIfStopped();
  }
  file.Commit();
}

// Columns of flat::kSelection the shared line rules read.
const xafwrite::LineRuleColumns kRules{flat::kSelectionRowid, 22, 23, 6, 15, 0, 4, 9};
constexpr std::size_t kJrnID = 0, kTrnr = 4, kTrDt = 6, kEffDate = 15;
constexpr int kSelCompany = 32, kSelYear = 33;

// The journal lines as every audit-file writer writes them: a line the
// shared rules leave out is left out, the side, amount (in cents) and
// transaction date are theirs; each change is named in `notes`.
void writeLines(db::Connection& conn, const fs::path& folder, const fs::path& database, GDPdUreadwrite& package,
                flat::ExportPosition& at, Fits& fits, xafwrite::FitNotes& notes) {
  ADF::sADFstatus = std::string(job::kPhaseSQL);
  at.statement = flat::kSelectionCount;
  at.lineCount = conn.queryInt(flat::kSelectionCount);
  const xafwrite::LinePlan plan(conn);
  ADF::sADFstatus = std::string(job::kPhaseTRAN);
  ADF::iADFtotal.store(at.lineCount);
  ADF::iADFcurrent.store(0);

  StagedFile file(folder / "transactions.csv", {database});
  package.fTransacties = file.target();
  package.Tables.push_back(describe("transactions.csv", "Buchungstransaktionen", kLineColumns));
  file.Append(headerLine(kLineColumns));

  at.statement = flat::kSelection;
  auto st = conn.prepare(flat::kSelection);
  // No relation or company columns here: empty lookups cost nothing.
  const flat::RelationDirectory noRelations;
  const flat::CompanyNames noNames;
  const flat::CompanyIdentifiers noIdents;
  const flat::RowBuilder builder(noRelations, noNames, noIdents, ',');
  flat::Row row;
  std::string line;
  std::int64_t seen = 0, written = 0;
  xafwrite::LinesWithoutNumber withoutNumber;
  // The table has no column for the administration and cleans its fields:
  // per journal and number as written, the transaction (administration and
  // stored journal and number) first written under it.
  std::unordered_map<std::string, std::string> owners;
  std::string key, owner;
  while (st.step()) {
    ADF::iADFcurrent.store(++seen);
    if (seen % kPollRows == 0) job::ThrowIfStopped();
    const xafwrite::LineDecision d = plan.Decide(st, kRules);
    xafwrite::NoteDecision(notes, d, st, kRules);
    if (!d.written()) continue;
    builder.Build(st, row);
    row[kTrDt].text = IsoDateText(*d.date);
    // The index declares effDate a date: one that cannot be read is left out.
    if (std::string& eff = row[kEffDate].text; !eff.empty()) {
      if (const auto date = ReadStoredDate(eff)) {
        if (StoredTimeDropped(eff)) xafwrite::NoteTimeDropped(notes, xafwrite::linekind::kEffDateTime, eff, st, kRules);
        eff = IsoDateText(*date);
      } else {
        notes.Note("effDate is geen geldige datum (jjjj-mm-dd): leeg geschreven", "regels",
                   xafwrite::LineWhere(st, kRules) + " (" + eff + ")");
        eff.clear();
      }
    }
    if (TrimView(row[kTrnr].text).empty()) {
      withoutNumber.Add(row[kJrnID].text, d.debit ? d.cents : -d.cents);
    } else {
      key = FieldText(row[kJrnID].text) + '\x1f' + FieldText(row[kTrnr].text);
      const auto company = st.isNull(kSelCompany) ? std::string_view() : st.getTextView(kSelCompany);
      const auto year = st.isNull(kSelYear) ? std::string_view() : st.getTextView(kSelYear);
      owner.assign(company).append(1, '\x1f').append(year).append(1, '\x1f').append(row[kJrnID].text);
      owner.append(1, '\x1f').append(row[kTrnr].text);
      const auto [it, first] = owners.try_emplace(key, owner);
      if (!first && it->second != owner)
        notes.Note(kNumberShared, "regels",
                   xafwrite::LineWhere(st, kRules) + " (" + std::string(company) + " " + std::string(year) + ")");
    }
    const std::string amount = xafwrite::CentsText(d.cents, ',');
    const std::string zero = xafwrite::CentsText(0, ',');
    row[flat::kDebet].text = d.debit ? amount : zero;
    row[flat::kCredit].text = d.debit ? zero : amount;
    row[flat::kSaldo].text = d.debit ? amount : xafwrite::CentsText(-d.cents, ',');
    // Quantities carry the decimal comma like the amounts, as the index
    // declares no other decimal symbol.
    std::string& quantity = row[kQuantity].text;
    if (const auto dot = quantity.find('.'); dot != std::string::npos) quantity[dot] = ',';
    line.clear();
    ++written;
    for (std::size_t i = 0; i < kLineColumns.size(); ++i) {
      if (i) line += ';';
      std::string& value = row[i].text;
      // A stored text that is no number is left out of a Numeric column.
      if (kLineColumns[i].type[0] == 'N' && !value.empty() && !IsNumericText(value)) {
        fits.numeric.Add(Place("transactions.csv", written + 1, kLineColumns[i].name) + ": \"" + value + "\"");
        value.clear();
      }
      PutField(line, value, fits, [&] { return Place("transactions.csv", written + 1, kLineColumns[i].name); });
    }
    line += "\r\n";
    file.Append(line);
  }
  file.Commit();
  withoutNumber.Note(notes);
}

// A new folder for the table files, removed with all it holds when the
// export ends, whatever happened.
class ScratchFolder {
 public:
  explicit ScratchFolder(const fs::path& output) : path_(StagingPathFor(output)) {
    RemoveStaleStagingFiles(output);
    std::error_code ec;
    if (!fs::create_directory(path_, ec) || ec)
      throw StagedFileError(ec.value(), "de tijdelijke map kon niet worden aangemaakt: " + path_.string());
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The archive takes every loaded administration; when the main filter
// selects fewer, the run says which ones the archive holds.
void ReportBeyondFilter(db::Connection& conn) {
  const auto all = database::LoadIdentities(conn, "FIN");
  const auto selected = database::SelectedAdministrations(conn);
  if (selected.size() >= all.size()) return;
  ErrorModule::AddBlockHeading("WRITE", ADF::sADFtype.get(), ADF::sADFsoftware.get());
  ErrorModule::AddERRORrow(
      "GDPdU: het archief bevat alle geladen administraties, ook die buiten het hoofdfilter vallen. In het archief:");
  for (const auto& id : all) {
    const bool inFilter = std::find(selected.begin(), selected.end(), id) != selected.end();
    ErrorModule::AddERRORrow("  " + id.companyIdent + (id.companyName.empty() ? "" : " (" + id.companyName + ")") +
                             " boekjaar " + (id.fiscalYear.empty() ? std::string("(geen)") : id.fiscalYear) +
                             (inFilter ? "" : " - buiten het filter"));
  }
  ErrorModule::AddERRORrow("");
  ErrorModule::AddERRORrow(ErrorModule::kDashes);
  ErrorModule::bIsError.store(true);
}

}  // namespace

bool WriteGdpdu(const fs::path& database, const fs::path& output) {
  ADF::sADFstatus = std::string(job::kPhaseHEAD);
  ADF::iADFcurrent.store(0);
  flat::ExportPosition at;
  return flat::RunExportWork(at, [&] {
    if (const std::string problem = OutputTargetProblem(output, {database}); !problem.empty())
      throw archive::Error(0, problem);
    std::error_code ec;
    if (!fs::is_regular_file(database, ec)) throw db::Error(0, "de werkdatabase bestaat niet: " + database.string());
    db::Connection conn(database, db::OpenMode::ReadOnly);
    // The table files live only until the archive holds them, in a folder
    // of their own beside the output: nothing of the data stays outside it.
    const ScratchFolder scratch(output);
    const fs::path& folder = scratch.path();
    GDPdUreadwrite package;
    Fits fits;
    xafwrite::FitNotes notes;
    fs::path* properties[] = {&package.fGrootboek, &package.fRelaties, &package.fPostal, &package.fStreet,
                              &package.fDagboek};
    for (std::size_t i = 0; i < std::size(kTables); ++i)
      writeSimpleTable(conn, kTables[i], folder, database, package, *properties[i], at, fits);
    writeLines(conn, folder, database, package, at, fits, notes);
    package.fDatabase = database;
    package.fGDPDUoutFILE = output;
    // The general details are those of an administration the user chose,
    // never of another company or year loaded beside it.
    if (conn.columnExists("Algemeen", "companyIdent") && conn.columnExists("Algemeen", "fiscalYear"))
      package.generalWhere = database::MainFilterWhere();
    at.statement = "SELECT * FROM Algemeen";
    package.maakGDPU();
    for (std::int64_t i = 0; i < package.convertedGeneralValues; ++i) fits.utf8.Add(std::string(kGeneralInfoName));
    for (std::int64_t i = 0; i < package.cleanedGeneralValues; ++i) fits.cleaned.Add(std::string(kGeneralInfoName));
    for (const auto& [column, value] : package.generalTimesDropped)
      notes.Note(TimeDroppedNote(column), "waarde", column + " (" + value + ")");
    for (const auto& [column, value] : package.generalNoDates)
      notes.Note(column + " is geen geldige datum (jjjj-mm-dd): leeg geschreven", "waarde", column + " (" + value + ")");
    Report(fits.utf8, "tekst die geen geldige UTF-8 was, gelezen als windows-1252");
    Report(fits.numeric, "geen getal in een Numeric-kolom, leeg gelaten");
    Report(fits.cleaned, "tekst met \";\" of aanhalingstekens: \";\" als \",\" geschreven, aanhalingstekens weggelaten");
    // What the shared line rules changed, once the archive is in place.
    notes.Report(ADF::sADFtype.get(), ADF::sADFsoftware.get());
    ReportBeyondFilter(conn);
  });
}

void RegisterGdpduWriter(database::FormatRegistry& registry) {
  registry.SetWriter(database::writecode::kGDPdU, [](RAVavide& engine, std::string_view) {
    return WriteGdpdu(engine.fDatabase, engine.fAuditfileOUT);
  });
}

}  // namespace sorvex::gdpdu
