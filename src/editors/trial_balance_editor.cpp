/*
 * Loads and edits the trial balance rows of table Kolommenbalans in the working database, and
 * reads mapping groups and codes from the settings database. A single row is addressed by accID,
 * companyIdent and fiscalYear together. Edits pass through Change, which takes the data-folder
 * lock, and then ChangeLocked, which runs a lambda in a transaction and drops the report cache
 * after the commit; MultiplyTrialBalanceAmounts takes the lock itself and enters at ChangeLocked.
 * A lambda that returns false has told the user why and leaves nothing stored. The load functions
 * take no lock.
 */
#include "editors/trial_balance_editor.h"

#include <cmath>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "analysis/analysis_runner.h"
#include "core/amount_text.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/settings_store.h"
#include "core/text.h"
#include "jobs/data_folder_lock.h"

namespace sorvex::editors {

namespace {

std::string Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// Amounts may be stored as numbers or as text. Text goes through ReadAmount because SQLite's own
// conversion stops at the first character that does not fit and would turn "12,50" into 12. NULL,
// and text for which the reading is empty, count as 0.
double AmountOf(const db::Statement& st, int col) {
  if (st.isNull(col)) return 0;
  if (st.columnType(col) == 3 /* text */) {
    const AmountReading r = ReadAmount(st.getTextView(col));
    return r.text.empty() ? 0 : std::stod(r.text);
  }
  return st.getDouble(col);
}

// Runs one change on the working database while the caller holds the
// data-folder lock; the database's message goes to the user with the prefix,
// and the cache is dropped after success.
template <typename F>
bool ChangeLocked(const std::filesystem::path& data, UserNotifier& user, std::string_view prefix, F&& change) {
  try {
    db::Connection c = analysis::OpenWorkingDatabaseForChange(data);
    db::Transaction tx(c);
    // Returning here destroys the transaction without a commit, so a refused change is not stored;
    // its reason was already told inside the change.
    if (!change(c)) return false;
    tx.commit();
  } catch (const std::exception& e) {
    user.Message(std::string(prefix) + e.what());
    return false;
  }
  DatasetCACHE::DatasetCacheDelete();
  return true;
}

// The same under the data-folder lock, taken per change so a read job can
// still run between two stores of a window that stays open.
template <typename F>
bool Change(const std::filesystem::path& data, UserNotifier& user, std::string_view prefix, F&& change) {
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
  if (!lock.held()) {
    user.Message(lock.problem());
    return false;
  }
  return ChangeLocked(data, user, prefix, std::forward<F>(change));
}

// The same account number may exist for another company or year; only the combination counts as
// taken.
bool AccountExists(db::Connection& c, const std::string& accID, const std::string& company, const std::string& year) {
  return c.queryInt("SELECT COUNT(*) FROM Kolommenbalans WHERE accID = ? AND companyIdent = ? AND fiscalYear = ?",
                    accID, company, year) > 0;
}

constexpr std::string_view kExists = "Nieuwe accID mag nog niet voorkomen!";
constexpr std::string_view kSqlError = "SQL fout: ";

}  // namespace

TrialBalanceView LoadTrialBalance(const std::filesystem::path& data, const std::string& companyIdent,
                                  const std::string& fiscalYear) {
  TrialBalanceView view;
  if (!std::filesystem::exists(data)) return view;
  try {
    db::Connection c(data, db::OpenMode::ReadOnly);
    db::Statement st = c.prepare(
        "SELECT accID, accDesc, CUSTOMmap1, AmtCurrent, AmtPrevious FROM Kolommenbalans "
        "WHERE companyIdent = ? AND fiscalYear = ? ORDER BY accID");
    st.bindAll(companyIdent, fiscalYear);
    while (st.step()) {
      // The row is built before the sums are touched: when reading an amount throws, that row is
      // missing from both the list and the sums, so the two still agree.
      TrialBalanceRow row{st.getOptText(0).value_or(""), st.getOptText(1).value_or(""),
                          st.getOptText(2).value_or(""), AmountOf(st, 3), AmountOf(st, 4)};
      view.sumCurrent += row.current;
      view.sumPrevious += row.previous;
      view.rows.push_back(std::move(row));
    }
  } catch (const std::exception&) {
    // What was read so far stays, with its sums.
  }
  return view;
}

std::string TrialBalanceSum(double amount) {
  // Rounding turns -0.004 into "-0.00"; the sign is dropped so a zero does not look negative.
  std::string s = fmt::format("{:.2f}", amount);
  if (s == "-0.00") s = "0.00";
  return s;
}

std::string TrialBalanceCell(double amount) {
  std::string s = TrialBalanceSum(amount);
  // The two fixed decimals put exactly one point in a finite amount, and there is no grouping:
  // 1234.5 becomes "1234.50" and then "1234,50".
  s[s.find('.')] = ',';
  return s;
}

// Sums of doubles seldom hit zero exactly: 0.1 + 0.2 - 0.3 leaves about 5.6e-17. Both limits
// themselves count as balanced.
bool Balanced(double sum) { return sum >= -0.01 && sum <= 0.01; }

bool UpdateTrialBalanceRow(const std::filesystem::path& data, const std::string& companyIdent,
                           const std::string& fiscalYear, const std::string& accID, TrialBalanceField field,
                           const std::string& value, UserNotifier& user) {
  return Change(data, user, kSqlError, [&](db::Connection& c) {
    switch (field) {
      case TrialBalanceField::AccID:
        // Keeps accID unique within the company and year, since the edits here address a row by
        // it. After a successful change the row answers only to the new number; the caller's old
        // accID no longer finds it.
        if (AccountExists(c, value, companyIdent, fiscalYear)) {
          user.Message(std::string(kExists));
          return false;
        }
        c.execute("UPDATE Kolommenbalans SET accID = ? WHERE accID = ? AND companyIdent = ? AND fiscalYear = ?",
                  value, accID, companyIdent, fiscalYear);
        break;
      case TrialBalanceField::AccDesc:
        c.execute("UPDATE Kolommenbalans SET accDesc = ? WHERE accID = ? AND companyIdent = ? AND fiscalYear = ?",
                  value, accID, companyIdent, fiscalYear);
        break;
      case TrialBalanceField::Mapping:
        c.execute("UPDATE Kolommenbalans SET CUSTOMmap1 = ? WHERE accID = ? AND companyIdent = ? AND fiscalYear = ?",
                  value, accID, companyIdent, fiscalYear);
        break;
    }
    return true;
  });
}

bool DeleteTrialBalanceRow(const std::filesystem::path& data, const std::string& companyIdent,
                           const std::string& fiscalYear, const std::string& accID, UserNotifier& user) {
  return Change(data, user, kSqlError, [&](db::Connection& c) {
    c.execute("DELETE FROM Kolommenbalans WHERE accID = ? AND companyIdent = ? AND fiscalYear = ?", accID,
              companyIdent, fiscalYear);
    return true;
  });
}

bool PadTrialBalanceAccounts(const std::filesystem::path& data, const std::string& companyIdent,
                             const std::string& fiscalYear, std::int64_t length, UserNotifier& user) {
  // Returns without a message. It also keeps a negative length from the cast to size_t below,
  // where it would ask for a huge string.
  if (length <= 0) return false;
  return Change(data, user, kSqlError, [&](db::Connection& c) {
    // Puts as many zeros as the length in front and keeps that many characters from the end: with
    // 6, "4000" becomes "0000004000" and then "004000". The length test in the WHERE is needed
    // because a longer number, "1234567", would otherwise lose its first digit.
    c.execute(
        "UPDATE Kolommenbalans SET accID = substr(? || accID, -?) "
        "WHERE companyIdent = ? AND fiscalYear = ? AND length(accID) < ?",
        std::string(static_cast<size_t>(length), '0'), length, companyIdent, fiscalYear, length);
    return true;
  });
}

bool MultiplyTrialBalanceAmounts(const std::filesystem::path& data, const std::string& companyIdent,
                                 const std::string& fiscalYear, UserNotifier& user) {
  if (!std::filesystem::exists(data)) {
    user.Message("Database connectie mislukt.");
    return false;
  }
  // Before the question, so a yes is never followed by a refusal.
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
  if (!lock.held()) {
    user.Message(lock.problem());
    return false;
  }
  // The lock stays held while the question is open. A no ends without a message.
  if (!user.Confirm("Wilt u de bedragen vermenigvuldigen met 1000?\n"
                    "Dit past AmtCurrent en AmtPrevious aan voor de geselecteerde administratie en boekjaar."))
    return false;
  const bool done = ChangeLocked(data, user, kSqlError, [&](db::Connection& c) {
    c.execute(
        "UPDATE Kolommenbalans SET AmtCurrent = AmtCurrent * 1000, AmtPrevious = AmtPrevious * 1000 "
        "WHERE companyIdent = ? AND fiscalYear = ?",
        companyIdent, fiscalYear);
    return true;
  });
  if (done) user.Message("Bedragen succesvol vermenigvuldigd met 1000.");
  return done;
}

bool AddTrialBalanceRow(const std::filesystem::path& data, const std::string& companyIdent,
                        const std::string& fiscalYear, const std::string& accID, const std::string& accDesc,
                        const std::string& mapping, const std::string& current, const std::string& previous,
                        UserNotifier& user) {
  // Blank amounts count as zero; anything else must read as a number.
  std::optional<double> amounts[2];
  const std::string* texts[2] = {&current, &previous};
  const char* names[2] = {"Saldo huidig jaar", "Saldo vorig jaar"};
  // Both amounts are checked before the lock is taken or the database opened, so a refused text
  // leaves both untouched. The shared index pairs each text with the name used in its message.
  for (int i = 0; i < 2; ++i) {
    const AmountReading r = ReadTypedNumber(*texts[i]);
    // An ambiguous text is also of kind Refused, so it has to be tested first to get its own
    // advice instead of the general message.
    if (r.kind == AmountReading::Kind::Refused && r.reason == kTypedNumberAmbiguous) {
      user.Message(std::string(names[i]) + " \"" + *texts[i] + "\" kan twee dingen betekenen: " +
                   TypedNumberAdvice(*texts[i]) + ". De regel is niet toegevoegd.");
      return false;
    }
    if (r.kind == AmountReading::Kind::Refused) {
      user.Message(std::string(names[i]) + " is geen bedrag: \"" + *texts[i] + "\". De regel is niet toegevoegd.");
      return false;
    }
    amounts[i] = r.text.empty() ? 0.0 : std::stod(r.text);
  }
  // Trimmed once for both the duplicate check and the insert; " 4000" would otherwise slip past an
  // existing "4000".
  const std::string acc = Trim(accID);
  if (!std::filesystem::exists(data)) {
    user.Message("Database connectie mislukt.");
    return false;
  }
  return Change(data, user, "De regel kon niet worden toegevoegd: ", [&](db::Connection& c) {
    if (AccountExists(c, acc, companyIdent, fiscalYear)) {
      user.Message(std::string(kExists));
      return false;
    }
    c.execute(
        "INSERT INTO Kolommenbalans (accID, accDesc, CUSTOMmap1, AmtCurrent, AmtPrevious, companyIdent, fiscalYear) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        acc, Trim(accDesc), Trim(mapping), amounts[0], amounts[1], companyIdent, fiscalYear);
    return true;
  });
}

std::optional<std::string> SetTrialBalanceMapping(const std::filesystem::path& data, const std::string& companyIdent,
                                                  const std::string& fiscalYear, const std::string& accID,
                                                  const std::string& mapping) {
  // Collects what Change and ChangeLocked would tell the user, so that it can be returned instead.
  // The empty prefix leaves the database's message bare, and a lock problem is returned the same
  // way.
  RecordingNotifier quiet;
  if (!std::filesystem::exists(data)) return std::string("Kon geen verbinding maken met de database.");
  const bool stored = Change(data, quiet, "", [&](db::Connection& c) {
    c.execute("UPDATE Kolommenbalans SET CUSTOMmap1 = ? WHERE accID = ? AND companyIdent = ? AND fiscalYear = ?",
              mapping, accID, companyIdent, fiscalYear);
    return true;
  });
  if (stored) return std::nullopt;
  return quiet.messages.empty() ? std::string("onbekende fout") : quiet.messages.front();
}

// Nullopt means the read failed and was reported; an empty vector means there are no groups. A
// failure halfway drops the names already read.
std::optional<std::vector<std::string>> LoadMappingGroups(UserNotifier& user) {
  db::Connection c;
  try {
    c = DECLenFUNCTIES::OpenSettingsDatabase();
  } catch (const std::exception&) {
    user.Message("Kan geen verbinding maken met de database.");
    return std::nullopt;
  }
  std::vector<std::string> out;
  try {
    db::Statement st = c.prepare("SELECT Mappinggroep FROM Mappinggroep ORDER BY Mappinggroep");
    while (st.step()) out.push_back(st.getOptText(0).value_or(""));
  } catch (const std::exception& e) {
    user.Message(std::string("Fout bij ophalen van groepen: ") + e.what());
    return std::nullopt;
  }
  return out;
}

// Tests that code lies one step below parent, given that level is the parent's number of parts
// plus one. Parent "A.1" at level 3 accepts "a.1.3": the prefix "A.1." fits without letter case,
// and two dots make three parts. "A.10.2" fails on the prefix, "A.1.3.2" on its four parts.
bool IsDirectChild(std::string_view parent, std::string_view code, std::int64_t level) {
  if (parent.empty() || code.empty()) return false;
  const std::string prefix = std::string(parent) + ".";
  if (code.size() < prefix.size() || !EqualsNoCase(code.substr(0, prefix.size()), prefix)) return false;
  std::int64_t parts = 1;
  for (char ch : code)
    if (ch == '.') ++parts;
  return parts == level;
}

// Keeps what was read when a later row fails, unlike LoadMappingGroups. An empty result can
// therefore mean no children or a failure; only the message tells them apart.
std::vector<MappingCode> LoadMappingChildren(const std::string& group, const std::string& parent, std::int64_t level,
                                             UserNotifier& user) {
  std::vector<MappingCode> out;
  db::Connection c;
  try {
    c = DECLenFUNCTIES::OpenSettingsDatabase();
  } catch (const std::exception&) {
    user.Message("Kon geen verbinding maken met de database.");
    return out;
  }
  try {
    db::Statement st =
        level == 1 ? c.prepare("SELECT Mappingnr, Omschrijving, Niveau FROM Mappings WHERE Mappinggroep = ? AND "
                               "Niveau = 1 ORDER BY Mappingnr")
                   : c.prepare("SELECT Mappingnr, Omschrijving, Niveau FROM Mappings WHERE Mappinggroep = ? AND "
                               "Niveau = ? AND Mappingnr LIKE ? ORDER BY Mappingnr");
    st.bind(1, group);
    if (level != 1) {
      st.bind(2, level);
      st.bind(3, parent + ".%");
    }
    while (st.step()) {
      MappingCode m{Trim(st.getOptText(0).value_or("")), Trim(st.getOptText(1).value_or("")),
                    st.isNull(2) ? 0 : st.getInt(2)};
      // The pattern's "_" and "%" match more than the parent's own children.
      if (level != 1 && !IsDirectChild(parent, m.code, level)) continue;
      out.push_back(std::move(m));
    }
  } catch (const std::exception& e) {
    user.Message(std::string(level == 1 ? "Fout bij vullen van niveau 1: " : "Fout bij toevoegen van kinderen: ") +
                 e.what());
  }
  return out;
}

}  // namespace sorvex::editors
