// The fraud search terms of the switched-on groups, their counts in the
// descriptions of the lines, and the matching lines themselves.
#include "analysis/adf_analyse.h"
#include "analysis/analysis_runner.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/settings_store.h"
#include "core/user_notifier.h"
#include "database/task_control.h"

using namespace sorvex::analysis;
namespace db = sorvex::db;
namespace ADF = DeclaratiesADF;

namespace sorvex::analysis {

// An empty list is a valid result, meaning no active terms. Only nullopt means failure, and
// failure then holds the text for the user.
std::optional<std::vector<std::string>> ReadActiveSearchTerms(std::string& failure) {
  db::Connection c;
  try {
    // Opening has its own try block so that a missing connection and a failing query give
    // different messages.
    c = DECLenFUNCTIES::OpenSettingsDatabase();
  } catch (const db::Error&) {
    failure = "Kan geen verbinding maken met de database.";
    return std::nullopt;
  }
  std::vector<std::string> terms;
  try {
    // A term that belongs to several groups comes back once, and one switched-on group is enough
    // to include it. Without DISTINCT it would be counted and listed twice.
    db::Statement st = c.prepare(
        "SELECT DISTINCT Zoekterm FROM Zoektermen WHERE Zoekgroep IN (SELECT Zoektgroep FROM Zoekgroep WHERE "
        "GroepAanUit = 'aan') ORDER BY Zoekterm");
    while (st.step()) terms.push_back(st.getText(0));
  } catch (const db::Error& e) {
    failure = std::string("Fout bij ophalen van zoektermen: ") + e.what();
    return std::nullopt;
  }
  return terms;
}

}  // namespace sorvex::analysis

void ADFanalyse::LaadZoektermenFraude() {
  // Emptied first, so a failed load never leaves an earlier list behind.
  sZoektermen.clear();
  std::string failure;
  if (auto terms = ReadActiveSearchTerms(failure))
    sZoektermen = std::move(*terms);
  else
    sorvex::Notifier().Message(failure);
}

namespace {

// An empty result means the user has already been told, so the callers return without a message of
// their own.
std::optional<db::Connection> OpenOrTell(const std::filesystem::path& file) {
  try {
    return OpenWorkingDatabase(file);
  } catch (const db::Error& e) {
    sorvex::Notifier().Message(std::string("Verbinding met database mislukt: ") + e.what());
    return std::nullopt;
  }
}

// Without a control there is nothing to cancel and the call does nothing; the queries can thus
// also run outside a task.
void Poll(const sorvex::database::TaskControl* control) {
  if (control) sorvex::database::ThrowIfCancelled(*control);
}

}  // namespace

std::optional<Dataset> ADFanalyse::DSzoektermenFIN(const sorvex::database::TaskControl* control) {
  Dataset ds;
  ds.AddHead("Zoekterm", kTypeText);
  ds.AddHead("CountInTrdesc", kTypeWhole);
  ds.AddHead("CountInDesc", kTypeWhole);
  ADF::iADFcurrent = 0;
  ADF::iADFtotal = static_cast<std::int64_t>(sZoektermen.size());
  std::optional<db::Connection> c = OpenOrTell(fDatabase);
  if (!c) return std::nullopt;
  // Declared after the connection it refers to, so that it is destroyed before that connection
  // closes.
  std::optional<sorvex::database::CancelScope> scope;
  if (control) scope.emplace(*c, *control);
  // Each term scans every line: a pattern that starts with a wildcard has
  // no index to use. Both columns are counted in the one pass.
  db::Statement st = c->prepare(
      "SELECT COUNT(CASE WHEN Trdesc LIKE ?1 THEN 1 END) AS CountInTrdesc, "
      "COUNT(CASE WHEN desc LIKE ?1 THEN 1 END) AS CountInDesc FROM Transactieregels");
  for (const std::string& term : sZoektermen) {
    Poll(control);
    ++ADF::iADFcurrent;
    ADF::sSHARE = term;
    st.reset();
    // A % or _ inside the term works as a wildcard here: "a_b" also matches "axb". ScoreLine
    // searches for the same term literally, so the two can differ for such terms.
    st.bind(1, "%" + term + "%");
    // A COUNT without GROUP BY always gives one row, also over an empty table. A NULL description
    // matches no pattern and is not counted.
    if (st.step()) {
      const std::int64_t inTrdesc = st.getInt(0), inDesc = st.getInt(1);
      // Terms without a hit in either column are left out of the result, although they did count
      // in the progress.
      if (inTrdesc > 0 || inDesc > 0) ds.AddRow({term, std::to_string(inTrdesc), std::to_string(inDesc)});
    }
  }
  if (sorvex::analysis::SeveralAdministrationsLoaded(*c)) ADF::sExtraInfo = std::string(sorvex::analysis::kSearchTermsScopeNote);
  return ds;
}

