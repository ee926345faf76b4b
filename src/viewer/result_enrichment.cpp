/*
 * Adds looked-up columns to a shown result, or takes one away, without copying its rows. An
 * addition goes from row tags to sorted rowids (RowKeys), through batched queries (Lookup) into
 * RowValues, and then to Widened, which works out the new cells at once and leaves the old ones to
 * a ReshapedFeed over the shown table. RemoveColumn uses the same feed with no added cells. The
 * feed shares ownership of the shown table, so results stacked on each other keep their sources
 * alive.
 */
#include "viewer/result_enrichment.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <unordered_map>

#include "analysis/analysis_runner.h"
#include "core/db.h"
#include "core/text.h"
#include "core/user_notifier.h"

namespace sorvex::viewer {

namespace {

// The rowid a tag or a looked-up key stands for: its text exactly as the
// database writes a rowid (no blanks, signs or leading zeros).
std::optional<std::int64_t> CanonicalRowid(std::string_view t) {
  std::int64_t id = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), id);
  // Text left over after the digits, as in "12a", makes it no rowid.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  // The longest 64-bit number, with its minus, takes 20 characters.
  char buf[24];
  const auto out = std::to_chars(buf, buf + sizeof buf, id);
  // Writing the number back exposes other spellings: "007" reads as 7, is written as "7" and is
  // refused.
  if (std::string_view(buf, static_cast<std::size_t>(out.ptr - buf)) != t) return std::nullopt;
  return id;
}

// Hashes by content, so a value from a query row finds the equal text already stored.
struct ViewHash {
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The looked-up value of each row key: one slot per key (the keys sorted),
// each distinct value held once, so a million rows with a few journal names
// cost a few bytes each.
class RowValues {
 public:
  // Slots start at 0, the empty text put in first, so a key that no query row answers reads as
  // empty. The keys must be sorted, since Set and Get search them by halving.
  explicit RowValues(const std::vector<std::int64_t>& keys) : keys_(keys), slot_(keys.size(), 0) {
    texts_.push_back(std::string_view());
  }
  // With keys 3, 8 and 20, setting "8" to "Kas" stores text 1 and makes the slots 0, 1, 0; setting
  // "20" to "Kas" reuses text 1. A rowid outside the keys is ignored, and a second value for the
  // same key replaces the first.
  void Set(std::string_view rowid, std::string_view value) {
    const auto id = CanonicalRowid(rowid);
    if (!id) return;
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), *id);
    if (it == keys_.end() || *it != *id) return;
    auto found = index_.find(value);
    if (found == index_.end()) {
      texts_.push_back(value);
      // The index key has to view the stored text, not `value`, which points into the statement
      // and goes stale at its next step.
      found = index_.emplace(texts_.back(), static_cast<std::uint32_t>(texts_.size() - 1)).first;
    }
    slot_[static_cast<std::size_t>(it - keys_.begin())] = found->second;
  }
  // A tag that is not a rowid, or not among the keys, gives an empty text, so its row still gets a
  // cell.
  std::string_view Get(std::string_view tag) const {
    const auto id = CanonicalRowid(tag);
    if (!id) return {};
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), *id);
    if (it == keys_.end() || *it != *id) return {};
    return texts_[slot_[static_cast<std::size_t>(it - keys_.begin())]];
  }

 private:
  // A reference, so the key list has to outlive this object and stay unchanged.
  const std::vector<std::int64_t>& keys_;
  // For the key at the same position, the number of its text in texts_.
  std::vector<std::uint32_t> slot_;
  CellStore texts_;  // its views stay valid as it grows
  // From a text to its number in texts_; the keys are views into texts_.
  std::unordered_map<std::string_view, std::uint32_t, ViewHash> index_;
};

// The columns of Transactieregels that can be asked for by name. A column name cannot be bound as
// a parameter, so it has to be written into the query text, and this list limits what gets there.
constexpr std::array<std::string_view, 41> kLineFields = {
    "Trnr",      "jrnID",      "periodNumber",    "trDt",     "Trdesc",          "sourceID",   "userID",
    "nr",        "accID",      "docRef",          "effDate",  "Settdate",        "desc",       "amnt",
    "amntTp",    "amntOriginalSign", "recRef",    "matchKeyID", "custSupID",     "invRef",     "orderRef",
    "receivingDocRef", "shipDocRef", "costID",    "prodID",   "projID",          "artGrpID",   "workCostArrRef",
    "qntityID",  "qntity",     "bankAccNr",       "bankIdCd", "offsetBankAccNr", "curCode",    "curAmnt",
    "vatID",     "vatPerc",    "vatAmnt",         "vatAmntTp", "companyIdent",   "fiscalYear"};

