// sorvex-probe: runs one analysis operation on a working database and prints
// its result table as TSV, so that scripts can check results from outside.
//
//   sorvex-probe --db data.sqlite [--settings main.sqlite] [--entity ID]...
//                [--year YEAR]... [--rowtags] <operation> <number|code> [input=value]...
//
// Operations: DSanalyse <number>, DSbasics <list>, DSanalyseMapping <overview>,
// DSanalyseXAS, DSanalyseXAA and DSanalyseXAR <number>, DSxasDetails,
// DSxasInhoudingsplichtige and DSxasPremies (without a subject),
// DSrelationDetails <custSupID>, DSxasWerknemer <Persnr>, DSrgsRATIO, DSbeneishMscore and DSrgsFS
// (these without a subject too; DSrgsFS reads RGS37.sqlite from the
// resources folder). Inputs are the analysis object's properties
// by name (accID=1000, iMappingLevel=2, sZoektermen=huur, ...).
// Fraud indicators: DSbenfordLaw <0|1|list> (1 adds the journal columns;
// list tests the values given as data=VALUE), DSdayoftheweek -, DSfeestdagen -,
// DSrondeBedragen <unit>, DSzoektermenFIN -, DSzoektermdetailsFIN - (the
// terms given as sZoektermen=, else the active terms of the settings
// database), FeestdagenNL <year>.
// filter <table> and pivot <table> run a filter or pivot definition (table as
// the filter dialog names it) with the inputs kind=FIN|SAL|POS|RIT,
// field=NAME (repeatable, filter), where=FIELD|OPERATOR|VALUE (repeatable),
// saldo=1, accdetails=1, row=, col=, value=, op= (pivot).
//
// rapport <PSB|DGB|REL|RGSFS|ZOEKT> runs a cached standard report as its
// menu command does: the stored result while everything it was made from is
// unchanged (then stderr says "uit de cache"), else computed and stored.
//
// lines <file>... [skip=0] reads CSV, XLS and XLSX files as the manual
// import does (no --db needed) and prints its row table; skip=0 keeps the
// first row of the second and later files.
//
// write <TYPE> <output> runs a writer on the working database (--entity and
// --year as the main filter; --entity names a company by the code it carries
// in this database, or by its identifier or name): XAF20, XAF31, XAF32, XAF40, ADF, FEC, CSV, XLSX,
// ODS (the journal lines as a spreadsheet), GDPDU, or DBASE (the database
// copy of "Export database"). Exit status 0 written, 3
// written with warnings (the error report on stderr), 1 failed.
// Like the program's own jobs, the probe holds the database's folder while
// it runs: a window or job that owns the folder makes it stop (status 1).
// A working database of an earlier version is brought up to date first, as
// the window does when it shows it; what could not be told apart per
// administration is named on stderr.
// --save FILE writes an operation's result table to FILE instead of printing
// it: ODS when the name ends in .ods, else XLSX.
//
// Output: one line of heads as name:type, one line per row (with --rowtags
// the row's tag first), and last a line "#extra" TAB the extra-info text.
// Tabs, line breaks and backslashes in texts are written as \t, \n, \r, \\.
// Exit status: 0 a result; 1 no result (the operation failed); 2 bad arguments.
#include <algorithm>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/task_control.h"
#include "analysis/adf_analyse.h"
#include "app/opening_sequence.h"
#include "app/report_cache.h"
#include "app/settings_key.h"
#include "core/dataset.h"
#include "core/error_report.h"
#include "core/file_size_signal.h"
#include "database/administration_identity.h"
#include "database/format_registry.h"
#include "database/administration_identity.h"
#include "database/migration.h"
#include "database/main_filter_selection.h"
#include "database/ravavide.h"
#include "export/dataset_spreadsheet.h"
#include "core/module_state.h"
#include "core/output_target.h"
#include "core/working_db_copy.h"
#include "filters/filter_definition.h"
#include "filters/filter_query.h"
#include "filters/main_filter.h"
#include "jobs/data_folder_lock.h"
#include "core/number_text.h"
#include "core/resources.h"
#include "viewer/column_entries.h"
#include "viewer/country_columns.h"
#include "viewer/ledger_chart.h"
#include "viewer/result_enrichment.h"
#include "viewer/result_reshape.h"
#include "manualimport/line_readers.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "gebruik: sorvex-probe --db data.sqlite [--settings main.sqlite] [--entity ID]... [--year JAAR]... "
    "[--rowtags] [--reshape BEWERKING]... <DSanalyse|DSbasics|DSanalyseMapping|DSanalyseXAS|DSanalyseXAA|"
    "DSanalyseXAR|DSrelationDetails|DSxasWerknemer|DSbenfordLaw|DSdayoftheweek|DSfeestdagen|DSrondeBedragen|DSzoektermenFIN|"
    "DSzoektermdetailsFIN|FeestdagenNL|filter|pivot> <nummer|code|tabel|-> | <DSrgsRATIO|DSbeneishMscore|DSrgsFS|"
    "DSxasDetails|DSxasInhoudingsplichtige|DSxasPremies> [invoer=waarde]...\n"
    "       sorvex-probe --db data.sqlite [--settings main.sqlite] rapport <PSB|DGB|REL|RGSFS|ZOEKT>\n"
    "       sorvex-probe lines <bestand>... [skip=0]\n"
    "       sorvex-probe --db data.sqlite [--entity ID]... [--year JAAR]... write "
    "<XAF20|XAF31|XAF32|XAF40|ADF|FEC|CSV|XLSX|ODS|GDPDU|DBASE> <uitvoerbestand>\n"
    "  --entity: de code van een bedrijf in deze database, of zijn bedrijfsnummer of naam\n"
    "  --save BESTAND (.xlsx of .ods): het resultaat van een bewerking als rekenblad opslaan\n"
    "  --reshape (op het resultaat, in volgorde): draaitabel:KOLOM, top:KOLOM:AANTAL:HOOG(0/1):LAAG(0/1),\n"
    "    bereik:KOLOM:CODE(<,>,t,n):WAARDE1:WAARDE2, strepen:KOLOM, grafiek:DATUMVELD:TEKEN:TREND:CUMULATIEF,\n"
    "    kolomweg:KOLOM, dagboeknaam:KOLOM, grootboeknaam:KOLOM, mapping:KOLOM, veld:KOLOM:VELD,\n"
    "    risico:KOLOM:VELD[:KOP], country:KOLOM, countryname:KOLOM, cpi:KOLOM:JAAR, benford\n"
    "    (KOLOM telt vanaf 0, zoals de aangeklikte kolom van de lijst)\n";

