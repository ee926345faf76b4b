/*
 * Lists, renames and deletes journals in the working database on behalf of an editor window. The
 * read paths open the database read-only and turn a failure into empty results. The changing paths
 * first take the data folder lock, then open the database for change, and drop the report cache
 * only once the change is stored. The single-journal calls pass a one-element list to the calls
 * for several journals, so texts and deletion rules live in one place. No state is kept between
 * calls; company and year travel along as arguments.
 */
#include "editors/journal_editor.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "analysis/analysis_runner.h"
#include "core/dataset_cache.h"
#include "core/db.h"
#include "core/text.h"
#include "jobs/data_folder_lock.h"

namespace sorvex::editors {

namespace {

// Placeholders can stand for values but not for a table name, so the name is joined into the SQL
// and must be one of the fixed names used below.
std::int64_t Count(db::Connection& c, std::string_view table, const std::string& jrnID,
                   const std::string& fiscalYear, const std::string& companyIdent) {
  const std::string sql = "SELECT COUNT(*) AS Aantal FROM " + std::string(table) +
                          " WHERE jrnID = ? AND fiscalYear = ? AND companyIdent = ?";
  return c.queryInt(sql, jrnID, fiscalYear, companyIdent);
}

// Deletion follows this order: lines first, then transactions, then the journal row, so details go
// before what they belong to. The names are joined into SQL text and must stay constants.
constexpr std::array<std::string_view, 3> kJournalTables = {"Transactieregels", "Transacties", "Dagboek"};

}  // namespace

JournalChoices LoadJournalChoices(const std::filesystem::path& data) {
  return LoadCompanyYearChoices(data, "Dagboek");
}

// Company comes before year here and in UpdateJournalName, while the count and delete functions
// take year before company. Both are plain strings, so a swapped pair compiles and simply matches
// nothing.
std::vector<JournalRow> LoadJournals(const std::filesystem::path& data, const std::string& companyIdent,
                                     const std::string& fiscalYear) {
  std::vector<JournalRow> out;
  try {
    db::Connection c(data, db::OpenMode::ReadOnly);
    db::Statement st = c.prepare("SELECT jrnID, desc, jrnTp FROM Dagboek WHERE companyIdent = ? AND fiscalYear = ?");
    st.bindAll(companyIdent, fiscalYear);
    while (st.step()) {
      out.push_back({st.getOptText(0).value_or(""), st.getOptText(1).value_or(""), st.getOptText(2).value_or("")});
    }
  } catch (const std::exception&) {
    // A failure halfway drops the rows already read, so a caller never gets part of the list.
    out.clear();
  }
  return out;
}

// The number of changed rows is not looked at: nullopt means the statement ran, not that a journal
// matched.
std::optional<std::string> UpdateJournalName(const std::filesystem::path& data, const std::string& jrnID,
                                             const std::string& companyIdent, const std::string& fiscalYear,
                                             const std::string& desc) {
  // Taken per store, not for the window's life: a read job may run between.
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
  if (!lock.held()) return lock.problem();
  try {
    db::Connection c = analysis::OpenWorkingDatabaseForChange(data);
    c.execute("UPDATE Dagboek SET desc = ? WHERE jrnID = ? AND companyIdent = ? AND fiscalYear = ?", desc, jrnID,
              companyIdent, fiscalYear);
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  // Cached journal reports carry the old name.
  DatasetCACHE::DatasetCacheDelete();
  return std::nullopt;
}

// The whole cell must equal one letter: "m" gives "Memoriaal", "MM" gives empty text. The names
// are literals, so the returned view stays valid after the call.
std::string_view JournalTypeName(std::string_view cell) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"M", "Memoriaal"}, {"P", "Inkoopboek"}, {"B", "Bankboek"},
      {"C", "Kasboek"},   {"S", "Verkoopboek"}, {"Z", "Ongedefineerd"},
  };
  for (const auto& [letter, name] : kNames)
    if (EqualsNoCase(cell, letter)) return name;
  return {};
}

std::string DeleteJournalExplanation(const std::string& jrnID, const std::string& fiscalYear,
                                     const std::string& companyIdent, const JournalRecordCounts& counts) {
  return DeleteJournalsExplanation({jrnID}, fiscalYear, companyIdent, counts);
}

