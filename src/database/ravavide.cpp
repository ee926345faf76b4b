/*
 * Carries out the database, read and write operations of the RAVavide engine. Callers enter by
 * code or main type (ReadFormat, WriteFormat, CreateTableSetFor, AddSummaryFor), which choose a
 * method per format or set; those end in a few shared routines that create tables, store the
 * summary or fetch a reader or writer from the format registry and run it. Results are plain
 * booleans, and the explanation for the user goes to the error report in ErrorModule. The type,
 * main type and software name are shared state in DeclaratiesADF, so they must be set before a
 * step that reads them, such as ReadXAF3bf or Checks.
 */
#include "database/ravavide.h"

#include <system_error>

#include "core/db.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "core/text.h"
#include "core/user_notifier.h"
#include "database/consistency_checks.h"
#include "database/engine_text.h"
#include "database/format_recognition.h"
#include "database/format_registry.h"
#include "database/import_summary.h"
#include "database/main_filter_selection.h"
#include "database/table_sets.h"

using sorvex::EqualsNoCase;
namespace database = sorvex::database;

namespace {

// The heading takes the software name from shared state at the moment of the call; the empty row
// and the dashes close the block, so the next one starts apart.
void reportNotSupported(std::string_view action, std::string_view code, std::string_view what) {
  ErrorModule::bIsError.store(true);
  ErrorModule::AddBlockHeading(action, code, DeclaratiesADF::sADFsoftware.get());
  ErrorModule::AddERRORrow(std::string(what));
  ErrorModule::AddERRORrow("");
  ErrorModule::AddERRORrow(ErrorModule::kDashes);
}

void reportReadNotSupported(std::string_view code) {
  reportNotSupported("READ", code,
                     "Het inlezen van dit bestandsformaat (" + std::string(code) + ") wordt nog niet ondersteund.");
}

void reportWriteNotSupported(std::string_view code) {
  reportNotSupported("WRITE", code,
                     "Het wegschrijven naar dit bestandsformaat (" + std::string(code) +
                         ") wordt nog niet ondersteund.");
}

// Anything but Complete counts as failure, and nothing is reported here: the caller sees only
// false.
bool createSet(const RAVavide::Path& file, database::TableSetKind kind, bool dropRisk) {
  return database::CreateTableSet(file, kind, dropRisk) == database::CreateOutcome::Complete;
}

// The summary goes to the engine's working database; creators that leave
// fDatabase unset mean the one in the data folder.
RAVavide::Path summaryTarget(const RAVavide& engine) {
  // Only the summary has this fallback. Creating, deleting, checking and the filter test before a
  // write use fDatabase as it is, even when it is empty.
  return engine.fDatabase.empty() ? DECLenFUNCTIES::fappDATA / "data.sqlite" : engine.fDatabase;
}

// Storing the summary is the tail of a read, so a failure is reported under READ and raises the
// error flag even though the rows were read.
bool writeSummary(const RAVavide& engine, database::SummaryKind kind) {
  if (database::WriteImportSummary(summaryTarget(engine), kind)) return true;
  ErrorModule::bIsError.store(true);
  ErrorModule::AddBlockHeading("READ", DeclaratiesADF::sADFtype.get(), DeclaratiesADF::sADFsoftware.get());
  ErrorModule::AddERRORrow("De samenvatting van de inlees-actie kon niet in de database worden opgeslagen.");
  ErrorModule::AddERRORrow("");
  ErrorModule::AddERRORrow(ErrorModule::kDashes);
  return false;
}

}  // namespace

bool RAVavide::CreateDatabase(bool dropRisk) {
  return createSet(fDatabase, database::TableSetKind::Financial, dropRisk);
}
bool RAVavide::CreateDatabaseXAS() { return createSet(fDatabase, database::TableSetKind::Payroll, false); }
bool RAVavide::CreateDatabaseXAA() { return createSet(fDatabase, database::TableSetKind::PointOfSale, false); }
bool RAVavide::CreateDatabaseXAR() { return createSet(fDatabase, database::TableSetKind::Trips, false); }

// Only the first input file is examined. Its main type is stored as a side effect, but not when
// recognition gives none: sADFmainType then keeps the value it had.
std::string RAVavide::GetTypeADF() {
  if (fAuditfileIN.empty()) return std::string(database::readcode::kUnknown);
  const auto found = database::RecogniseFile(fAuditfileIN[0]);
  if (!found.mainType.empty()) DeclaratiesADF::sADFmainType.set(found.mainType);
  return found.code;
}

// An unset path is a failure, while a database that does not exist counts as deleted.
bool RAVavide::Deletedatabase() {
  std::error_code ec;
  bool ok = !fDatabase.empty();
  // For an absent file exists() gives false and leaves ec clear, so ok stays true; a path that
  // cannot be queried sets ec and ends in the branch below.
  if (ok && std::filesystem::exists(fDatabase, ec)) ok = std::filesystem::remove(fDatabase, ec) && !ec;
  else if (ec) ok = false;
  if (!ok) {
    sorvex::Notifier().Message(
        "De database kon niet verwijderd worden. Sluit het programma af en probeer opnieuw in te lezen!");
    // Leaves before the side files are touched: the database may still be there, and SQLite may
    // need its journal to recover it.
    return false;
  }
  // A journal left beside a removed database would be played back into the
  // next database created under the same name.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    auto side = fDatabase;
    // += extends the file name itself (data.sqlite becomes data.sqlite-wal), where /= would name a
    // file inside a directory.
    side += suffix;
    // A side file is usually absent, so the outcome does not affect the result.
    std::filesystem::remove(side, ec);
  }
  return true;
}

