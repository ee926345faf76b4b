#include "database/zero_balance.h"

#include "core/db.h"

namespace sorvex::database {

TaskOutcome DeleteZeroBalanceAccounts(const std::filesystem::path& file, bool openingBalanceOnly,
                                      TaskControl& control) {
  return RunOnDatabase(file, control, [&](db::Connection& conn) {
    conn.exec("PRAGMA temp_store = MEMORY");
    db::Transaction tx(conn);
    conn.exec("DROP TABLE IF EXISTS temp.zero_accounts");
    // A plain sum: amounts are stored positive, so only accounts whose lines
    // are all zero qualify; a group of NULL amounts has no sum. Ledger
    // accounts without any line qualify too: they are the accounts "without
    // transactions" the command is named after.
    conn.exec(
        "CREATE TEMP TABLE zero_accounts AS SELECT accID, fiscalYear, companyIdent FROM Transactieregels "
        "GROUP BY fiscalYear, companyIdent, accID HAVING exact_sum(amnt) = 0 "
        "UNION SELECT accID, fiscalYear, companyIdent FROM Grootboek g WHERE NOT EXISTS (SELECT 1 FROM "
        "Transactieregels t WHERE t.accID IS g.accID AND t.fiscalYear IS g.fiscalYear AND "
        "t.companyIdent IS g.companyIdent)");
    auto accounts = conn.queryInt("SELECT count(*) FROM temp.zero_accounts");
    control.iUITVtotaal = accounts;
    const char* inZero = "(accID, fiscalYear, companyIdent) IN (SELECT accID, fiscalYear, companyIdent FROM temp.zero_accounts)";
    if (openingBalanceOnly) {
      conn.exec(std::string("DELETE FROM Transactieregels WHERE jrnID = '*BB*' AND ") + inZero);
      // An account that still has lines keeps its ledger row.
      conn.exec(
          "DELETE FROM temp.zero_accounts WHERE (accID, fiscalYear, companyIdent) IN "
          "(SELECT accID, fiscalYear, companyIdent FROM Transactieregels)");
      // Only the accounts that went are told as removed.
      accounts = conn.queryInt("SELECT count(*) FROM temp.zero_accounts");
    } else {
      conn.exec(std::string("DELETE FROM Transactieregels WHERE ") + inZero);
    }
    conn.exec(std::string("DELETE FROM Grootboek WHERE ") + inZero);
    conn.exec("DROP TABLE temp.zero_accounts");
    ThrowIfCancelled(control);
    tx.commit();
    control.iUITVcount = accounts;
    return TaskOutcome{TaskEnd::Completed, {}, accounts};
  });
}

}  // namespace sorvex::database

namespace DeclaratiesADF {

sorvex::database::TaskOutcome FunctieDELETEaccID(bool bAlleenBeginbalans, sorvex::database::TaskControl& control) {
  return sorvex::database::DeleteZeroBalanceAccounts(sorvex::database::WorkingDatabaseFile(), bAlleenBeginbalans,
                                                     control);
}

}  // namespace DeclaratiesADF