// The number in the question is the size of jrnIDs, so the caller removes duplicates first. Three
// ids give "deze 3 dagboeken" and "jrnID: a, b, c"; one id gives the singular sentence.
std::string DeleteJournalsExplanation(const std::vector<std::string>& jrnIDs, const std::string& fiscalYear,
                                      const std::string& companyIdent, const JournalRecordCounts& counts) {
  const bool several = jrnIDs.size() > 1;
  std::string ids;
  for (const auto& id : jrnIDs) ids += (ids.empty() ? "" : ", ") + id;
  const std::string lines[] = {
      several ? "Weet u zeker dat u deze " + std::to_string(jrnIDs.size()) +
                    " dagboeken en de gerelateerde transacties wilt verwijderen?"
              : std::string("Weet u zeker dat u dit dagboek en de gerelateerde transacties wilt verwijderen?"),
      "",
      "jrnID: " + ids,
      "fiscalYear: " + fiscalYear,
      "companyIdent: " + companyIdent,
      "",
      "Te verwijderen records:",
      "- Dagboek: " + std::to_string(counts.dagboek),
      "- Transacties: " + std::to_string(counts.transacties),
      "- Transactieregels: " + std::to_string(counts.transactieregels),
  };
  std::string out = lines[0];
  // The separator goes before each line after the first, so the text has no line break at its end.
  for (size_t i = 1; i < std::size(lines); ++i) out += "\r\n" + lines[i];
  return out;
}

bool DeleteJournalWithTransactions(const std::filesystem::path& data, const std::string& jrnID,
                                   const std::string& fiscalYear, const std::string& companyIdent,
                                   UserNotifier& user, const ConfirmDeletion& confirm) {
  return DeleteJournalsWithTransactions(data, {jrnID}, fiscalYear, companyIdent, user, confirm);
}

bool DeleteJournalsWithTransactions(const std::filesystem::path& data, std::vector<std::string> jrnIDs,
                                    const std::string& fiscalYear, const std::string& companyIdent,
                                    UserNotifier& user, const ConfirmDeletion& confirm) {
  // A journal selected twice is asked for and counted once.
  std::vector<std::string> unique;
  // Ids are compared exactly and keep the order of selection, which is also their order in the
  // question.
  for (auto& id : jrnIDs)
    if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(std::move(id));
  // An empty selection ends here without a message or a question.
  if (unique.empty()) return false;
  const bool several = unique.size() > 1;
  // Before the question: a job replacing the working database meanwhile
  // would leave the deletion in the old one.
  const jobs::DataFolderLock lock(jobs::DataFolderOf(data));
  if (!lock.held()) {
    user.Message(lock.problem());
    return false;
  }
  // No working database: there is nothing to make a connection on, and an
  // absent one is not created here.
  std::error_code exists_error;
  if (!std::filesystem::is_regular_file(data, exists_error)) {
    user.Message("Database-object kon niet worden aangemaakt.");
    return false;
  }
  db::Connection c;
  try {
    c = analysis::OpenWorkingDatabaseForChange(data);
  } catch (const std::exception& e) {
    user.Message(std::string("Database connectie mislukt: ") + e.what());
    return false;
  }
  try {
    JournalRecordCounts counts;
    for (const auto& jrnID : unique) {
      counts.dagboek += Count(c, "Dagboek", jrnID, fiscalYear, companyIdent);
      counts.transacties += Count(c, "Transacties", jrnID, fiscalYear, companyIdent);
      counts.transactieregels += Count(c, "Transactieregels", jrnID, fiscalYear, companyIdent);
    }
    // One table with rows is enough to go on: counts of 0, 0 and 5 still lead to the question, so
    // lines left without a journal row can be removed too.
    if (counts.dagboek == 0 && counts.transacties == 0 && counts.transactieregels == 0) {
      user.Message(several ? "Er zijn geen records gevonden voor deze dagboeken."
                           : "Er zijn geen records gevonden voor dit dagboek.");
      return false;
    }
    // An empty confirm function counts as a refusal. A refusal returns false without a message, as
    // nothing went wrong.
    if (!confirm || !confirm(DeleteJournalsExplanation(unique, fiscalYear, companyIdent, counts))) return false;

    // Begun only after the answer, so no transaction stays open while the question is on screen.
    // The folder lock, in contrast, is held from before the question until the function returns.
    db::Transaction tx(c);
    for (const auto& jrnID : unique)
      for (auto table : kJournalTables) {
        c.execute("DELETE FROM " + std::string(table) + " WHERE jrnID = ? AND fiscalYear = ? AND companyIdent = ?",
                  jrnID, fiscalYear, companyIdent);
      }
    tx.commit();
  } catch (const db::Error& e) {
    // The transaction's destructor has rolled back whatever was deleted.
    user.Message(std::string("Fout bij verwijderen: ") + e.what());
    return false;
  } catch (const std::exception& e) {
    // Also reached when the confirm callback throws a standard exception.
    user.Message(std::string("Onverwachte fout: ") + e.what());
    return false;
  }
  user.Message(several ? "De dagboeken en de gerelateerde transacties zijn verwijderd."
                       : "Het dagboek en de gerelateerde transacties zijn verwijderd.");
  c.close();
  // Cached reports may still hold the deleted journals. The earlier exits skip this because they
  // deleted nothing.
  DatasetCACHE::DatasetCacheDelete();
  return true;
}

}  // namespace sorvex::editors
