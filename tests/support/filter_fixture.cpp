/*
 * Builds the working database that filter tests query and reads whole tables back as text. The
 * constructor creates the tables and then fills them, so a test can start querying as soon as the
 * fixture exists.
 */
#include "support/filter_fixture.h"

#include "core/db.h"
#include "database/table_sets.h"

namespace sorvex::test {

FilterFixture::FilterFixture() {
  database::CreateTableSet(data(), database::TableSetKind::Financial);
  // The amounts are all positive and amntTp holds the side: for company A debits are 100 + 250.5 +
  // 7 = 357.5 and credits 40 + 10 = 50, a balance of 307.5. Periods 1, 2, 9 and 10 sort
  // differently as text (1, 10, 2, 9) than as numbers.
  db::Connection c(data());
  // rowid: accID, amnt, amntTp, vatAmnt, vatAmntTp, jrnID, Trnr, periodNumber, custSupID, desc, company
  c.exec(
      "INSERT INTO Transactieregels (accID, amnt, amntTp, vatAmnt, vatAmntTp, jrnID, Trnr, periodNumber, "
      "custSupID, desc, companyIdent, fiscalYear, trDt) VALUES "
      "('1000', 100.0, 'D', 21.0, 'D', '70', '1', '1', 'R1', 'Huur', 'A', '2024', '2024-01-05'),"
      "('1000', 40.0, 'C', NULL, NULL, '70', '1', '2', 'R2', 'Auto''s', 'A', '2024', '2024-02-01'),"
      "('1100', 250.5, 'D', 5.0, 'C', '80', '2', '1', 'R1', '50% korting', 'A', '2024', '2024-01-20'),"
      "('1100', 10.0, 'C', NULL, NULL, '80', '2', '10', NULL, 'huur extra', 'A', '2024', '2024-10-02'),"
      "('9999', 7.0, 'D', NULL, NULL, '80', '3', '9', '', '', 'A', '2024', '2024-09-09'),"
      "('1000', 3.0, 'D', NULL, NULL, '70', '4', NULL, 'R1', 'x', 'B', '2024', '2024-03-03')");
  // Account 9999 and company B get no ledger row, so an inner join on account and company drops
  // their lines.
  c.exec(
      "INSERT INTO Grootboek (accID, accDesc, accTp, leadReference, companyIdent, fiscalYear) VALUES "
      "('1000', 'Kas', 'B', 'BLimKas', 'A', '2024'), ('1100', 'Bank', 'B', 'BLimBan', 'A', '2024')");
}

std::vector<std::vector<std::string>> TableRows(const std::filesystem::path& file, const std::string& table) {
  db::Connection c(file, db::OpenMode::ReadOnly);
  db::Statement st = c.prepare("SELECT * FROM " + db::quoteIdent(table) + " ORDER BY rowid");
  std::vector<std::vector<std::string>> rows;
  while (st.step()) {
    std::vector<std::string> row;
    // The marker keeps NULL apart from an empty text, as with the two kinds of missing custSupID
    // above.
    for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.isNull(i) ? "<null>" : st.getText(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace sorvex::test