// The same kind of list for RisicoclassificatieTR.
constexpr std::array<std::string_view, 16> kRiskFields = {
    "trRowID",   "amnt",       "z2_abs",   "roundScore", "flag_Z2",      "flag_Round", "flag_jrnID", "flag_sign",
    "flag_words", "Words",     "flag_weekend", "flag_holiday", "flag_error", "flag_amnt", "flag_rare", "RiskScore"};

template <std::size_t N>
std::optional<std::string_view> Listed(std::string_view name, const std::array<std::string_view, N>& list) {
  // Matches with exact case and hands back the list's own entry, which does not depend on the
  // caller's buffer.
  for (std::string_view n : list)
    if (n == name) return n;
  return std::nullopt;
}

// Without rows, columns or tags there is nothing to look up. The pointer is followed unchecked, so
// callers test for null first.
bool Usable(const DatasetPtr& shown) { return shown->rowcount > 0 && shown->colcount > 0 && !shown->sRowtag.empty(); }

// The distinct rowids of the tags, ascending (the lookups then walk the
// table's b-tree in order).
std::vector<std::int64_t> RowKeys(const Dataset& shown) {
  // Tags "20", " 3", "" and "20" give the keys 3 and 20.
  std::vector<std::int64_t> keys;
  keys.reserve(shown.sRowtag.size());
  for (std::string_view tag : shown.sRowtag) {
    const std::string_view t = TrimView(tag);
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), id);
    // A tag that is not a rowid finds no line.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) continue;
    keys.push_back(id);
  }
  std::sort(keys.begin(), keys.end());
  // unique drops neighbouring duplicates alone, so the sort has to come first.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  keys.shrink_to_fit();
  return keys;
}

