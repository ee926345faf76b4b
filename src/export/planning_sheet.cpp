#include "export/planning_sheet.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "core/db.h"
#include "core/module_state.h"
#include "core/user_notifier.h"
#include "database/administration_identity.h"
#include "database/main_filter_selection.h"
#include "export/xlsx_writer.h"

namespace DECLenFUNCTIES {

namespace {

using sorvex::xlsx::FormatId;
using sorvex::xlsx::Sheet;

struct Formats {
  FormatId plain, label, amount, whole;
};

Formats makeFormats(sorvex::xlsx::Workbook& book) {
  sorvex::xlsx::FormatSpec plain;
  plain.align = sorvex::xlsx::Align::Left;
  auto label = plain;
  label.bold = true;
  auto amount = plain;
  amount.align = sorvex::xlsx::Align::Right;
  amount.builtinNumFormat = 4;  // #,##0.00
  auto whole = plain;
  whole.align = sorvex::xlsx::Align::Right;
  whole.bold = true;
  whole.builtinNumFormat = 1;  // 0
  return {book.addFormat(plain), book.addFormat(label), book.addFormat(amount), book.addFormat(whole)};
}

constexpr std::uint16_t kColE = 4, kColF = 5, kColP = 15, kColQ = 16;

// The balances of the accounts of one kind ("B" or "P") of the company and
// year the sheet is about: debit positive, credit negative; accounts whose
// balance rounds to zero are left out.
constexpr const char* kBalanceSql = R"(
SELECT t.accID, g.accDesc,
       exact_sum(CASE WHEN t.amntTp = 'D' THEN t.amnt ELSE 0 END)
     - exact_sum(CASE WHEN t.amntTp = 'D' THEN 0 ELSE t.amnt END) AS saldo
FROM Transactieregels t
JOIN Grootboek g ON g.accID = t.accID AND g.companyIdent = t.companyIdent AND g.fiscalYear = t.fiscalYear
WHERE g.accTp = ?1 AND t.companyIdent = ?2 AND t.fiscalYear = ?3
GROUP BY t.accID
HAVING ROUND(saldo, 2) <> 0
ORDER BY t.accID)";

// Writes the account rows from `row` on, then the total row; returns the
// row after the total row.
std::uint32_t writePart(sorvex::db::Connection& con, Sheet& sheet, const Formats& fm, std::uint32_t row,
                        const char* kind, const std::string& company, const std::string& year,
                        const char* totalCaption) {
  auto st = con.prepare(kBalanceSql);
  st.bindAll(kind, company, year);
  double sum = 0;
  while (st.step()) {
    const double balance = st.getDouble(2);
    sheet.writeString(row, 0, st.getText(0), fm.plain);
    sheet.writeString(row, 1, st.getText(1), fm.plain);
    sheet.writeNumber(row, kColE, balance, fm.amount);
    sheet.writeNumber(row, kColQ, balance, fm.amount);
    sum += balance;
    ++row;
  }
  sheet.writeString(row, 1, totalCaption, fm.plain);
  sheet.writeNumber(row, kColE, sum, fm.amount);
  for (std::uint16_t c = kColF; c <= kColP; ++c) sheet.writeNumber(row, c, 0, fm.amount);
  sheet.writeNumber(row, kColQ, sum, fm.amount);
  return row + 1;
}

// The fiscal year as the whole number it spells; a text that is no number
// is kept as text rather than lost.
void writeYear(Sheet& sheet, const std::string& year, FormatId f) {
  errno = 0;
  char* end = nullptr;
  const long long y = std::strtoll(year.c_str(), &end, 10);
  if (!year.empty() && end != year.c_str() && errno == 0)
    sheet.writeNumber(3, kColE, static_cast<double>(y), f);
  else
    sheet.writeString(3, kColE, year, f);
}

}  // namespace

std::optional<std::string> WriteVisionPlannerSheet(const std::filesystem::path& workingDb,
                                                   const std::filesystem::path& outFile) {
  const std::string prefix = "Het Visionplanner sjabloon is niet gemaakt: ";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(workingDb, ec))
    return prefix + "er is geen ingelezen auditfile (" + workingDb.string() + " ontbreekt).";
  try {
    sorvex::db::Connection con(workingDb, sorvex::db::OpenMode::ReadOnly);
    // The sheet is about one company and one year: the first loaded that the
    // main filter selects. Lines of other companies or years stay out of its
    // balances.
    const std::string where = sorvex::database::MainFilterWhere();
    auto head = con.prepare("SELECT companyIdent, companyName, fiscalYear FROM Algemeen" + where +
                            " ORDER BY rowid LIMIT 1");
    if (!head.step())
      return prefix + (where.empty() ? std::string("de ingelezen gegevens hebben geen administratie (tabel Algemeen "
                                                   "is leeg).")
                                     : std::string(sorvex::database::kFilterSelectsNothing));
    const std::string company = head.getText(0), name = head.getText(1), year = head.getText(2);
    head = {};

    sorvex::xlsx::Workbook book(outFile);
    const Formats fm = makeFormats(book);
    Sheet& sheet = book.addSheet("Mutaties");
    sheet.showGridlines(true);
    sheet.setColumnWidth(1, 52, 14);

    sheet.writeString(0, 0, "Visionplanner", fm.label);
    sheet.writeString(0, kColE, "Importsheet financiële cijfers", fm.label);
    sheet.writeString(1, 0, "Administratiecode", fm.label);
    // A code the program made up for a company without one is no
    // identifier of the company's own.
    sheet.writeString(1, 1, sorvex::database::OwnCompanyIdent(con, company, year), fm.plain);
    sheet.writeString(1, kColE, "! Let op: creditwaarden moeten negatief ingevuld worden!", fm.label);
    sheet.writeString(2, 0, "Administratie naam", fm.label);
    sheet.writeString(2, 1, name, fm.plain);
    writeYear(sheet, year, fm.whole);
    sheet.writeString(4, 0, "Grootboekrekeningnr", fm.label);
    sheet.writeString(4, 1, "Omschrijving", fm.label);
    sheet.writeString(4, 2, "Kostenplaats", fm.label);
    sheet.writeString(4, 3, "Omschrijving", fm.label);
    sheet.writeString(4, kColE, "Totaal", fm.label);
    for (int m = 1; m <= 12; ++m) sheet.writeNumber(4, static_cast<std::uint16_t>(kColE + m), m, fm.whole);
    sheet.writeString(5, 1, "BALANS", fm.label);

    std::uint32_t row = writePart(con, sheet, fm, 6, "B", company, year, "Balanscontrole");
    ++row;  // one empty row
    sheet.writeString(row++, 1, "WINST & VERLIES", fm.label);
    writePart(con, sheet, fm, row, "P", company, year, "Totaal Winst & Verlies");
    con.close();
    book.save();
  } catch (const sorvex::db::Error& e) {
    return prefix + "Databasefout: " + e.what();
  } catch (const sorvex::xlsx::Error& e) {
    return prefix + e.what();
  }
  return std::nullopt;
}

bool WriteVisionPlanner(const std::filesystem::path& outFile) {
  auto failure = WriteVisionPlannerSheet(fappDATA / "data.sqlite", outFile);
  if (failure) sorvex::Notifier().Message(*failure);
  return !failure;
}

}  // namespace DECLenFUNCTIES
