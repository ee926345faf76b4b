#pragma once
// The flat journal-line table: one row per journal line that has a journal
// and a ledger account of its own company and year, joined with that journal,
// that account, the line's current relation (with street and postal address)
// and its company's name, in one fixed column order. The spreadsheet and CSV
// journal exports (and later ones that share the layout) build their rows
// here and only decide how a value is written.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/db.h"

namespace sorvex::flat {

// How a spreadsheet writes the value; a CSV file takes the text alone.
enum class CellKind { Number = 1, Date = 2, Text = 3 };

struct Column {
  std::string_view header;
  CellKind kind;
};

inline constexpr std::size_t kColumnCount = 55;
// The CSV file has all columns but the last ("companyName").
inline constexpr std::size_t kCsvColumnCount = 54;

inline constexpr std::array<Column, kColumnCount> kColumns{{
    {"DagboekID", CellKind::Text},       {"DagboekNM", CellKind::Text},     {"DagboekST", CellKind::Text},
    {"Periode", CellKind::Text},         {"TransNR", CellKind::Text},       {"TransOM", CellKind::Text},
    {"TransDT", CellKind::Date},         {"Source", CellKind::Text},        {"UserID", CellKind::Text},
    {"LijnNR", CellKind::Text},          {"GrootboekNR", CellKind::Text},   {"GrootboekNM", CellKind::Text},
    {"GrootboekST", CellKind::Text},     {"GrootboekCL", CellKind::Text},   {"GrootboekRGS", CellKind::Text},
    {"MutatieDT", CellKind::Date},       {"BoekstNR", CellKind::Text},      {"Kstplts", CellKind::Text},
    {"ProjectCD", CellKind::Text},       {"ProductCD", CellKind::Text},     {"ProductQT", CellKind::Number},
    {"RegelOM", CellKind::Text},         {"Debet", CellKind::Number},       {"Credit", CellKind::Number},
    {"Saldo", CellKind::Number},         {"btwCD", CellKind::Text},         {"Valuta", CellKind::Text},
    {"IBAN", CellKind::Text},            {"InvRef", CellKind::Text},        {"OrderRef", CellKind::Text},
    {"ReceivingDocRef", CellKind::Text}, {"ShipDocRef", CellKind::Text},    {"RelatieNR", CellKind::Text},
    {"RelatieST", CellKind::Text},       {"RelatieNM", CellKind::Text},     {"RelatieVAD", CellKind::Text},
    {"RelatieVPC", CellKind::Text},      {"RelatieVPL", CellKind::Text},    {"RelatieVLD", CellKind::Text},
    {"RelatiePAD", CellKind::Text},      {"RelatiePPC", CellKind::Text},    {"RelatiePPL", CellKind::Text},
    {"RelatiePLD", CellKind::Text},      {"RelTelNR", CellKind::Text},      {"RelFaxNR", CellKind::Text},
    {"RelMail", CellKind::Text},         {"Relwebsite", CellKind::Text},    {"Relcontact", CellKind::Text},
    {"FiscNR", CellKind::Text},          {"KvKNR", CellKind::Text},         {"RelLIMdb", CellKind::Number},
    {"RelLIMcr", CellKind::Number},      {"companyIdent", CellKind::Text},  {"fiscalYear", CellKind::Text},
    {"companyName", CellKind::Text},
}};

// Index of a column in kColumns (and in a Row).
enum Col : std::size_t {
  kDebet = 22,
  kCredit = 23,
  kSaldo = 24,
  kRelatieNR = 32,
  kFirstRelationValue = 33,
  kRelLIMdb = 50,
  kRelLIMcr = 51,
  kCompanyName = 54,
};

// The journal lines in stored order, read once, forward only; every line of
// Transactieregels once, with or without its journal or account row. The
// line's rowid follows the columns the rows are built from.
extern const std::string_view kSelection;
inline constexpr int kSelectionRowid = 34;
// The number of rows kSelection gives (lines with an empty amount included).
extern const std::string_view kSelectionCount;
// The same two, limited to the main company and year filter.
std::string FilteredSelection();
std::string FilteredSelectionCount();
extern const std::string_view kRelationQuery;
extern const std::string_view kCompanyQuery;

inline constexpr std::size_t kRelationValueCount = 19;

struct RelationValues {
  std::array<std::string, kRelationValueCount> text;
};

// Street or postal address text: street name, a blank, number and extension,
// trimmed ("Kerkstraat 12a").
std::string AddressText(std::string_view street, std::string_view number, std::string_view extension);

// The current relations with their current street and postal address, keyed
// by (custSupID, companyIdent, fiscalYear) without regard to letter case; the
// first relation read wins when two keys are equal.
class RelationDirectory {
 public:
  // Reads every current relation; throws db::Error when the tables are not there.
  void Fill(db::Connection& conn);
  // nullptr when the line has no current relation.
  const RelationValues* Lookup(std::string_view custSupID, std::string_view companyIdent,
                               std::string_view fiscalYear) const;
  std::size_t size() const { return entries_.size(); }

