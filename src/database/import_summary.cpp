/*
 * Stores facts about an import as rows in the table Generiek and reads them back.
 * WriteImportSummary runs the count query of its kind first, then gathers the rows in memory, then
 * writes them through SetGeneriek, so a failed count leaves the database untouched. The source
 * files and the program version come from global state, which must be filled before the call. The
 * two functions at the end open data.sqlite anew for each call and drop database errors.
 */
#include "database/import_summary.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/db.h"
#include "core/module_state.h"
#include "core/number_text.h"

namespace sorvex::database {

void SetGeneriek(db::Connection& conn, std::string_view key, std::string_view value) {
  // Deleting first covers a key held not at all, once or several times; GetGeneriek would give ""
  // for a key left with two rows.
  conn.execute("DELETE FROM Generiek WHERE veld = ?", key);
  conn.execute("INSERT INTO Generiek (veld, info) VALUES (?, ?)", key, value);
}

std::string GetGeneriek(db::Connection& conn, std::string_view key) {
  try {
    auto st = conn.prepare("SELECT info FROM Generiek WHERE veld = ?");
    st.bind(1, key);
    if (!st.step()) return "";
    std::string value = st.getText(0);
    if (st.step()) return "";  // a key held twice is unreadable
    return value;
  } catch (const db::Error&) {
    return "";
  }
}

bool WriteImportSummary(const std::filesystem::path& file, SummaryKind kind) {
  db::Connection conn;
  try {
    conn = db::Connection(file, db::OpenMode::ReadWrite);
  } catch (const db::Error&) {
    return false;
  }

  std::int64_t lines = 0;
  double debit = 0;
  double credit = 0;
  std::int64_t employees = 0;
  try {
    if (kind == SummaryKind::Financial) {
      // total() gives 0.0 on an empty table where sum() would give NULL, and count(amnt) passes
      // over NULL amounts. Lines of D 100, C 40 and one D without an amount give a count of 2,
      // debit 100 and credit 40.
      auto st = conn.prepare(
          "SELECT count(amnt), total(CASE WHEN amntTp = 'D' THEN amnt ELSE 0 END), "
          "total(CASE WHEN amntTp = 'C' THEN amnt ELSE 0 END) FROM Transactieregels");
      if (st.step()) {
        lines = st.getInt(0);
        debit = st.getDouble(1);
        credit = st.getDouble(2);
      }
    } else if (kind == SummaryKind::Payroll) {
      employees = conn.queryInt("SELECT count(Persnr) FROM werknemer");
    }
  } catch (const db::Error&) {
    return false;
  }

  const auto files = DeclaratiesADF::fADFfile.get();
  std::vector<std::pair<std::string, std::string>> rows;
  rows.emplace_back("filecount", std::to_string(files.size()));
  for (std::size_t i = 0; i < files.size(); ++i) {
    char number[24];
    // Numbers start at 1 and have at least two digits: the first file becomes sourcefile01, the
    // hundredth sourcefile100.
    std::snprintf(number, sizeof number, "%02zu", i + 1);
    rows.emplace_back(std::string("sourcefile") + number, files[i].string());
  }
  // Financial keeps this letter; point of sale and trips change the letter but add no counts of
  // their own.
  const char* letter = "A";
  switch (kind) {
    case SummaryKind::Financial:
      rows.emplace_back("linescount", std::to_string(lines));
      rows.emplace_back("totaldebit", AmountForScreen(debit));
      rows.emplace_back("totalcredit", AmountForScreen(credit));
      break;
    case SummaryKind::Payroll:
      rows.emplace_back("werknemers", std::to_string(employees));
      letter = "S";
      break;
    case SummaryKind::PointOfSale: letter = "P"; break;
    case SummaryKind::Trips: letter = "R"; break;
  }
  if (DeclaratiesADF::iImportFileCount.load() > 0) rows.emplace_back("Multiple", "true");
  rows.emplace_back("Type", letter);
  rows.emplace_back("Progversion", DECLenFUNCTIES::sProgvers);

  // One transaction; a key that cannot be written is skipped, the rest still go in.
  try {
    db::Transaction tx(conn);
    for (const auto& [key, value] : rows) {
      // The inner handler keeps one failed key from ending the loop; a failure to begin or commit
      // reaches the outer one and returns false.
      try {
        SetGeneriek(conn, key, value);
      } catch (const db::Error&) {
      }
    }
    tx.commit();
  } catch (const db::Error&) {
    return false;
  }
  return true;
}

}  // namespace sorvex::database

namespace DeclaratiesADF {

namespace {
std::filesystem::path workingDatabase() { return DECLenFUNCTIES::fappDATA / "data.sqlite"; }
}  // namespace

void SetADFalgemeen(const std::string& key, const std::string& value) {
  try {
    sorvex::db::Connection conn(workingDatabase(), sorvex::db::OpenMode::ReadWrite);
    sorvex::database::SetGeneriek(conn, key, value);
  } catch (const sorvex::db::Error&) {
  }
}

std::string sGetADFalgemeen(const std::string& key) {
  try {
    sorvex::db::Connection conn(workingDatabase(), sorvex::db::OpenMode::ReadOnly);
    return sorvex::database::GetGeneriek(conn, key);
  } catch (const sorvex::db::Error&) {
    return "";
  }
}

}  // namespace DeclaratiesADF
