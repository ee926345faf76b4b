/*
 * Finds a file's company, period and software by matching pairs of parent and child element
 * against a table chosen by the main type. Expat parses the file in blocks: OnStart selects the
 * field, OnText collects its text and OnEnd stores it, all in one Scan. Parsing ends at the first
 * bulk element, once each field of the table is found, at a parse error or at the end of the file.
 * ReadFileIdentity then builds the result from whatever was stored by that time.
 */
#include "formats/xml/file_identity.h"

#include <expat.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/period_date.h"
#include "core/text.h"
#include "database/migration.h"
#include "formats/xml/segment_parse.h"
#include "formats/xml/text_encoding.h"

namespace sorvex::xmlimport {

namespace {

// Unscoped, because the values index the arrays values and found in Scan; kFieldCount sizes them
// and has to stay last.
enum Field : int { Id, Name, Period1, Period2, Period3, Software, Version, kFieldCount };

// An element by its parent's local name and its own.
struct Place {
  const char* parent;
  const char* name;
  Field field;
};

// Financial files of every layout: XAF 2.0 keeps the company in its header,
// XAF 3 and 4 in a company element (4.0 names it by the chamber of commerce
// number), SAF-T in its Header (CompanyID) or Header/Company.
constexpr Place kFinancial[] = {
    {"company", "companyIdent", Id},       {"company", "Commercenr", Id},
    {"header", "companyID", Id},           {"Header", "CompanyID", Id},
    {"Company", "RegistrationNumber", Id},
    {"company", "companyName", Name},      {"header", "companyName", Name},
    {"Company", "Name", Name},             {"header", "fiscalYear", Period1},
    {"Header", "FiscalYear", Period1},     {"SelectionCriteria", "PeriodStartYear", Period1},
    {"header", "softwareDesc", Software},  {"header", "productID", Software},
    {"Header", "SoftwareID", Software},    {"Header", "ProductID", Software},
    {"header", "softwareVersion", Version}, {"header", "productVersion", Version},
    {"Header", "SoftwareVersion", Version}, {"Header", "ProductVersion", Version},
};
constexpr Place kPayroll[] = {
    {"Lnadm", "Lhnr", Id},         {"Inhpl", "Lhnr", Id},          {"Inhpl", "Lbnr", Id},
    {"Lnadm", "Lbnr", Id},         {"Inhpl", "Nm", Name},          {"BrAlg", "Bljr", Period1},
    {"Lnadm", "NmAppl", Software}, {"Lnadm", "VerAppl", Version},  {"Inhpl", "NmAppl", Software},
    {"Inhpl", "VerAppl", Version},
};
constexpr Place kPointOfSale[] = {
    {"company", "companyIdent", Id},      {"company", "companyName", Name},
    {"header", "fiscalYear", Period1},    {"header", "startDate", Period2},
    {"header", "endDate", Period3},       {"header", "softwareDesc", Software},
    {"header", "softwareVersion", Version},
};
constexpr Place kTrips[] = {
    {"employer", "registrationNr", Id},          {"employer", "employerName", Name},
    {"header", "reportingStartDateTime", Period1}, {"header", "reportingEndDateTime", Period2},
};

// Where the bulk of a file starts: the identity stands before it.
constexpr const char* kBulk[] = {"transactions", "GeneralLedgerEntries", "SourceDocuments", "Wrknmr", "trips"};

struct Scan {
  // Borrowed: the unique_ptr in ReadFileIdentity owns the parser. Stop needs it here.
  XML_Parser parser = nullptr;
  const Place* places = nullptr;
  std::size_t placeCount = 0;
  std::vector<std::string> stack;  // local names of the open elements
  std::array<std::string, kFieldCount> values;
  std::array<bool, kFieldCount> found{};
  int wanted = -1;  // the field whose text is being collected
  std::string text;
  bool done = false;
};

std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Goes by the chosen table and not by all of Field, since a table may lack a field: kTrips has no
// place for Software, so four found fields end its scan.
bool AllFound(const Scan& s) {
  for (std::size_t i = 0; i < s.placeCount; ++i)
    if (!s.found[s.places[i].field]) return false;
  return true;
}

// With XML_FALSE the stop is final and XML_Parse returns an error status, which ends the read
// loop. Expat may still make a few callbacks after the stop; the done flag keeps OnStart and OnEnd
// from acting on them.
void Stop(Scan& s) {
  s.done = true;
  XML_StopParser(s.parser, XML_FALSE);
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char**) {
  auto& s = *static_cast<Scan*>(data);
  if (s.done) return;
  const std::string_view local = LocalName(name);
  for (const char* bulk : kBulk)
    if (local == bulk) return Stop(s);
  const std::string_view parent = s.stack.empty() ? std::string_view() : std::string_view(s.stack.back());
  // A child element ends the collecting for its parent, so text is stored for an element without
  // children only.
  s.wanted = -1;
  // Several places may lead to one field, and found is kept by field: the first element in the
  // file that has text wins, whatever the order of the table. Names are compared with case, which
  // keeps header and Header apart.
  for (std::size_t i = 0; i < s.placeCount; ++i) {
    const Place& p = s.places[i];
    if (!s.found[p.field] && parent == p.parent && local == p.name) {
      s.wanted = p.field;
      s.text.clear();
      break;
    }
  }
  // Pushed after the lookup, which needs the parent on top of the stack.
  s.stack.emplace_back(local);
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  auto& s = *static_cast<Scan*>(data);
  if (s.done) return;
  if (s.wanted >= 0) {
    // An empty element (XAF 3.2's optional companyIdent written as <companyIdent/>) names nothing.
    std::string value = Trim(s.text);
    // An empty value leaves found unset, so another place can still fill the field: after an empty
    // companyIdent, Commercenr gives the Id.
    if (!value.empty()) {
      s.values[s.wanted] = RepairUtf8(value);
      s.found[s.wanted] = true;
    }
    s.wanted = -1;
    if (AllFound(s)) return Stop(s);
  }
  if (!s.stack.empty()) s.stack.pop_back();
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
  auto& s = *static_cast<Scan*>(data);
  // The limit is tested before the append, so the text may pass 4096 bytes by one piece; it bounds
  // the memory a huge element can take.
  if (s.wanted >= 0 && s.text.size() < 4096) s.text.append(text, static_cast<std::size_t>(length));
}

struct ParserFree {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

FileIdentity ReadFileIdentity(const std::filesystem::path& file, std::string_view mainType) {
  Scan s;
  if (EqualsNoCase(mainType, "SAL")) {
    s.places = kPayroll;
    s.placeCount = std::size(kPayroll);
  } else if (EqualsNoCase(mainType, "POS")) {
    s.places = kPointOfSale;
    s.placeCount = std::size(kPointOfSale);
  } else if (EqualsNoCase(mainType, "RIT")) {
    s.places = kTrips;
    s.placeCount = std::size(kTrips);
  } else {
    // Any main type not named above, FIN among them, is read with the financial table.
    s.places = kFinancial;
    s.placeCount = std::size(kFinancial);
  }
  FileIdentity out;
  std::unique_ptr<std::FILE, FileClose> in(std::fopen(file.c_str(), "rb"));
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(XML_ParserCreate(nullptr));
  if (!in || !parser) return out;
  s.parser = parser.get();
  XML_SetUserData(s.parser, &s);
  XML_SetElementHandler(s.parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(s.parser, OnText);
  ConfigureAuditParser(s.parser);
  std::vector<char> block(1 << 16);
  while (!s.done) {
    const std::size_t n = std::fread(block.data(), 1, block.size(), in.get());
    const bool last = n < block.size();
    // Also reached after Stop. It leaves the loop and not the function, so the values stored so
    // far are still handed out.
    if (XML_Parse(s.parser, block.data(), static_cast<int>(n), last) == XML_STATUS_ERROR) break;
    if (last) break;
  }
  out.companyId = s.values[Id];
  out.companyName = s.values[Name];
  // Joins the values that are present: a fiscal year 2023 with a start and an end gives "2023 -
  // 2023-01-01 - 2023-12-31".
  for (const Field f : {Period1, Period2, Period3})
    if (!s.values[f].empty()) out.period += (out.period.empty() ? "" : " - ") + s.values[f];
  // Trim removes the joining blank when the name or the version is missing.
  out.software = Trim(s.values[Software] + " " + s.values[Version]);
  // A fiscal year alone gives no days; a start and an end do.
  std::string first, last;
  for (const Field f : {Period1, Period2, Period3}) {
    const std::string day = PeriodDay(s.values[f]);
    if (day.empty()) continue;
    if (first.empty()) first = day;
    last = day;
  }
  // The financial and payroll tables fill Period1 alone, so their days stay empty. If just one of
  // the values gives a day, it is both the first and the last.
  if (!first.empty() && !(s.values[Period2].empty() && s.values[Period3].empty())) {
    out.firstDay = first;
    out.lastDay = last;
  }
  return out;
}

}  // namespace sorvex::xmlimport
