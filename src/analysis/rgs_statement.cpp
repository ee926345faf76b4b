/*
 * Builds a balance and result statement per reference code by matching the summed account balances
 * of the working database against a code list in a second SQLite file. The version and both files
 * are checked first; then the list is attached read-only, the balances go into a temporary table,
 * and one query matches the two and feeds the rows. That query needs both the attachment and the
 * temporary table, so they must exist before it is prepared. Notes for the viewer are gathered
 * afterwards in shared state, and failures are reported through the notifier.
 */
#include <set>
#include <algorithm>
#include <string>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_indexes.h"
#include "analysis/administration_currencies.h"
#include "analysis/analysis_runner.h"
#include "analysis/numbered_analyses.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/resources.h"
#include "core/text.h"
#include "core/user_notifier.h"

using namespace sorvex;
using namespace sorvex::analysis;

namespace {

// A reference code r is a prefix of the text x, letter case counting.
std::string PrefixOf(const std::string& r, const std::string& x) {
  // Both arguments are pasted in as SQL expressions, so pass column names, not values. With r =
  // 'AB' and x = 'ABC' the first two characters are compared and match; a NULL on either side
  // matches nothing. Unlike LIKE, no character in a code acts as a wildcard.
  return "substr(" + x + ", 1, length(" + r + ")) = " + r;
}

// The file URI of a path for a read-only attachment; characters that a URI
// gives a meaning of their own are escaped.
std::string ReadOnlyUri(const std::filesystem::path& file) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file:";
  // The unsigned type keeps bytes above 127 positive, which the range test and the table index
  // below rely on.
  for (unsigned char ch : file.string()) {
    // Works byte by byte: a space (0x20) becomes %20, and a multi-byte character becomes several
    // escapes. Slashes pass through, so the folders stay readable as a path.
    if (ch == '%' || ch == '?' || ch == '#' || ch < 0x21 || ch >= 0x7f) {
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  // With mode=ro SQLite refuses writes and does not create the file when it is absent.
  return out + "?mode=ro";
}

// Sorts each balance by how deep its code matches: group 1 finds a level 3 code, group 2 only a
// level 2 code, group 3 neither. If level 3 codes ABC and ABCD both begin ABCDE, the longer ABCD
// gets rn = 1 and is the one kept. Within groups 1 and 2 the row order of the code list decides
// the order of the statement.
std::string StatementSql() {
  const std::string t3 = "t.leadReference";
  return "WITH rgs2 AS (SELECT rowid AS ROWIDRGS, Referentiecode, \"Omschrijving(verkort)\" AS Oms2, \"D/C\" AS DC "
         "FROM rgsdb.RGScodes WHERE Nivo = 2), "
         "rgs3 AS (SELECT Referentiecode, \"Omschrijving(verkort)\" AS Oms3 FROM rgsdb.RGScodes WHERE Nivo = 3), "
         "best_rgs3 AS (SELECT t.leadReference, r3.Referentiecode AS MatchRGS3Code, r3.Oms3 AS Niveau3Omschrijving, "
         "ROW_NUMBER() OVER (PARTITION BY t.leadReference ORDER BY length(r3.Referentiecode) DESC, "
         "r3.Referentiecode) AS rn FROM tmp_accsaldo t INNER JOIN rgs3 r3 ON " +
         PrefixOf("r3.Referentiecode", t3) +
         "), "
         "mapped_best AS (SELECT 1 AS sortGroup, r2.ROWIDRGS, r2.DC, b.leadReference AS Niveau3Code, "
         "r2.Oms2 AS Niveau2Omschrijving, b.Niveau3Omschrijving, t.saldo AS Saldo FROM best_rgs3 b "
         "INNER JOIN tmp_accsaldo t ON t.leadReference = b.leadReference INNER JOIN rgs2 r2 ON " +
         PrefixOf("r2.Referentiecode", "b.MatchRGS3Code") +
         " WHERE b.rn = 1), "
         "unmapped_under_rgs2 AS (SELECT 2 AS sortGroup, r2.ROWIDRGS, r2.DC, t.leadReference AS Niveau3Code, "
         "r2.Oms2 AS Niveau2Omschrijving, '[Ongemapt binnen RGS versie ' || ?1 || ']' AS Niveau3Omschrijving, "
         "t.saldo AS Saldo FROM tmp_accsaldo t INNER JOIN rgs2 r2 ON " +
         PrefixOf("r2.Referentiecode", t3) + " WHERE NOT EXISTS (SELECT 1 FROM rgs3 r3 WHERE " +
         PrefixOf("r3.Referentiecode", t3) +
         ")), "
         "unmapped_total AS (SELECT 3 AS sortGroup, 999999 AS ROWIDRGS, 'D' AS DC, CASE WHEN t.leadReference IS "
         "NULL OR t.leadReference = '' THEN '[Leeg]' ELSE t.leadReference END AS Niveau3Code, "
         "'[Niet gekoppeld aan RGS]' AS Niveau2Omschrijving, '[Geen match in RGS versie ' || ?1 || ']' AS "
         "Niveau3Omschrijving, t.saldo AS Saldo FROM tmp_accsaldo t WHERE t.leadReference IS NULL OR NOT EXISTS "
         "(SELECT 1 FROM rgs2 r2 WHERE " +
         PrefixOf("r2.Referentiecode", t3) +
         ")) "
         "SELECT sortGroup, ROWIDRGS, DC, Niveau3Code, Niveau2Omschrijving, Niveau3Omschrijving, Saldo FROM ("
         "SELECT * FROM mapped_best UNION ALL SELECT * FROM unmapped_under_rgs2 UNION ALL SELECT * FROM "
         "unmapped_total) ORDER BY sortGroup, ROWIDRGS, Niveau3Code, Saldo";
}

// Reads the query's columns by position from 0 and writes cells from 1, so the SELECT list, these
// numbers and the heads in DSrgsFS must change together. A saldo of 100 on a B code with side D
// fills columns 5, 7 and 11 and leaves 6, 8, 9 and 10 at 0.0. The side comes from the code list,
// not from the sign of the amount.
void AddStatementRow(Dataset& ds, std::int64_t row, db::Statement& st) {
  const std::string code = st.getText(3);
  // Every side that is not D after trimming and upper-casing, an empty one too, is treated as
  // credit.
  const std::string side = ToUpperUtf8(Trim(st.getText(2)));
  // Everything that does not start with B goes to the result columns, including the '[Leeg]' label
  // of accounts without a code.
  const bool balance = !code.empty() && (code[0] == 'B' || code[0] == 'b');
  const std::string amount = AmountForXml(st.getDouble(6));
  const bool debit = side == "D";
  const std::string zero = "0.0";
  ds.AddCell(code, row, 1);
  ds.AddCell(st.getText(4), row, 2);
  ds.AddCell(st.getText(5), row, 3);
  ds.AddCell(balance ? "B" : "P", row, 4);
  ds.AddCell(balance && debit ? amount : zero, row, 5);
  ds.AddCell(balance && !debit ? amount : zero, row, 6);
  ds.AddCell(balance ? amount : zero, row, 7);
  ds.AddCell(!balance && debit ? amount : zero, row, 8);
  ds.AddCell(!balance && !debit ? amount : zero, row, 9);
  ds.AddCell(!balance ? amount : zero, row, 10);
  ds.AddCell(amount, row, 11);
}

}  // namespace

Dataset ADFanalyse::DSrgsFS() {
  Dataset ds;
  // The heads come before the checks, so each early return still gives a table with its columns
  // but no rows.
  for (const auto& [head, type] :
       {std::pair{"RGScode", 4}, {"Hoofdpost", 1}, {"Subpost", 1}, {"accTp", 4}, {"BalansDT", 2}, {"BalansCR", 2},
        {"BalansTOT", 2}, {"ResultaatDT", 2}, {"ResultaatCR", 2}, {"ResultaatTOT", 2}, {"Totaalsaldo", 2}})
    ds.AddHead(head, type);

  const std::string version = DeclaratiesADF::sRGSversie;
  const std::string referenceName = "RGS" + version + ".sqlite";
  // The version names a file: only digits may reach the path.
  const bool versionOk =
      !version.empty() && std::all_of(version.begin(), version.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  const std::filesystem::path reference = ResourceFolder() / referenceName;
  // With an error code passed in, a failing file check counts as not found instead of throwing.
  std::error_code ec;
  if (fDatabase.empty() || !std::filesystem::is_regular_file(fDatabase, ec)) {
    Notifier().Message("Hoofddatabase niet gevonden.");
    return ds;
  }
  if (!versionOk || !std::filesystem::is_regular_file(reference, ec)) {
    Notifier().Message("RGS database niet gevonden: " + referenceName);
    return ds;
  }
  db::Connection c;
  try {
    c = OpenWorkingDatabase(fDatabase);
  } catch (const db::Error& e) {
    Notifier().Message(std::string("Fout bij openen hoofd-database: ") + e.what());
    return ds;
  }
  try {
    // SQLite opens a file lazily, so a real query is needed to find out that it is not a database;
    // doing this apart gives the failure its own message.
    db::Connection probe(reference, db::OpenMode::ReadOnly);
    probe.queryInt("SELECT COUNT(*) FROM sqlite_master");
  } catch (const db::Error& e) {
    Notifier().Message(std::string("Fout bij openen RGS-database: ") + e.what());
    return ds;
  }

  // Each statement has its own try: a failed drop must not keep the detach from running, and
  // detaching fails when the error came before the attach.
  const auto cleanUp = [&c]() {
    for (const char* sql : {"DROP TABLE IF EXISTS temp.tmp_accsaldo", "DETACH DATABASE rgsdb"}) {
      try {
        c.exec(sql);
      } catch (const db::Error&) {
      }
    }
  };
  try {
    // Has to precede the temporary table, since changing this setting deletes the temporary tables
    // that exist.
    c.exec("PRAGMA temp_store = MEMORY");
    c.execute("ATTACH DATABASE ? AS rgsdb", ReadOnlyUri(reference));
    // Summed per account first, from the stored sums when they are current.
    const StoredLineSums stored(EnsureAnalysisIndexes(c));
    c.exec("DROP TABLE IF EXISTS temp.tmp_accsaldo");
    // One balance per code before any prefix matching; codes that balance
    // within half a cent are left out.
    c.exec("CREATE TEMP TABLE tmp_accsaldo AS SELECT gb.leadReference AS leadReference, exact_sum(tr.s) AS saldo FROM " +
           LineSums(MainFilter("Transactieregels", FilterForm::Where)) + " tr INNER JOIN Grootboek gb ON " +
           SameAdministration("tr", "gb", "accID", "accID") +
           " GROUP BY gb.leadReference HAVING ABS(exact_sum(tr.s)) > 0.005");
    // Serves the join on equal leadReference; the prefix comparisons cannot use it.
    c.exec("CREATE INDEX IF NOT EXISTS temp.idx_tmp_accsaldo_leadReference ON tmp_accsaldo(leadReference)");
    {
      // The block ends the statement before the detach below, which SQLite refuses while a
      // statement still uses the attached database.
      db::Statement st = c.prepare(StatementSql());
      st.bind(1, version);
      std::int64_t row = 0;
      while (st.step()) AddStatementRow(ds, ++row, st);
    }
    // This assignment replaces the text, while addNote appends to it, so it must come before the
    // notes.
    if (!bRGScompleetCHECK()) DeclaratiesADF::sExtraInfo = kMissingRgsWarning;
    // A code's balance adds the accounts of every administration the filter
    // keeps: said so, and never a sum of two currencies.
    const std::vector<CoveredAdministration> covered = AdministrationsUnderFilter(c);
    const auto addNote = [](const std::string& note) {
      const std::string before = DeclaratiesADF::sExtraInfo.get();
      DeclaratiesADF::sExtraInfo = before + (before.empty() ? "" : "\n") + note;
    };
    if (covered.size() > 1) addNote(kRgsOverAdministrationsNote);
    if (const auto currencies = CurrenciesOf(covered); currencies.size() > 1) {
      // The currencies are known for the selection as a whole, not per code, so every code is
      // handed over as mixed.
      std::set<std::string> every;
      for (std::int64_t r = 1; r <= ds.rowcount; ++r) every.insert(std::string(ds.Cell(r, 1)));
      ds = WithoutMixedAmounts(ds, every);
      addNote("Let op: de gekozen administraties boeken in verschillende valuta (" + CurrencyList(currencies) +
              "); de saldi per RGS-code zouden die optellen en zijn leeg gelaten. Kies met het filter administraties "
              "in één valuta.");
    }
    c.exec("DROP TABLE IF EXISTS temp.tmp_accsaldo");
    c.exec("DETACH DATABASE rgsdb");
    c.close();
  } catch (const db::Error& e) {
    // Undoes the attachment and the temporary table whichever step failed; rows added before the
    // error stay in ds.
    cleanUp();
    Notifier().Message(std::string("Databasefout: ") + e.what());
  }
  return ds;
}