// Runs prefix + placeholders + ")" per batch; row(statement) takes each result row.
template <typename Row>
void Lookup(db::Connection& c, const std::string& prefix, const std::vector<std::int64_t>& keys, Row&& row) {
  // The prefix has to end in an open "IN (". Each batch prepares its own statement, because the
  // number of placeholders follows the batch size: three keys give "?,?,?".
  for (const auto& batch : LookupBatches(keys)) {
    std::string sql = prefix;
    for (std::size_t i = 0; i < batch.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    db::Statement st = c.prepare(sql);
    // Parameters are numbered from 1, the batch from 0.
    for (std::size_t i = 0; i < batch.size(); ++i) st.bind(static_cast<int>(i) + 1, batch[i]);
    while (st.step()) row(st);
  }
}

// Position 0 means before the first column. With 5 columns, 2 stays 2, while -1 and 7 both become
// 5, the end.
std::int64_t InsertAfter(std::int64_t position, std::int64_t colcount) {
  return position < 0 || position > colcount ? colcount : position;
}

// The rows of the shown table with columns added or taken away, read from
// the shown table when a page of the new one is first asked for: the new
// list holds only its new cells, not a second copy of the rows.
class ReshapedFeed : public RowFeed {
 public:
  // columns: for each new column the shown column it shows (from 0), or
  // -1 - k for the k-th of the `width` cells added to every row.
  ReshapedFeed(DatasetPtr shown, std::vector<std::int64_t> columns, std::size_t width, CellStore added)
      : shown_(std::move(shown)), columns_(std::move(columns)), width_(width), added_(std::move(added)) {}

  std::int64_t Read(std::int64_t first, std::int64_t count, CellStore& cells) const override {
    const Dataset& shown = *shown_;
    // GoneRows counts over the whole life of the shown table, so the rows lost during this read
    // are the difference from here to the end.
    const std::int64_t goneBefore = shown.GoneRows();
    bool notNow = false;
    for (std::int64_t r = first; r < first + count; ++r) {
      // A page of the shown list that could not be read now is asked for
      // again later, here as there; its row is empty until then, never
      // half of one reading and half of the next.
      if (shown.colcount > 0) (void)shown.Cell(r + 1, 1);
      // Asked after the cell read above, which gives the table its chance to load the page.
      const bool held = shown.RowHeld(r);
      if (!held) notNow = true;
      for (std::int64_t c : columns_) {
        if (c >= 0) {
          cells.push_back(held ? shown.Cell(r + 1, c + 1) : std::string_view());
        } else {
          // Added cells lie row by row: with two per row, row 3 and column code -2 read cell 3 * 2
          // + 1 = 7.
          const std::size_t at = static_cast<std::size_t>(r) * width_ + static_cast<std::size_t>(-1 - c);
          cells.push_back(at < added_.size() ? added_[at] : std::string_view());
        }
      }
    }
    // One row that could not be read makes the whole page count as not read, so its blanks are not
    // taken for real cells.
    if (notNow) return kNotNow;
    return shown.GoneRows() - goneBefore;
  }
  bool Changed() const override { return shown_->FeedChanged(); }

 private:
  DatasetPtr shown_;
  std::vector<std::int64_t> columns_;
  std::size_t width_;
  CellStore added_;
};

// The shown table with new columns after column `after`; values(tag, cells)
// appends the new cells of a row.
template <typename Values>
DatasetPtr Widened(const DatasetPtr& shownPtr, std::int64_t after,
                   const std::vector<std::pair<std::string, std::int64_t>>& heads, Values&& values) {
  const Dataset& shown = *shownPtr;
  auto out = std::make_shared<Dataset>();
  // Column 0 stands for "before the first column".
  for (std::int64_t c = 0; c <= shown.colcount; ++c) {
    if (c > 0) out->AddHead(shown.GetHead(c), shown.GetType(c));
    if (c == after)
      for (const auto& [h, t] : heads) out->AddHead(h, t);
  }
  CellStore added;
  added.reserve(static_cast<std::size_t>(shown.rowcount) * heads.size());
  if (shown.bRowtag) out->sRowtag.reserve(static_cast<std::size_t>(shown.rowcount));
  for (std::int64_t r = 0; r < shown.rowcount; ++r) {
    const std::size_t ri = static_cast<std::size_t>(r);
    const std::string_view tag = ri < shown.sRowtag.size() ? TrimView(shown.sRowtag[ri]) : std::string_view();
    // The tags go along, so the widened table can be enriched again.
    if (shown.bRowtag) out->sRowtag.push_back(tag);
    const std::size_t before = added.size();
    values(tag, added);
    // Pads or cuts to one cell per new head, because the feed finds a row's cells by multiplying
    // the row number by that width.
    added.resize(before + heads.size());
  }
  out->bRowtag = shown.bRowtag;
  std::vector<std::int64_t> columns;
  // Has to follow the same order as the heads above. Three columns with two new ones after the
  // first give 0, -1, -2, 1, 2.
  for (std::int64_t c = 0; c <= shown.colcount; ++c) {
    if (c > 0) columns.push_back(c - 1);
    if (c == after)
      for (std::size_t k = 0; k < heads.size(); ++k) columns.push_back(-1 - static_cast<std::int64_t>(k));
  }
  out->SetFeed(std::make_shared<ReshapedFeed>(shownPtr, std::move(columns), heads.size(), std::move(added)),
               shown.rowcount);
  return out;
}


std::optional<db::Connection> Open(const std::filesystem::path& file) {
  // A database that cannot be opened becomes nullopt, and the callers then hand the shown table
  // back unchanged.
  try {
    return analysis::OpenWorkingDatabaseForChange(file);
  } catch (const db::Error&) {
    return std::nullopt;
  }
}

// What every lookup needs: where the columns go, the rows' keys and the
// database. nullopt when there is nothing to look up (the shown table then
// comes back as it is).
struct Lookups {
  std::int64_t after = 0;
  std::vector<std::int64_t> keys;
  db::Connection c;
};

std::optional<Lookups> Prepare(const Dataset& shown, std::int64_t position, const std::filesystem::path& workingDb) {
  Lookups l;
  l.after = InsertAfter(position, shown.colcount);
  l.keys = RowKeys(shown);
  // Checked before opening, so tags without a single rowid cost no database access.
  if (l.keys.empty()) return std::nullopt;
  auto c = Open(workingDb);
  if (!c) return std::nullopt;
  l.c = std::move(*c);
  return l;
}

std::string HeadOr(std::string_view head, std::string_view name) {
  // A blank heading falls back to the column's name; any other is used as given, blanks included.
  return TrimView(head).empty() ? std::string(name) : std::string(head);
}

}  // namespace