// False means either that the registry has no reader for the code, which is reported here, or that
// the reader itself returned false.
bool RAVavide::RunReader(std::string_view code, bool addRelationType) {
  auto reader = database::FormatRegistry::Instance().Reader(code);
  if (!reader) {
    reportReadNotSupported(code);
    return false;
  }
  return reader(*this, database::ReadRequest{addRelationType});
}

// The key finds the writer; the code is what the writer receives and what reports name. They
// differ for spreadsheets: WriteODS looks up kODS but passes kSpreadsheet.
bool RAVavide::RunWriter(std::string_view key, std::string_view code) {
  auto writer = database::FormatRegistry::Instance().Writer(key);
  if (!writer) {
    reportWriteNotSupported(code);
    return false;
  }
  // Every writer, whatever started it: a filter that selects nothing writes
  // nothing, rather than every administration unscoped.
  if (database::MainFilterSelectsNothing(fDatabase)) {
    database::ReportFilterSelectsNothing(code);
    return false;
  }
  return writer(*this, code);
}

bool RAVavide::ReadADF(bool addRelationType) { return RunReader(database::readcode::kADF, addRelationType); }

bool RAVavide::ReadXAF3bf() {
  namespace rc = database::readcode;
  // The code comes from shared state instead of a parameter, so sADFtype must hold the format
  // before this call.
  const std::string code = DeclaratiesADF::sADFtype.get();
  for (auto xml : {rc::kXAF2, rc::kXAF3, rc::kXAF4, rc::kSAFT, rc::kFECxml})
    if (EqualsNoCase(code, xml)) return RunReader(code, false);
  reportReadNotSupported(code);
  return false;
}

bool RAVavide::ReadXAS() { return RunReader(database::readcode::kXAS, false); }
bool RAVavide::ReadXAA() { return RunReader(database::readcode::kXAA, false); }
bool RAVavide::ReadXAR() { return RunReader(database::readcode::kXAR, false); }

bool RAVavide::WriteADF() { return RunWriter(database::writecode::kADF, database::writecode::kADF); }
bool RAVavide::WriteXAF2() { return RunWriter(database::writecode::kXAF2, database::writecode::kXAF2); }
bool RAVavide::WriteODS() { return RunWriter(database::writecode::kODS, database::writecode::kSpreadsheet); }
// One method serves both codes, so it checks its argument first: another code is refused even if a
// writer is registered for it.
bool RAVavide::WriteXAF3(const std::string& code) {
  if (!EqualsNoCase(code, database::writecode::kXAF31) && !EqualsNoCase(code, database::writecode::kXAF32)) {
    reportWriteNotSupported(code);
    return false;
  }
  return RunWriter(code, code);
}
bool RAVavide::WriteFECflat() { return RunWriter(database::writecode::kFECflat, database::writecode::kFECflat); }
bool RAVavide::WriteXLSX() { return RunWriter(database::writecode::kXLSX, database::writecode::kSpreadsheet); }
bool RAVavide::WriteCSV() { return RunWriter(database::writecode::kCSV, database::writecode::kCSV); }
bool RAVavide::WriteGDPdU() { return RunWriter(database::writecode::kGDPdU, database::writecode::kGDPdU); }
bool RAVavide::WriteXAF4(const std::string& code) {
  if (!EqualsNoCase(code, database::writecode::kXAF4)) {
    reportWriteNotSupported(code);
    return false;
  }
  return RunWriter(code, code);
}

// The query indexes come with the analyses' indexes, after the data is
// shown; a copy of the working database goes without them.
bool RAVavide::AddGenerikData() { return writeSummary(*this, database::SummaryKind::Financial); }
bool RAVavide::AddGenerikDataXAS() { return writeSummary(*this, database::SummaryKind::Payroll); }
bool RAVavide::AddGenerikDataPOS() { return writeSummary(*this, database::SummaryKind::PointOfSale); }
bool RAVavide::AddGenerikDataRIT() { return writeSummary(*this, database::SummaryKind::Trips); }

// True means that the checks ran, not that they found nothing; the findings go to the report.
bool RAVavide::Checks(const sorvex::database::LineReferences* lines) {
  // Both texts are fetched before the try block because the handlers need them too.
  const std::string adfType = DeclaratiesADF::sADFtype.get();
  const std::string software = DeclaratiesADF::sADFsoftware.get();
  try {
    sorvex::db::Connection conn(fDatabase, sorvex::db::OpenMode::ReadWrite);
    const auto counts = database::RunConsistencyChecks(conn, lines);
    database::ReportConsistencyChecks(counts, adfType, software);
    return true;
  } catch (const sorvex::db::Error& e) {
    // Runs on the job's worker thread: the failure ends up in the report.
    ErrorModule::AddFailureBlock("READ", adfType, software, e.code(), e.what());
    return false;
  } catch (const std::exception& e) {
    // An exception of another kind has no database error code, so 0 is passed.
    ErrorModule::AddFailureBlock("READ", adfType, software, 0, e.what());
    return false;
  }
}