std::string Escaped(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

bool SetInput(ADFanalyse& a, const std::string& name, const std::string& value) {
  const std::map<std::string, std::string ADFanalyse::*> texts = {
      {"accID", &ADFanalyse::accID},           {"Trnr", &ADFanalyse::Trnr},
      {"docRef", &ADFanalyse::docRef},         {"amnt", &ADFanalyse::amnt},
      {"custSupID", &ADFanalyse::custSupID},   {"dayofweek", &ADFanalyse::dayofweek},
      {"period", &ADFanalyse::period},         {"jrnID", &ADFanalyse::jrnID},
      {"FiscalYear", &ADFanalyse::FiscalYear}, {"bankAccNr", &ADFanalyse::bankAccNr},
      {"CompanyIdent", &ADFanalyse::CompanyIdent},
      {"XASlooncomp", &ADFanalyse::XASlooncomp}, {"XASwknrNR", &ADFanalyse::XASwknrNR},
      {"rgsCode", &ADFanalyse::rgsCode},       {"Zoekterm", &ADFanalyse::Zoekterm},
      {"uur", &ADFanalyse::uur},               {"empID", &ADFanalyse::empID},
      {"registerID", &ADFanalyse::registerID}, {"artID", &ADFanalyse::artID},
      {"artGroupID", &ADFanalyse::artGroupID}, {"sMappingnr", &ADFanalyse::sMappingnr},
      {"sFlag", &ADFanalyse::sFlag}};
  const std::map<std::string, std::int64_t ADFanalyse::*> numbers = {
      {"getal", &ADFanalyse::getal}, {"iMappingLevel", &ADFanalyse::iMappingLevel},
      {"iRiskScore", &ADFanalyse::iRiskScore}};
  if (auto t = texts.find(name); t != texts.end()) {
    a.*(t->second) = value;
    return true;
  }
  if (auto n = numbers.find(name); n != numbers.end()) {
    try {
      std::size_t used = 0;
      a.*(n->second) = std::stoll(value, &used);
      return used == value.size();
    } catch (const std::exception&) {
      return false;
    }
  }
  // The keys of the row a drill-down starts from, as the viewer passes them.
  const std::map<std::string, std::optional<std::string> ADFanalyse::*> rowKeys = {
      {"rowLocation", &ADFanalyse::rowLocation}, {"rowTill", &ADFanalyse::rowTill},
      {"rowDay", &ADFanalyse::rowDay},           {"rowCompany", &ADFanalyse::rowCompany},
      {"rowYear", &ADFanalyse::rowYear},         {"rowPeriod", &ADFanalyse::rowPeriod},
      {"rowJournal", &ADFanalyse::rowJournal}};
  if (auto k = rowKeys.find(name); k != rowKeys.end()) {
    a.*(k->second) = value;
    return true;
  }
  if (name == "sZoektermen") {
    a.sZoektermen.push_back(value);
    return true;
  }
  return false;
}

bool SetFilterInput(sorvex::filters::FilterDefinition& d, const std::string& name, const std::string& value) {
  if (name == "kind") {
    d.mainType = value;
  } else if (name == "field") {
    d.fields.push_back(value);
  } else if (name == "where") {
    // The value is everything after the second bar, so it may hold bars itself.
    const auto a = value.find('|');
    const auto b = a == std::string::npos ? a : value.find('|', a + 1);
    if (b == std::string::npos) return false;
    d.conditions.push_back({value.substr(0, a), value.substr(a + 1, b - a - 1), value.substr(b + 1)});
  } else if (name == "saldo") {
    d.amt2saldo = value == "1";
  } else if (name == "accdetails") {
    d.accIDdetails = value == "1";
  } else if (name == "row") {
    d.rowField = value;
  } else if (name == "col") {
    d.colField = value;
  } else if (name == "value") {
    d.valueField = value;
  } else if (name == "op") {
    d.operation = value;
  } else {
    return false;
  }
  return true;
}

void Print(const Dataset& ds, bool rowTags) {
  std::string line;
  for (std::int64_t c = 1; c <= ds.colcount; ++c) {
    if (c > 1) line += '\t';
    line += Escaped(ds.GetHead(c)) + ":" + std::to_string(ds.GetType(c));
  }
  std::cout << line << '\n';
  for (std::int64_t r = 1; r <= ds.rowcount; ++r) {
    line.clear();
    if (rowTags) {
      const auto i = static_cast<std::size_t>(r - 1);
      line += Escaped(ds.bRowtag && i < ds.sRowtag.size() ? ds.sRowtag[i] : std::string_view()) + '\t';
    }
    for (std::int64_t c = 1; c <= ds.colcount; ++c) {
      if (c > 1) line += '\t';
      line += Escaped(ds.Cell(r, c));
    }
    std::cout << line << '\n';
  }
  std::cout << "#extra\t" << Escaped(DeclaratiesADF::sExtraInfo.get()) << '\n';
}

int Usage(const std::string& problem) {
  std::cerr << "sorvex-probe: " << problem << '\n' << kUsage;
  return 2;
}

class StepFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The table a column step gives; a step that gives none has told why.
Dataset Taken(const std::shared_ptr<Dataset>& table, const std::string& step) {
  if (!table) throw StepFailed(step + " gaf geen resultaat");
  return *table;
}
Dataset Taken(std::optional<Dataset> table, const std::string& step) {
  if (!table) throw StepFailed(step + " gaf geen resultaat");
  return std::move(*table);
}

// A command of the result list on the result; false for an unknown one.
// Column steps read the working database; one that cannot be carried out
// throws StepFailed.
bool Reshape(Dataset& table, const std::string& step, const fs::path& database) {
  std::vector<std::string> f;
  for (std::size_t start = 0;;) {
    const std::size_t colon = step.find(':', start);
    f.push_back(step.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  auto at = [&f](std::size_t k) { return k < f.size() ? f[k] : std::string(); };
  const auto column = static_cast<std::int64_t>(sorvex::ReadNumber(at(1)));
  namespace V = sorvex::viewer;
  if (f[0] == "draaitabel") {
    table = V::PivotByColumn(table, column);
  } else if (f[0] == "top") {
    const auto c = V::ParseTopBottomAnswer(at(3) + "|" + at(4) + "|" + at(2));
    table = V::TopBottom(table, column, c->count, c->highest, c->lowest);
  } else if (f[0] == "bereik") {
    const auto c = V::ParseRangeAnswer(at(2) + "|" + at(3) + "|" + at(4));
    if (!c) return false;
    table = V::NumberRange(table, column, *c);
  } else if (f[0] == "strepen") {
    table = V::TickOff(table, column);
  } else if (f[0] == "grafiek") {
    const auto o = V::ParseChartOptions(at(1) + "|" + at(2) + "|" + at(3) + "|" + at(4));
    if (!o) return false;
    table = V::ChartInputFromResult(table, *o);
  } else if (f[0] == "kolomweg") {
    table = Taken(V::RemoveColumn(std::make_shared<Dataset>(table), column + 1, table.bRowtag), step);
  } else if (f[0] == "dagboeknaam" || f[0] == "grootboeknaam" || f[0] == "mapping") {
    const V::LookupColumn kind = f[0] == "dagboeknaam"     ? V::LookupColumn::JournalName
                                 : f[0] == "grootboeknaam" ? V::LookupColumn::AccountName
                                                           : V::LookupColumn::CustomMapping;
    table = Taken(V::AddLookupColumn(std::make_shared<Dataset>(table), kind, column + 1, database), step);
  } else if (f[0] == "veld") {
    table = Taken(V::AddTransactionField(std::make_shared<Dataset>(table), column + 1, at(2), "", database), step);
  } else if (f[0] == "risico") {
    table = Taken(V::AddRiskColumns(std::make_shared<Dataset>(table), column + 1, at(2), at(3), database), step);
  } else if (f[0] == "country") {
    table = Taken(V::CountryColumn(table, column + 1, database), step);
  } else if (f[0] == "countryname") {
    table = Taken(V::CountryNameColumn(table, column + 1, sorvex::ResourceFolder() / "countryiso.db"), step);
  } else if (f[0] == "cpi") {
    const auto year = static_cast<std::int64_t>(sorvex::ReadNumber(at(2)));
    table = Taken(V::CpiIndexColumn(table, year, column + 1, sorvex::ResourceFolder() / "cpiindex.db"), step);
  } else if (f[0] == "benford" && f.size() == 1) {
    DeclaratiesADF::DsInput = std::make_shared<Dataset>(V::BenfordInput(table));
    ADFanalyse a;
    a.fDatabase = database;
    table = a.DSbenfordLaw(false, true);
    if (table.colcount == 0) throw StepFailed(step + " gaf geen resultaat");
  } else {
    return false;
  }
  return true;
}

// Runs the steps in order; the exit status when one cannot be run, else 0.
int ReshapeAll(Dataset& table, const std::vector<std::string>& steps, const fs::path& database) {
  try {
    for (const std::string& r : steps)
      if (!Reshape(table, r, database)) return Usage("onbekende bewerking " + r);
  } catch (const StepFailed& e) {
    std::cerr << "sorvex-probe: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

// The main filter as the window's company and year choice leaves it. A
// company is named by the code it carries in this database (every name
// under it), or by its identifier or name (that company's row only); the
// rows named are ticked as in the window, so what is selected is exactly
// those rows or nothing is chosen.
void SetMainFilter(const fs::path& database, const std::vector<std::string>& entities,
                   const std::vector<std::string>& years) {
  std::vector<std::string> codes = entities;
  try {
    sorvex::db::Connection c(database, sorvex::db::OpenMode::ReadOnly);
    const auto loaded = sorvex::filters::LoadedAdministrationRows(c);
    if (!loaded.empty()) {
      std::vector<std::string> companyEntries, yearEntries;
      std::vector<std::pair<std::string, std::string>> companies;
      std::vector<std::string> allYears;
      for (const auto& row : loaded) {
        if (std::find(companies.begin(), companies.end(), std::pair{row.ident, row.name}) == companies.end())
          companies.emplace_back(row.ident, row.name);
        if (std::find(allYears.begin(), allYears.end(), row.year) == allYears.end()) allYears.push_back(row.year);
      }
      const auto named = [&](const std::string& ident, const std::string& name) {
        for (const auto& v : entities) {
          if (v == ident) return true;
          const bool isCode = std::any_of(companies.begin(), companies.end(), [&](const auto& p) { return p.first == v; });
          if (isCode) continue;
          if (sorvex::database::FoldedName(v) == sorvex::database::FoldedName(name)) return true;
          const bool isName = std::any_of(companies.begin(), companies.end(), [&](const auto& p) {
            return sorvex::database::FoldedName(p.second) == sorvex::database::FoldedName(v);
          });
          if (!isName) {
            const auto found = sorvex::database::CodesOfCompanies(c, {v});
            if (std::find(found.begin(), found.end(), ident) != found.end()) return true;
          }
        }
        return false;
      };
      for (const auto& [ident, name] : companies)
        companyEntries.push_back(std::string(entities.empty() || named(ident, name) ? "1|" : "0|") + ident + "|" + name);
      for (const auto& y : allYears)
        yearEntries.push_back(std::string(years.empty() || std::find(years.begin(), years.end(), y) != years.end() ? "1|" : "0|") + y);
      const auto choice = sorvex::filters::MainFilterConditions(companyEntries, yearEntries, loaded);
      if (!choice.refusal.empty()) {
        // Said, and a filter that selects nothing: no write falls back to
        // everything.
        std::cerr << "sorvex-probe: " << choice.refusal << '\n';
        sorvex::database::ClearMainFilter();
        sorvex::database::SetMainFilterConditions({"<niets geselecteerd>"}, {});
        return;
      }
      sorvex::database::ChooseMainFilter(c, choice.codes, choice.years);
      return;
    }
    if (!entities.empty()) codes = sorvex::database::CodesOfCompanies(c, entities);
    sorvex::database::ChooseMainFilter(c, codes, years);
    return;
  } catch (const sorvex::db::Error&) {
    // Not readable as a database: the writer or analysis says so.
  }
  sorvex::database::ClearMainFilter();
  sorvex::database::SetMainFilterConditions(codes, years);
}

// Ends with the error report on stderr when the write left one.
int WriterStatus(bool written) {
  if (ErrorModule::bIsError.load()) std::cerr << ErrorModule::ReportText();
  if (!written) return 1;
  return ErrorModule::bIsError.load() ? 3 : 0;
}

// The copy of the database that "Export database" makes.
int CopyDatabase(const fs::path& database, const fs::path& output) {
  DECLenFUNCTIES::fappDATA = fs::absolute(database).parent_path();
  const auto copy = sorvex::CopyWorkingDatabase(fs::absolute(database), fs::absolute(output));
  if (copy.outcome == sorvex::DbCopyResult::Outcome::Copied) return 0;
  std::cerr << "sorvex-probe: "
            << (copy.message.empty() ? std::string("de database bestaat niet: ") + database.string() : copy.message)
            << '\n';
  return 1;
}

int RunWriter(const fs::path& database, const std::string& type, const fs::path& output) {
  if (type == "DBASE") return CopyDatabase(database, output);
  namespace wc = sorvex::database::writecode;
  static const std::map<std::string, std::string_view> kCodes{
      {"XAF20", wc::kXAF2}, {"XAF31", wc::kXAF31}, {"XAF32", wc::kXAF32}, {"XAF40", wc::kXAF4},
      {"ADF", wc::kADF},    {"FEC", wc::kFECflat}, {"CSV", wc::kCSV},     {"XLSX", wc::kSpreadsheet},
      {"ODS", wc::kSpreadsheet}, {"GDPDU", wc::kGDPdU}};
  const auto code = kCodes.find(type);
  if (code == kCodes.end()) return Usage("onbekend uitvoertype " + type);
  // The data folder is the database's: its settings and working database are
  // never a target.
  DECLenFUNCTIES::fappDATA = fs::absolute(database).parent_path();
  DeclaratiesADF::fADFdb = fs::absolute(database);
  DeclaratiesADF::bODS.store(type == "ODS");
  DeclaratiesADF::sADFtype = std::string(code->second);
  ErrorModule::ResetERROR();
  // The check of the window's export: never the loaded files or a database.
  if (const std::string problem = sorvex::OutputTargetProblem(fs::absolute(output), {fs::absolute(database)});
      !problem.empty()) {
    std::cerr << "sorvex-probe: " << problem << '\n';
    return 1;
  }
  RAVavide engine;
  engine.fDatabase = fs::absolute(database);
  engine.fAuditfileOUT = fs::absolute(output);
  bool written = false;
  try {
    written = engine.WriteFormat(code->second);
  } catch (const std::bad_alloc&) {
    std::cerr << "sorvex-probe: " << sorvex::database::kOutOfMemoryCause << '\n';
  } catch (const std::exception& e) {
    std::cerr << "sorvex-probe: " << e.what() << '\n';
  }
  return WriterStatus(written);
}

int main(int argc, char** argv) {
  sorvex::IgnoreFileSizeSignal();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args.front() == "--help" || args.front() == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  fs::path database, settings;
  std::vector<std::string> entities, years, reshapes;
  fs::path saveAs;
  bool rowTags = false;
  std::size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    const std::string& option = args[i];
    if (option == "--rowtags") {
      rowTags = true;
      continue;
    }
    if (i + 1 >= args.size()) return Usage(option + " zonder waarde");
    const std::string& value = args[++i];
    if (option == "--db")
      database = value;
    else if (option == "--settings")
      settings = value;
    else if (option == "--entity")
      entities.push_back(value);
    else if (option == "--year")
      years.push_back(value);
    else if (option == "--reshape")
      reshapes.push_back(value);
    else if (option == "--save")
      saveAs = value;
    else
      return Usage("onbekende optie " + option);
  }
  if (i < args.size() && args[i] == "lines") {
    std::vector<fs::path> files;
    bool skip = true;
    for (++i; i < args.size(); ++i) {
      if (args[i] == "skip=0" || args[i] == "skip=1") skip = args[i] == "skip=1";
      else files.push_back(args[i]);
    }
    if (files.empty()) return Usage("geen bestand");
    sorvex::database::TaskControl control;
    const auto read = sorvex::manualimport::ReadLineFiles(files, skip, control);
    if (read.end != sorvex::database::TaskEnd::Completed) {
      std::cerr << "sorvex-probe: " << read.error << '\n';
      return 1;
    }
    Print(read.table, rowTags);
    return std::cout.good() ? 0 : 1;
  }
  if (database.empty()) return Usage("--db ontbreekt");
  if (!fs::is_regular_file(database)) return Usage("werkdatabase niet gevonden: " + database.string());
  if (args.size() - i < 1) return Usage("bewerking ontbreekt");
  const std::string operation = args[i++];
  // Analyses add indexes and sums to the database: never under a window or
  // a job that owns its folder.
  // Held like a window holds it, so that the operation's own steps that
  // take the folder (an enrichment) still run.
  sorvex::jobs::SetDataFolderHolderName("sorvex-probe");
  // The folder of the file really opened: a link to another folder's
  // working database is held in that folder.
  {
    std::error_code ec;
    const fs::path opened = fs::canonical(database, ec);
    if (ec) return Usage("werkdatabase niet gevonden: " + database.string());
    database = opened;
  }
  // A file of several names (a hard link) may be another folder's working
  // database under its other name, held there by a window or a job that
  // cannot be found from this name: never changed from here.
  if (struct stat st {}; ::stat(database.c_str(), &st) == 0 && st.st_nlink > 1) {
    std::cerr << "sorvex-probe: De werkdatabase " << database.string()
              << " heeft nog een andere naam (een harde koppeling) en kan onder die naam in gebruik zijn door een "
                 "ander Sorvex-programma. Deze opdracht zou die database kunnen wijzigen en is niet uitgevoerd; er is "
                 "niets gewijzigd. Werk met een kopie van de database.\n";
    return 1;
  }
  const fs::path folder = sorvex::jobs::DataFolderOf(database);
  const sorvex::jobs::DataFolderHold folderHold(folder);
  // A folder that cannot be written (read-only samples) is read all the
  // same: nothing can change its database. Any other failure refuses.
  if (!folderHold.held() && !folderHold.unwritable()) {
    std::string problem = folderHold.problem();
    if (folderHold.taken()) {
      // Told as a job is told, not as a window.
      const sorvex::jobs::DataFolderLock refusal(folder);
      if (!refusal.held()) problem = refusal.problem();
    }
    std::cerr << "sorvex-probe: " << problem << '\n';
    return 1;
  }
  // A database of the previous version is brought up to date first, as the
  // window does when it shows it.
  if (folderHold.held()) {
    std::string kind;
    try {
      sorvex::db::Connection conn(database, sorvex::db::OpenMode::ReadOnly);
      kind = sorvex::database::KindOfDatabase(conn);
    } catch (const sorvex::db::Error&) {
    }
    if (!kind.empty()) {
      const auto report = sorvex::database::MigrateWorkingDatabase(database, kind);
      if (!report.notice.empty()) std::cerr << "sorvex-probe: " << report.notice << '\n';
    }
  } else {
    // Read where nothing can be written: an earlier layout stays as it is,
    // and its overviews would miss what it lacks.
    try {
      sorvex::db::Connection conn(database, sorvex::db::OpenMode::ReadOnly);
      const std::string kind = sorvex::database::KindOfDatabase(conn);
      if (!kind.empty() && kind != "FIN" && conn.tableExists("Algemeen") &&
          !conn.columnExists("Algemeen", "administratie"))
        std::cerr << "sorvex-probe: De werkdatabase is gemaakt met een eerdere versie van Sorvex en kan in deze map "
                     "niet worden bijgewerkt; de overzichten ervan zijn onvolledig. Werk met een kopie in een map "
                     "waarin geschreven kan worden, of lees de auditfiles opnieuw in.\n";
    } catch (const sorvex::db::Error&) {
    }
  }
  // A result printed or saved, as the operation's window would.
  const auto output = [&](const Dataset& table) {
    if (saveAs.empty()) {
      Print(table, rowTags);
      return std::cout.good() ? 0 : 1;
    }
    ErrorModule::ResetERROR();
    // With the notes the result's window would show above it.
    sorvex::ods::SaveReport report;
    const std::string problem = sorvex::ods::WriteDatasetFile(table, saveAs, saveAs.extension() == ".ods", nullptr,
                                                              DeclaratiesADF::sExtraInfo.get(), &report);
    if (!problem.empty()) std::cerr << "sorvex-probe: " << problem << '\n';
    else if (const std::string said = sorvex::ods::SaveMessage(report, saveAs); !said.empty())
      std::cerr << "sorvex-probe: " << said << '\n';
    return WriterStatus(problem.empty());
  };
  if (operation == "write") {
    if (args.size() - i != 2) return Usage("write verwacht een uitvoertype en een uitvoerbestand");
    if (settings.empty() && fs::is_regular_file(database.parent_path() / "main.sqlite"))
      settings = database.parent_path() / "main.sqlite";
    DECLenFUNCTIES::DBfolderALG = settings;
    DECLenFUNCTIES::sALGkey = sorvex::app::ExistingSettingsKey(settings);
    SetMainFilter(database, entities, years);
    return RunWriter(database, args[i], args[i + 1]);
  }
  const bool withoutSubject = operation == "DSrgsRATIO" || operation == "DSbeneishMscore" || operation == "DSrgsFS" ||
                              operation == "DSxasDetails" || operation == "DSxasInhoudingsplichtige" ||
                              operation == "DSxasPremies";
  if (!withoutSubject && i >= args.size()) return Usage("nummer of code ontbreekt");
  const std::string subject = withoutSubject ? std::string() : args[i++];

  if (operation == "filter" || operation == "pivot") {
    sorvex::filters::FilterDefinition d;
    d.mainType = "FIN";
    d.pivot = operation == "pivot";
    for (; i < args.size(); ++i) {
      const auto eq = args[i].find('=');
      if (eq == std::string::npos || !SetFilterInput(d, args[i].substr(0, eq), args[i].substr(eq + 1)))
        return Usage("onbekende invoer " + args[i]);
    }
    // The table goes through the kind's list, as the filter dialog's choice does.
    d.table = sorvex::filters::FilterTableFor(d.mainType, subject).value_or(subject);
    sorvex::database::TaskControl control;
    const sorvex::filters::FilterQueryOutcome out = sorvex::filters::RunFilterQuery(database, d, control);
    if (!out.ok()) {
      std::cerr << "sorvex-probe: " << (out.error.empty() ? "geen resultaat" : out.error) << '\n';
      return 1;
    }
    Dataset table = *out.table;
    if (const int status = ReshapeAll(table, reshapes, database)) return status;
    return output(table);
  }

  if (operation == "rapport") {
    if (i != args.size()) return Usage("rapport verwacht alleen de naam van het rapport");
    if (settings.empty() && fs::is_regular_file(database.parent_path() / "main.sqlite"))
      settings = database.parent_path() / "main.sqlite";
    DECLenFUNCTIES::DBfolderALG = settings;
    DECLenFUNCTIES::sALGkey = sorvex::app::ExistingSettingsKey(settings);
    SetMainFilter(database, entities, years);
    bool fromCache = false;
    std::optional<Dataset> table;
    try {
      table = sorvex::app::RunCachedReport(database, subject, &fromCache);
    } catch (const std::bad_alloc&) {
      std::cerr << "sorvex-probe: " << sorvex::database::kOutOfMemoryCause << '\n';
      return 1;
    } catch (const std::exception& e) {
      std::cerr << "sorvex-probe: " << e.what() << '\n';
      return 1;
    }
    if (!table) {
      std::cerr << "sorvex-probe: geen resultaat\n";
      return 1;
    }
    if (fromCache) std::cerr << "sorvex-probe: " << subject << " uit de cache\n";
    return output(*table);
  }

  ADFanalyse a;
  a.fDatabase = database;
  auto listInput = std::make_shared<Dataset>();
  listInput->AddHead("Data", kTypeAmount);
  for (; i < args.size(); ++i) {
    const auto eq = args[i].find('=');
    if (eq != std::string::npos && args[i].substr(0, eq) == "data") {
      listInput->AddRow({args[i].substr(eq + 1)});
      continue;
    }
    if (eq == std::string::npos || !SetInput(a, args[i].substr(0, eq), args[i].substr(eq + 1)))
      return Usage("onbekende invoer " + args[i]);
  }

  // The mapping names live in the settings database beside the data.
  if (settings.empty() && fs::is_regular_file(database.parent_path() / "main.sqlite"))
    settings = database.parent_path() / "main.sqlite";
  DECLenFUNCTIES::DBfolderALG = settings;
  DECLenFUNCTIES::sALGkey = sorvex::app::ExistingSettingsKey(settings);
  SetMainFilter(database, entities, years);

  const auto number = [&](std::int64_t& n) {
    try {
      std::size_t used = 0;
      n = std::stoll(subject, &used);
      return used == subject.size();
    } catch (const std::exception&) {
      return false;
    }
  };
  Dataset result;
  try {
    std::int64_t n = 0;
    if (operation == "DSrelationDetails") {
      result = a.DSrelationDetails(subject);
    } else if (operation == "DSxasWerknemer") {
      result = a.DSxasWerknemer(subject);
    } else if (operation == "DSxasDetails") {
      result = a.DSxasDetails();
    } else if (operation == "DSxasInhoudingsplichtige") {
      result = a.DSxasInhoudingsplichtige();
    } else if (operation == "DSxasPremies") {
      result = a.DSxasPremies();
    } else if (operation == "DSrgsRATIO") {
      result = a.DSrgsRATIO();
    } else if (operation == "DSbeneishMscore") {
      result = a.DSbeneishMscore();
    } else if (operation == "DSrgsFS") {
      DeclaratiesADF::sRGSversie = sorvex::app::kRGSVersion;
      result = a.DSrgsFS();
    } else if (operation == "DSbenfordLaw" && subject == "list") {
      DeclaratiesADF::DsInput = listInput;
      result = a.DSbenfordLaw(false, true);
    } else if (operation == "DSdayoftheweek") {
      result = a.DSdayoftheweek();
    } else if (operation == "DSfeestdagen") {
      result = a.DSfeestdagen();
    } else if (operation == "DSzoektermenFIN" || operation == "DSzoektermdetailsFIN") {
      if (a.sZoektermen.empty()) a.LaadZoektermenFraude();
      auto table = operation == "DSzoektermenFIN" ? a.DSzoektermenFIN() : a.DSzoektermdetailsFIN();
      if (table) result = std::move(*table);
    } else if (!number(n)) {
      return Usage("geen nummer: " + subject);
    } else if (operation == "DSbenfordLaw") {
      result = a.DSbenfordLaw(n != 0, false);
    } else if (operation == "DSrondeBedragen") {
      result = a.DSrondeBedragen(n);
    } else if (operation == "FeestdagenNL") {
      result.AddHead("Feestdag", kTypeText);
      result.AddHead("Datum", kTypeText);
      for (const auto& f : a.FeestdagenNL(n)) result.AddRow({f.naam, f.datum});
    } else if (operation == "DSanalyse") {
      result = a.DSanalyse(n);
    } else if (operation == "DSbasics") {
      result = a.DSbasics(n);
    } else if (operation == "DSanalyseMapping") {
      result = a.DSanalyseMapping(n);
    } else if (operation == "DSanalyseXAS") {
      result = a.DSanalyseXAS(n);
    } else if (operation == "DSanalyseXAA") {
      result = a.DSanalyseXAA(n);
    } else if (operation == "DSanalyseXAR") {
      result = a.DSanalyseXAR(n);
    } else {
      return Usage("onbekende bewerking " + operation);
    }
  } catch (const std::bad_alloc&) {
    std::cerr << "sorvex-probe: " << sorvex::database::kOutOfMemoryCause << '\n';
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "sorvex-probe: " << e.what() << '\n';
    return 1;
  }
  if (result.colcount == 0) {
    std::cerr << "sorvex-probe: geen resultaat\n";
    return 1;
  }
  if (const int status = ReshapeAll(result, reshapes, database)) return status;
  return output(result);
}