// Cuts the keys, in order, into runs of kLookupBatch with a possibly shorter last one. SQLite
// limits the parameters of a statement, so a long list cannot go into one query. No keys give no
// batches.
std::vector<std::vector<std::int64_t>> LookupBatches(const std::vector<std::int64_t>& keys) {
  std::vector<std::vector<std::int64_t>> out;
  for (std::size_t start = 0; start < keys.size(); start += kLookupBatch)
    out.emplace_back(keys.begin() + static_cast<std::ptrdiff_t>(start),
                     keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), start + kLookupBatch)));
  return out;
}

DatasetPtr AddLookupColumn(const DatasetPtr& shown, LookupColumn column, std::int64_t position,
                           const std::filesystem::path& workingDb) {
  // The result tells three cases apart: null for no table or a failed query, the same pointer when
  // there was nothing to look up, and a new table otherwise.
  if (!shown) return nullptr;
  if (!Usable(shown)) return shown;
  auto l = Prepare(*shown, position, workingDb);
  if (!l) return shown;
  std::string prefix, head;
  switch (column) {
    case LookupColumn::JournalName:
      // Company and year are part of the join, so a journal code used in several administrations
      // takes the name from its own. The LEFT JOIN keeps lines without a journal. The two queries
      // below work the same way.
      prefix =
          "SELECT t.rowid, d.desc AS DagboekNaam FROM Transactieregels t LEFT JOIN Dagboek d ON t.jrnID = d.jrnID "
          "AND t.companyIdent = d.companyIdent AND t.fiscalYear = d.fiscalYear WHERE t.rowid IN (";
      head = "JrnDesc";
      break;
    case LookupColumn::AccountName:
      prefix =
          "SELECT t.rowid, g.accDesc AS GrootboekNaam FROM Transactieregels t LEFT JOIN Grootboek g ON t.accID = "
          "g.accID AND t.companyIdent = g.companyIdent AND t.fiscalYear = g.fiscalYear WHERE t.rowid IN (";
      head = "AccDesc";
      break;
    case LookupColumn::CustomMapping:
      prefix =
          "SELECT t.rowid, kb.CUSTOMmap1 FROM Transactieregels t LEFT JOIN Kolommenbalans kb ON t.accID = kb.accID "
          "AND t.companyIdent = kb.companyIdent AND t.fiscalYear = kb.fiscalYear WHERE t.rowid IN (";
      head = "Mapping";
      break;
  }
  // Refers to the keys inside l, which therefore has to stay in place until Widened is done.
  RowValues values(l->keys);
  try {
    Lookup(l->c, prefix, l->keys, [&](db::Statement& st) { values.Set(st.getTextView(0), st.getTextView(1)); });
  } catch (const db::Error& e) {
    Notifier().Message(std::string("Databasefout: ") + e.what());
    // Null tells a failed query from a lookup with nothing to do, which returns the shown table.
    return nullptr;
  }
  return Widened(shown, l->after, {{head, kTypeText}},
                 [&](std::string_view tag, CellStore& cells) { cells.push_back(values.Get(tag)); });
}

DatasetPtr AddTransactionField(const DatasetPtr& shown, std::int64_t position, std::string_view field,
                               std::string_view head, const std::filesystem::path& workingDb) {
  if (!shown) return nullptr;
  if (!Usable(shown)) return shown;
  // The field name is trimmed but has to match in case; an unknown one leaves the table as it is.
  const auto name = Listed(TrimView(field), kLineFields);
  if (!name) return shown;
  auto l = Prepare(*shown, position, workingDb);
  if (!l) return shown;
  RowValues values(l->keys);
  try {
    // The name is one of the table's own columns, never the caller's text.
    Lookup(l->c, "SELECT rowid, " + std::string(*name) + " AS F FROM Transactieregels WHERE rowid IN (", l->keys,
           [&](db::Statement& st) { values.Set(st.getTextView(0), st.getTextView(1)); });
  } catch (const db::Error& e) {
    Notifier().Message(std::string("Databasefout: ") + e.what());
    return nullptr;
  }
  return Widened(shown, l->after, {{HeadOr(head, *name), kTypeText}},
                 [&](std::string_view tag, CellStore& cells) { cells.push_back(values.Get(tag)); });
}