 private:
  using Key = std::tuple<std::string, std::string, std::string>;
  std::map<Key, RelationValues, std::less<>> entries_;
};

// The company name of each loaded company and year, the first header row
// winning, without regard to letter case.
class CompanyNames {
 public:
  void Fill(db::Connection& conn);
  void Add(std::string_view companyIdent, std::string_view fiscalYear, std::string_view name);
  std::string_view Lookup(std::string_view companyIdent, std::string_view fiscalYear) const;

 private:
  std::map<std::pair<std::string, std::string>, std::string, std::less<>> names_;
};

// The identifier each loaded company may be written under, by the code and
// year its rows carry: the code itself, unless it is recorded as made up by
// the program; then the file's own identifier where the read gave it
// another code, else "".
class CompanyIdentifiers {
 public:
  void Fill(db::Connection& conn);
  std::string_view Lookup(std::string_view code, std::string_view fiscalYear) const;

 private:
  std::map<std::pair<std::string, std::string>, std::string, std::less<>> own_;
};

// The administrations the table holds (as the main filter selects them)
// that it cannot tell apart: two or more under one written identifier and
// year, and with `nameColumn` one name too. Named once after the export, as
// a warning that changes nothing.
void ReportUnseparatedAdministrations(db::Connection& conn, const CompanyIdentifiers& idents, bool nameColumn);

struct Value {
  std::string text;
  CellKind kind = CellKind::Text;
};
using Row = std::array<Value, kColumnCount>;

// Builds rows from a statement positioned on a row of kSelection. Amounts
// (Debet, Credit, Saldo) get two decimals with `amountPoint` as decimal sign;
// an empty amount stays empty on its own side and in Saldo. Other values are
// the stored texts.
class RowBuilder {
 public:
  RowBuilder(const RelationDirectory& relations, const CompanyNames& companies, const CompanyIdentifiers& idents,
             char amountPoint)
      : relations_(relations), companies_(companies), idents_(idents), point_(amountPoint) {}
  void Build(const db::Statement& st, Row& row) const;

 private:
  const RelationDirectory& relations_;
  const CompanyNames& companies_;
  const CompanyIdentifiers& idents_;
  char point_;
};

// The lines whose amount the table lists with more than two decimals (as
// stored, so that their transaction stays balanced): counted with the first
// few, and named once after the export, as a note that changes nothing.
class MoreDecimalsNote {
 public:
  // `line` counts the written lines from 1.
  void Add(const Row& row, std::int64_t line);
  std::int64_t count() const { return count_; }
  // `shownWithTwo`: the file shows the value with two decimals (a
  // spreadsheet cell), the value itself is whole.
  void Report(bool shownWithTwo) const;

 private:
  std::int64_t count_ = 0;
  std::vector<std::string> first_;
};

// The lines whose stored side (amntTp) the table had to read: one with
// blanks around it is written on its side, one that is no D or C (nor d or
// c) in the credit column. Counted with the first few and named once after
// the export; the run ends with warnings.
class SideNote {
 public:
  // `line` counts the written lines from 1.
  void Add(const db::Statement& st, const Row& row, std::int64_t line);
  void Report() const;

 private:
  struct Kind {
    std::int64_t count = 0;
    std::vector<std::string> first;
  };
  Kind padded_, unknown_;
};

}  // namespace sorvex::flat