std::optional<Dataset> ADFanalyse::DSzoektermdetailsFIN(const sorvex::database::TaskControl* control) {
  // The order must match the SELECT below, as cells are placed by position. The three amount heads
  // stand for what AmountColumns contributes, at columns 8 to 10.
  static constexpr std::pair<const char*, std::int64_t> kHeads[] = {
      {"Zoekterm", kTypeText},   {"MatchIn", kTypeCode},     {"jrnID", kTypeCode},        {"periodNumber", kTypeCode},
      {"trDt", kTypeDate},       {"Trnr", kTypeCode},        {"accID", kTypeCode},        {"accDesc", kTypeText},
      {"Debet", kTypeAmount},    {"Credit", kTypeAmount},    {"Saldo", kTypeAmount},      {"vatID", kTypeCode},
      {"Trdesc", kTypeText},     {"effDate", kTypeDate},     {"custSupID", kTypeCode},    {"docRef", kTypeCode},
      {"desc", kTypeText},       {"sourceID", kTypeCode},    {"userID", kTypeCode},       {"companyIdent", kTypeCode},
      {"fiscalYear", kTypeCode},
  };
  Dataset ds;
  for (const auto& [head, type] : kHeads) ds.AddHead(head, type);
  ADF::iADFcurrent = 0;
  ADF::iADFtotal = static_cast<std::int64_t>(sZoektermen.size());
  std::optional<db::Connection> c = OpenOrTell(fDatabase);
  if (!c) return std::nullopt;
  // With no terms the VALUES list would be empty, which is a syntax error in SQL. The caller gets
  // the heads without rows.
  if (sZoektermen.empty()) return ds;
  std::optional<sorvex::database::CancelScope> scope;
  if (control) scope.emplace(*c, *control);

  std::string sql = "WITH Terms(term) AS (VALUES ";
  // One placeholder per term, so three terms give "(?),(?),(?)". The terms are bound, not pasted
  // in, so a quote in a term cannot break the statement.
  for (std::size_t i = 0; i < sZoektermen.size(); ++i) sql += i ? ",(?)" : "(?)";
  // The ledger is joined on the line's own administration, and kept optional:
  // a line is listed once per term, also when its account is not in the ledger.
  sql +=
      ") SELECT t.term AS Zoekterm, CASE "
      "WHEN (tr.Trdesc LIKE '%' || t.term || '%') AND (tr.desc LIKE '%' || t.term || '%') THEN 'BEIDE' "
      "WHEN (tr.Trdesc LIKE '%' || t.term || '%') THEN 'Trdesc' ELSE 'desc' END AS MatchIn, "
      "tr.jrnID, tr.periodNumber, tr.trDt, tr.Trnr, tr.accID, gb.accDesc, " +
      AmountColumns("tr") +
      ", tr.vatID, tr.Trdesc, tr.effDate, tr.custSupID, tr.docRef, tr.desc, tr.sourceID, tr.userID, "
      "tr.companyIdent, tr.fiscalYear FROM Terms t JOIN Transactieregels tr "
      "ON (tr.Trdesc LIKE '%' || t.term || '%' OR tr.desc LIKE '%' || t.term || '%') "
      "LEFT JOIN Grootboek gb ON " +
      SameAdministration("gb", "tr", "accID", "accID") +
      // An entry's lines together, in the order they were read.
      " ORDER BY t.term, tr.trDt, tr.jrnID, tr.Trnr, tr.companyIdent, tr.fiscalYear, tr.rowid";
  db::Statement st = c->prepare(sql);
  for (std::size_t i = 0; i < sZoektermen.size(); ++i) st.bind(static_cast<int>(i) + 1, sZoektermen[i]);
  std::string lastTerm;
  // Needed because lastTerm starts out empty: an empty first term would otherwise look like one
  // already seen and not be counted.
  bool first = true;
  std::int64_t rows = 0;
  while (st.step()) {
    const std::string_view term = st.getTextView(0);
    if (first || term != lastTerm) {
      // Terms come in order, so a new term means the earlier ones are done.
      lastTerm = term;
      first = false;
      ++ADF::iADFcurrent;
      ADF::sSHARE = lastTerm;
    }
    // The cells go into one flat list, so each row must add exactly 21 or all later rows shift. A
    // NULL period becomes an empty text instead of 0.
    for (int col = 0; col < 21; ++col) {
      if (col == 3)
        ds.sData.push_back(st.isNull(col) ? std::string() : std::to_string(st.getInt(col)));
      else if (col >= 8 && col <= 10)
        ds.sData.push_back(sorvex::PlainNumber(st.getDouble(col)));
      else
        ds.sData.push_back(st.getTextView(col));
    }
    if (++rows % 4096 == 0) Poll(control);
  }
  // A cancel since the last check, at most 4095 rows back, still ends the job here instead of
  // returning a result.
  Poll(control);
  // Terms without a match yield no rows and were never counted above, so the counter is brought to
  // its total here.
  ADF::iADFcurrent = ADF::iADFtotal.load();
  // The cells were added straight to sData rather than through AddRow, so the row count has to be
  // brought up to date afterwards.
  ds.UpdateRowcount();
  if (sorvex::analysis::SeveralAdministrationsLoaded(*c)) ADF::sExtraInfo = std::string(sorvex::analysis::kSearchTermsScopeNote);
  return ds;
}
