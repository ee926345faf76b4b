/*
 * Sets up a financial working database for the fraud analysis tests, adds lines, accounts and
 * journals to it, and turns result tables into plain rows for comparison. The Add methods each
 * open their own connection, while Analyse only passes on the file's path. The search terms are
 * kept elsewhere, in the encrypted database that the module state points to.
 */
#include "support/fraud_fixture.h"

#include <stdexcept>

#include "core/module_state.h"
#include "database/table_sets.h"

namespace sorvex::test {

// data_ is built from dir_, so dir_ must stay declared before it in the class.
FraudDb::FraudDb() : data_(dir_ / "data.sqlite") {
  if (database::CreateTableSet(data_, database::TableSetKind::Financial) != database::CreateOutcome::Complete)
    throw std::runtime_error("working database not created");
}

std::int64_t FraudDb::Add(const FraudLine& l) {
  db::Connection c = Open();
  c.execute(
      "INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, trDt, effDate, accID, amnt, amntTp, "
      "amntOriginalSign, Trdesc, desc, docRef, userID, companyIdent, fiscalYear) "
      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      l.trnr, l.jrn, l.period, l.trDt, l.effDate, l.acc, l.amnt, l.tp, l.sign, l.trdesc, l.desc, l.docRef, l.userID,
      l.company, l.year);
  // SQLite keeps the last rowid per connection, so this must ask the same connection that did the
  // insert.
  return c.queryInt("SELECT last_insert_rowid()");
}

void FraudDb::AddAccount(const std::string& acc, const std::string& desc, const std::string& company,
                         const std::string& year) {
  Open().execute("INSERT INTO Grootboek (accID, accDesc, companyIdent, fiscalYear) VALUES (?,?,?,?)", acc, desc,
                 company, year);
}

void FraudDb::AddJournal(const std::string& jrn, const std::string& type, const std::string& company,
                         const std::string& year) {
  Open().execute("INSERT INTO Dagboek (jrnID, jrnTp, companyIdent, fiscalYear) VALUES (?,?,?,?)", jrn, type, company,
                 year);
}

// Sets just the database path; a test fills in whatever else its analysis needs.
ADFanalyse FraudDb::Analyse() const {
  ADFanalyse a;
  a.fDatabase = data_;
  return a;
}

std::vector<std::vector<std::string>> TableRows(const Dataset& d) {
  std::vector<std::vector<std::string>> out;
  // Dataset cells count from 1, the returned vectors from 0: cell (1, 1) becomes out[0][0].
  for (std::int64_t r = 1; r <= d.rowcount; ++r) {
    std::vector<std::string> row;
    for (std::int64_t c = 1; c <= d.colcount; ++c) row.push_back(d.GetCell(r, c));
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<std::vector<std::string>> HeadsAndRows(const Dataset& d) {
  auto out = TableRows(d);
  // With the heads put in front, data row r sits at index r of the result.
  out.insert(out.begin(), d.sHead);
  return out;
}

// Replaces both tables completely, so terms from an earlier call do not linger. DBfolderALG and
// sALGkey must already be set, and the new content stays after the test.
void SetSearchTerms(const std::vector<std::pair<std::string, std::string>>& termsAndGroups,
                    const std::vector<std::pair<std::string, std::string>>& groups) {
  auto c = db::Connection::openEncrypted(DECLenFUNCTIES::DBfolderALG, DECLenFUNCTIES::sALGkey, db::OpenMode::ReadWrite);
  c.exec("DELETE FROM Zoektermen");
  c.exec("DELETE FROM Zoekgroep");
  for (const auto& [t, g] : termsAndGroups) c.execute("INSERT INTO Zoektermen (Zoekterm, Zoekgroep) VALUES (?,?)", t, g);
  // The name column is Zoektgroep in this table but Zoekgroep in Zoektermen.
  for (const auto& [g, on] : groups) c.execute("INSERT INTO Zoekgroep (Zoektgroep, GroepAanUit) VALUES (?,?)", g, on);
}

}  // namespace sorvex::test