DatasetPtr AddRiskColumns(const DatasetPtr& shown, std::int64_t position, std::string_view field,
                          std::string_view head, const std::filesystem::path& workingDb) {
  if (!shown) return nullptr;
  if (!Usable(shown)) return shown;
  const auto name = Listed(TrimView(field), kRiskFields);
  if (!name) return shown;
  // The score alone brings a second column that spells out which flags were set.
  const bool explain = EqualsNoCase(*name, "RiskScore");
  auto l = Prepare(*shown, position, workingDb);
  if (!l) return shown;
  RowValues values(l->keys), explanations(l->keys);
  // Every set flag adds its word with a comma and a blank, and RTRIM strips those characters from
  // the end: flag_Z2 and flag_weekend together give "Z-score, Weekend". With no flag set the text
  // is empty.
  const std::string prefix =
      explain ? "SELECT trRowID, RiskScore AS F, RTRIM("
                "(CASE WHEN flag_Z2 = 1 THEN 'Z-score, ' ELSE '' END) || "
                "(CASE WHEN flag_Round = 1 THEN 'Round amount, ' ELSE '' END) || "
                "(CASE WHEN flag_jrnID = 1 THEN 'Manual booking, ' ELSE '' END) || "
                "(CASE WHEN flag_sign = 1 THEN 'Sign anomaly, ' ELSE '' END) || "
                "(CASE WHEN flag_words = 1 THEN 'Keywords, ' ELSE '' END) || "
                "(CASE WHEN flag_weekend = 1 THEN 'Weekend, ' ELSE '' END) || "
                "(CASE WHEN flag_amnt = 1 THEN 'Amnt size, ' ELSE '' END) || "
                "(CASE WHEN flag_rare = 1 THEN 'Rare use AccID, ' ELSE '' END) || "
                "(CASE WHEN flag_error = 1 THEN 'Error, ' ELSE '' END) || "
                "(CASE WHEN flag_holiday = 1 THEN 'Holiday, ' ELSE '' END), ', ') AS Explanation "
                "FROM RisicoclassificatieTR WHERE trRowID IN ("
              : "SELECT trRowID, " + std::string(*name) + " AS F FROM RisicoclassificatieTR WHERE trRowID IN (";
  try {
    Lookup(l->c, prefix, l->keys, [&](db::Statement& st) {
      // A copy of the key, as it is used again after other columns of the row have been read.
      const std::string key = st.getText(0);
      values.Set(key, st.getTextView(1));
      if (explain) explanations.Set(key, st.getTextView(2));
    });
  } catch (const db::Error&) {
    Notifier().Message("Fout opgetreden. Voer risicocalculatie opnieuw uit en zet vinkje forceer database update aan!");
    // Unlike the other two lookups, a failed query here gives back the shown table, not null,
    // after the message asking for a new risk calculation.
    return shown;
  }
  std::vector<std::pair<std::string, std::int64_t>> heads = {{HeadOr(head, *name), kTypeText}};
  if (explain) heads.emplace_back("RiskExplanation", kTypeText);
  return Widened(shown, l->after, heads, [&](std::string_view tag, CellStore& cells) {
    // The cells have to come in the order of the heads: the value first, then the explanation.
    cells.push_back(values.Get(tag));
    if (explain) cells.push_back(explanations.Get(tag));
  });
}

DatasetPtr RemoveColumn(const DatasetPtr& shown, std::int64_t column, bool keepTags) {
  if (!shown) return nullptr;
  // Columns count from 1 here; a number outside the table changes nothing.
  if (shown->colcount == 0 || column < 1 || column > shown->colcount) return shown;
  auto out = std::make_shared<Dataset>();
  // Taking the last column away leaves a table without heads, cells or tags that still reports the
  // old row count.
  if (shown->colcount == 1) {
    out->rowcount = shown->rowcount;
    return out;
  }
  std::vector<std::int64_t> columns;
  for (std::int64_t c = 1; c <= shown->colcount; ++c)
    if (c != column) {
      out->AddHead(shown->GetHead(c), shown->GetType(c));
      // Removing column 2 of 4 leaves the source columns 0, 2 and 3.
      columns.push_back(c - 1);
    }
  if (keepTags) {
    out->sRowtag.reserve(static_cast<std::size_t>(shown->rowcount));
    for (std::int64_t r = 0; r < shown->rowcount; ++r) {
      const auto ri = static_cast<std::size_t>(r);
      // Missing tags are filled with empty ones, so tag positions keep matching the rows.
      out->sRowtag.push_back(ri < shown->sRowtag.size() ? TrimView(shown->sRowtag[ri]) : std::string_view());
    }
  }
  // Width 0 and an empty store suffice, because `columns` holds no negative codes here.
  out->SetFeed(std::make_shared<ReshapedFeed>(shown, std::move(columns), 0, CellStore()), shown->rowcount);
  out->bRowtag = shown->bRowtag;
  return out;
}

}  // namespace sorvex::viewer