std::string RAVavide::MakeValidUTF8(std::string_view text) { return sorvex::MakeValidUTF8(text); }

// An unknown main type gives false without a report.
bool RAVavide::CreateTableSetFor(std::string_view mainType) {
  const auto kind = database::TableSetForMainType(mainType);
  if (!kind) return false;
  // Through the operation of each set, so an engine that overrides one is used.
  switch (*kind) {
    case database::TableSetKind::Financial:
      return CreateDatabase(false);
    case database::TableSetKind::Payroll:
      return CreateDatabaseXAS();
    case database::TableSetKind::PointOfSale:
      return CreateDatabaseXAA();
    case database::TableSetKind::Trips:
      return CreateDatabaseXAR();
  }
  return false;
}

// addRelationType reaches only the ADF reader. The XML codes go straight to RunReader with the
// code given, so unlike ReadXAF3bf they do not depend on sADFtype.
bool RAVavide::ReadFormat(std::string_view code, bool addRelationType) {
  namespace rc = database::readcode;
  if (EqualsNoCase(code, rc::kADF)) return ReadADF(addRelationType);
  for (auto xml : {rc::kXAF2, rc::kXAF3, rc::kXAF4, rc::kSAFT, rc::kFECxml})
    if (EqualsNoCase(code, xml)) return RunReader(code, false);
  if (EqualsNoCase(code, rc::kXAS)) return ReadXAS();
  if (EqualsNoCase(code, rc::kXAA)) return ReadXAA();
  if (EqualsNoCase(code, rc::kXAR)) return ReadXAR();
  reportReadNotSupported(code);
  return false;
}

bool RAVavide::WriteFormat(std::string_view code) {
  namespace wc = database::writecode;
  const std::string c(code);
  if (EqualsNoCase(c, wc::kADF)) return WriteADF();
  if (EqualsNoCase(c, wc::kXAF2)) return WriteXAF2();
  if (EqualsNoCase(c, wc::kXAF31) || EqualsNoCase(c, wc::kXAF32)) return WriteXAF3(c);
  if (EqualsNoCase(c, wc::kXAF4)) return WriteXAF4(c);
  // One code covers two file types, and bODS decides at the moment of writing. CanWrite makes the
  // same choice and has to stay in step with this line.
  if (EqualsNoCase(c, wc::kSpreadsheet)) return DeclaratiesADF::bODS.load() ? WriteODS() : WriteXLSX();
  if (EqualsNoCase(c, wc::kFECflat)) return WriteFECflat();
  if (EqualsNoCase(c, wc::kCSV)) return WriteCSV();
  if (EqualsNoCase(c, wc::kGDPdU)) return WriteGDPdU();
  reportWriteNotSupported(code);
  return false;
}

// The main types are spelled out here, while CreateTableSetFor uses TableSetForMainType; a new
// main type needs a branch here as well. An unknown one gives false without a report.
bool RAVavide::AddSummaryFor(std::string_view mainType) {
  if (EqualsNoCase(mainType, "FIN")) return AddGenerikData();
  if (EqualsNoCase(mainType, "SAL")) return AddGenerikDataXAS();
  if (EqualsNoCase(mainType, "POS")) return AddGenerikDataPOS();
  if (EqualsNoCase(mainType, "RIT")) return AddGenerikDataRIT();
  return false;
}

// Looks the reader up without running it or reporting anything, so it can be asked beforehand.
bool RAVavide::CanRead(std::string_view code) {
  return !EqualsNoCase(code, database::readcode::kUnknown) &&
         static_cast<bool>(database::FormatRegistry::Instance().Reader(code));
}

// Accepts the codes WriteFormat handles and then asks whether a writer is registered. The main
// filter is not consulted, so RunWriter can still refuse after a true.
bool RAVavide::CanWrite(std::string_view code) {
  namespace wc = database::writecode;
  // The registry key equals the code except for spreadsheets, where it becomes kODS or kXLSX.
  std::string key(code);
  if (EqualsNoCase(code, wc::kSpreadsheet))
    key = DeclaratiesADF::bODS.load() ? wc::kODS : wc::kXLSX;
  else if (!EqualsNoCase(code, wc::kADF) && !EqualsNoCase(code, wc::kXAF2) && !EqualsNoCase(code, wc::kXAF31) &&
           !EqualsNoCase(code, wc::kXAF32) && !EqualsNoCase(code, wc::kXAF4) && !EqualsNoCase(code, wc::kFECflat) &&
           !EqualsNoCase(code, wc::kCSV) && !EqualsNoCase(code, wc::kGDPdU))
    return false;
  return static_cast<bool>(database::FormatRegistry::Instance().Writer(key));
}
