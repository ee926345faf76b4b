#include "filters/filter_statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>

#include "analysis/analysis_indexes.h"
#include "core/amount_text.h"
#include "core/like_filter.h"
#include "core/stored_date.h"
#include "core/text.h"
#include "filters/filter_text.h"

namespace sorvex::filters {

namespace {

using db::quoteIdent;

bool IsAmountField(std::string_view f) {
  for (std::string_view a : {"amnt", "qntity", "vatAmnt", "Bdr", "qnt", "lineAmntIn", "lineAmntEx"})
    if (EqualsNoCase(f, a)) return true;
  return false;
}

bool IsDateField(std::string_view f) { return EqualsNoCase(f, "effDate") || EqualsNoCase(f, "trDt"); }

bool EndsWithNoCase(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && EqualsNoCase(s.substr(s.size() - end.size()), end);
}

// Fields whose conditions compare dates: the stored "yyyy-mm-dd" texts.
bool HoldsDates(std::string_view f) {
  return IsDateField(f) || EndsWithNoCase(f, "Dt") || EndsWithNoCase(f, "date") || EndsWithNoCase(f, "datum");
}

// Fields whose conditions compare numbers: the amounts and every column
// declared with a numeric type.
bool HoldsNumbers(std::string_view f, std::string_view declared) {
  if (IsAmountField(f)) return true;
  for (std::string_view t : {"INT", "REAL", "FLOA", "DOUB", "NUM", "DEC"})
    if (FindNoCase(declared, t) != std::string_view::npos) return true;
  return false;
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

void Poll(const database::TaskControl* control) {
  if (control) database::ThrowIfCancelled(*control);
}

class Builder {
 public:
  Builder(db::Connection& conn, const FilterDefinition& def, const database::TaskControl* control)
      : conn_(conn), def_(def), control_(control) {}

  FilterStatement Build() {
    if (def_.table.empty()) throw FilterRefused("Er is geen tabel gekozen.");
    const auto table = FilterTableFor(def_.mainType, def_.table);
    if (!table) throw FilterRefused("De tabel \"" + def_.table + "\" hoort niet bij de geladen gegevens.");
    table_ = *table;
    if (!conn_.tableExists(table_)) throw FilterRefused("De tabel \"" + table_ + "\" bestaat niet in de database.");
    for (const db::ColumnInfo& c : conn_.columns(table_)) columns_.push_back(c.name);
    T_ = quoteIdent(table_);
    fin_ = EqualsNoCase(def_.mainType, "FIN");
    joinAccounts_ = def_.accIDdetails && fin_ && !EqualsNoCase(table_, "Grootboek") && Has("accID") &&
                    Has("companyIdent") && Has("fiscalYear");

    if (def_.pivot) {
      Pivot();
      return std::move(out_);
    }
    out_.sql = "SELECT ";
    FilterSelect();
    const std::string rowColumns = out_.sql.substr(std::string("SELECT ").size(), rowColumnsEnd_);
    out_.everyRow = def_.conditions.empty();
    out_.sql += " FROM " + (out_.everyRow ? LinesThenAccounts() : T_ + Join());
    Conditions();
    out_.table = table_;
    if (out_.everyRow) Feed(rowColumns);
    return std::move(out_);
  }

 private:
  bool Has(std::string_view name) const {
    return std::any_of(columns_.begin(), columns_.end(), [&](const std::string& c) { return EqualsNoCase(c, name); });
  }

  // The table's own spelling of a field; refused when the table lacks it.
  std::string Column(const std::string& name) const {
    for (const std::string& c : columns_)
      if (EqualsNoCase(c, name)) return c;
    if (name.empty()) throw FilterRefused("Er is een leeg veld opgegeven voor tabel \"" + table_ + "\".");
    throw FilterRefused("Het veld \"" + name + "\" bestaat niet in tabel \"" + table_ + "\".");
  }

  std::string Q(std::string_view column) const { return T_ + "." + quoteIdent(column); }

  std::string Join() const {
    if (!joinAccounts_) return {};
    return " INNER JOIN Grootboek ON (" + Q("accID") + "=Grootboek.accID) AND (" + Q("companyIdent") +
           "=Grootboek.companyIdent) AND (" + Q("fiscalYear") + "=Grootboek.fiscalYear)";
  }

  // The keys walk the lines (and accounts) as the list's own statement
  // does (the caller checks that both are planned alike). With the account
  // join a line has a row per matching account, read by both rowids.
  void Feed(const std::string& rowColumns) {
    if (!joinAccounts_) {
      out_.keysSql = "SELECT rowid FROM " + T_ + " ORDER BY rowid";
      out_.rowSql = "SELECT " + rowColumns + " FROM " + T_ + " WHERE rowid = ?1";
      out_.keysPerRow = 1;
      return;
    }
    out_.keysSql = "SELECT " + T_ + ".rowid, Grootboek.rowid FROM " + LinesThenAccounts();
    // A line whose account was changed since no longer reads with the old one.
    out_.rowSql = "SELECT " + rowColumns + " FROM " + T_ + Join() + " WHERE " + T_ + ".rowid = ?1 AND Grootboek.rowid = ?2";
    out_.keysPerRow = 2;
  }

  // Every line in stored order, each followed by its accounts: the lines
  // are the outer loop (CROSS JOIN keeps it so) and are read from the table
  // itself, never from an index that holds the join's fields.
  std::string LinesThenAccounts() const {
    if (!joinAccounts_) return T_;
    return T_ + " NOT INDEXED CROSS JOIN Grootboek ON (" + Q("accID") + "=Grootboek.accID) AND (" + Q("companyIdent") +
           "=Grootboek.companyIdent) AND (" + Q("fiscalYear") + "=Grootboek.fiscalYear)";
  }

  // The amount taken signed by its debit/credit marker: as stored for "D",
  // negated otherwise.
  std::string Signed(std::string_view amount, std::string_view marker) const {
    return "(CASE WHEN " + Q(marker) + "='D' THEN " + Q(amount) + " ELSE " + Q(amount) + " * -1 END)";
  }

  // Marker column of a signed amount field, or empty when it stays as stored.
  std::string SignMarker(const std::string& column) const {
    if (!def_.amt2saldo) return {};
    if (EqualsNoCase(column, "amnt") && Has("amntTp")) return Column("amntTp");
    if (EqualsNoCase(column, "vatAmnt") && Has("vatAmntTp")) return Column("vatAmntTp");
    return {};
  }

  void FilterSelect() {
    if (def_.fields.empty()) throw FilterRefused("Kies ten minste één veld om te tonen.");
    bool first = true;
    for (const std::string& field : def_.fields) {
      Poll(control_);
      const std::string col = Column(field);
      if (!first) out_.sql += ", ";
      first = false;
      const std::string marker = fin_ ? SignMarker(col) : std::string();
      if (!marker.empty())
        out_.sql += Signed(col, marker) + " AS " + (EqualsNoCase(col, "amnt") ? "\"Saldo\"" : "\"vatSaldo\"");
      else
        out_.sql += Q(col) + " AS " + quoteIdent(col);
      out_.letters += IsAmountField(col) ? 'R' : IsDateField(col) ? 'D' : 'C';
      if (joinAccounts_ && EqualsNoCase(col, "accID")) {
        out_.sql +=
            ", Grootboek.accDesc AS \"accDesc\", Grootboek.accTp AS \"accTp\", Grootboek.leadReference AS \"RGScode\"";
        out_.letters += "CCC";
      }
    }
    rowColumnsEnd_ = out_.sql.size() - std::string("SELECT ").size();
    if (fin_ && EqualsNoCase(table_, "Transactieregels")) {
      out_.sql += ", " + T_ + ".rowid AS \"rowid\"";
      out_.rowidColumn = true;
    }
  }

  // In a pivot a signed amount stands for the field wherever it is used.
  std::string PivotExpr(const std::string& column) const {
    const std::string marker = SignMarker(column);
    return marker.empty() ? Q(column) : Signed(column, marker);
  }

  struct ColumnValue {
    BoundValue value;
    std::string key;  // padded, lower-cased sort key
  };

  // The distinct values of the column over all lines of the table, in the
  // order shown. With `fromSums` they are read from the stored line sums,
  // which hold the same values: nothing when more than the pivot takes
  // would have to be cut off, or when two of them would sort alike, since
  // then the lines' own order decides.
  std::optional<std::vector<ColumnValue>> ColumnValues(const std::string& colExpr, bool fromSums) {
    std::vector<ColumnValue> values;
    db::Statement st = conn_.prepare("SELECT DISTINCT " + colExpr + " FROM " +
                                     (fromSums ? std::string(analysis::kLineSumsTable) + " AS " : std::string()) + T_);
    std::int64_t longest = 0;
    bool emptySeen = false;
    const std::size_t limit = fromSums ? kPivotColumnLimit + 1 : kPivotColumnLimit;
    while (values.size() < limit && st.step()) {
      Poll(control_);
      // NULL and the empty text make one column.
      if (st.isNull(0) || st.getTextView(0).empty()) {
        if (emptySeen) continue;
        emptySeen = true;
      }
      ColumnValue v;
      switch (st.columnType(0)) {
        case SQLITE_INTEGER:
          v.value.kind = BoundValue::Kind::Integer;
          v.value.integer = st.getInt(0);
          break;
        case SQLITE_FLOAT:
          v.value.kind = BoundValue::Kind::Real;
          v.value.real = st.getDouble(0);
          break;
        case SQLITE_NULL:
          v.value.kind = BoundValue::Kind::Null;
          break;
        default:
          v.value.kind = BoundValue::Kind::Text;
      }
      v.value.text = st.getText(0);
      longest = std::max(longest, CharLength(v.value.text));
      values.push_back(std::move(v));
    }
    if (fromSums && values.size() > kPivotColumnLimit) return std::nullopt;
    for (ColumnValue& v : values) v.key = AsciiLower(Repeat(" ", longest - CharLength(v.value.text)) + v.value.text);
    // Right-aligned keys: shorter values first, so whole numbers come in
    // order of size; equal keys keep the order the database gave.
    std::stable_sort(values.begin(), values.end(),
                     [](const ColumnValue& a, const ColumnValue& b) { return a.key < b.key; });
    if (fromSums)
      for (std::size_t i = 1; i < values.size(); ++i)
        if (values[i].key == values[i - 1].key) return std::nullopt;
    return values;
  }

  std::vector<ColumnValue> PivotColumnValues(const std::string& colExpr, bool fromSums) {
    if (fromSums)
      if (auto values = ColumnValues(colExpr, true)) return std::move(*values);
    return *ColumnValues(colExpr, false);
  }

  // The columns the stored line sums are kept by.
  static bool IsSumsKey(std::string_view column) {
    for (std::string_view k : {"accID", "companyIdent", "fiscalYear", "periodNumber", "jrnID"})
      if (EqualsNoCase(column, k)) return true;
    return false;
  }

  // Whether the stored sums give what the lines would: a sum of the amount
  // or a count of lines, by keys of the sums, with conditions on those keys
  // only (they keep or drop whole stored groups), while they are current.
  bool StoredSumsServe(const std::string& rowCol, const std::string& colCol, const std::string& op) const {
    if (!fin_ || !EqualsNoCase(table_, "Transactieregels") || joinAccounts_) return false;
    if (!IsSumsKey(rowCol) || !IsSumsKey(colCol)) return false;
    if (op == "som") {
      if (!EqualsNoCase(def_.valueField, "amnt")) return false;
    } else if (op != "aantal") {
      return false;
    }
    for (const FilterCondition& c : def_.conditions)
      if (!IsSumsKey(c.field)) return false;
    try {
      return analysis::LineSumsCurrent(conn_);
    } catch (const db::Error&) {
      return false;
    }
  }

  // The stored sums are grouped in the order of one of their indexes, by
  // as many of its keys as take in the pivot's row and column (and company
  // and year); the groups are finer than the pivot needs where that saves
  // sorting them. Conditions select stored rows before they are grouped.
  std::string StoredGroupKeys(const std::string& rowCol, const std::string& colCol) const {
    const auto needed = [&](std::string_view key) { return EqualsNoCase(rowCol, key) || EqualsNoCase(colCol, key); };
    const bool byPeriod = needed("periodNumber"), byJournal = needed("jrnID");
    std::vector<std::string_view> keys = {"accID", "companyIdent", "fiscalYear"};
    if (byJournal && !byPeriod) {
      keys.push_back("jrnID");
    } else {
      if (byPeriod || byJournal) keys.push_back("periodNumber");
      if (byJournal) keys.push_back("jrnID");
    }
    std::string text;
    for (std::string_view k : keys) text += (text.empty() ? "" : ", ") + Q(k);
    return text;
  }

  void Pivot() {
    if (def_.rowField.empty() || def_.colField.empty())
      throw FilterRefused("Kies voor een draaitabel zowel een rijveld als een kolomveld.");
    const std::string rowCol = Column(def_.rowField);
    const std::string colCol = Column(def_.colField);
    const std::string op = AsciiLower(def_.operation);
    std::string aggregate, otherwise = "NULL";
    char letter = 'R';
    // Sums add the decimals as stored, without a binary tail.
    if (op == "som") {
      aggregate = "exact_sum";
      otherwise = "0";
    } else if (op == "gemiddeld") {
      aggregate = "AVG";
    } else if (op == "hoogste") {
      aggregate = "MAX";
    } else if (op == "laagste") {
      aggregate = "MIN";
    } else if (op == "aantal") {
      aggregate = "exact_sum";
      otherwise = "0";
      letter = 'I';
    }
    std::string valueExpr = "1";
    if (!aggregate.empty() && op != "aantal") {
      if (def_.valueField.empty()) throw FilterRefused("Kies voor de draaitabel een waardeveld.");
      valueExpr = PivotExpr(Column(def_.valueField));
    }
    // An average adds up floating point in the order it meets the lines, so
    // it is taken over the lines themselves.
    if (op == "gemiddeld")
      PivotOverLines(rowCol, colCol, aggregate, otherwise, letter, valueExpr);
    else
      PivotOverGroups(rowCol, colCol, op, aggregate, otherwise, letter, valueExpr);
  }

  // The company and year columns a pivot adds to keep administrations
  // apart: the ones it does not already have as row or column.
  std::vector<std::string> ApartColumns(const std::string& rowCol, const std::string& colCol) const {
    std::vector<std::string> apart;
    if (!Has("companyIdent") || !Has("fiscalYear")) return apart;
    for (const char* name : {"companyIdent", "fiscalYear"}) {
      const std::string col = Column(name);
      if (!EqualsNoCase(col, rowCol) && !EqualsNoCase(col, colCol)) apart.push_back(col);
    }
    return apart;
  }

  // One aggregate per column value over every line of the row.
  void PivotOverLines(const std::string& rowCol, const std::string& colCol, const std::string& aggregate,
                      const std::string& otherwise, char letter, const std::string& valueExpr) {
    // Rows without a value and rows with an empty one form one row.
    const std::string rowExpr = "IFNULL(" + PivotExpr(rowCol) + ", '')";
    const std::string colExpr = PivotExpr(colCol);
    std::vector<ColumnValue> values = PivotColumnValues(colExpr, false);

    out_.sql = "SELECT " + rowExpr + " AS " + quoteIdent(rowCol);
    out_.letters += 'S';
    // Lines of several administrations: a row per company and year as well
    // where the table holds more than one, so that one account or period of
    // two companies or years is never one total.
    std::string groupApart;
    for (const std::string& col : ApartColumns(rowCol, colCol)) {
      if (!Varies(col)) continue;
      out_.sql += ", " + Q(col) + " AS " + quoteIdent(col);
      out_.letters += 'S';
      groupApart += ", " + Q(col);
    }
    for (ColumnValue& v : values) {
      Poll(control_);
      // Rows of other column values are left out of an average.
      // The column of an empty value takes the rows without one (NULL) too.
      if (v.value.text.empty()) {
        out_.sql += ", " + aggregate + "(CASE WHEN IFNULL(" + colExpr + ", '') = '' THEN " + valueExpr + " ELSE " +
                    otherwise + " END) AS " + quoteIdent(Alias(v));
      } else {
        out_.sql += ", " + aggregate + "(CASE WHEN " + colExpr + " = ? THEN " + valueExpr + " ELSE " + otherwise +
                    " END) AS " + quoteIdent(Alias(v));
        out_.params.push_back(std::move(v.value));
      }
      out_.letters += letter;
    }
    out_.sql += " FROM " + T_ + Join();
    Conditions();
    out_.sql += " GROUP BY " + rowExpr + groupApart;
  }

  static std::string Alias(const ColumnValue& v) {
    std::string alias = sColnaam(v.value.text);
    return alias.empty() ? "LEEG" : alias;
  }

  // The lines are grouped once by row value, company, year and column value
  // (in the order of an index where one serves), or taken from the stored
  // sums kept by those keys; each column of a row is then added up from its
  // few groups. The groups keep NULL apart from an empty value, as the
  // stored sums do; the columns join them again.
  void PivotOverGroups(const std::string& rowCol, const std::string& colCol, const std::string& op,
                       const std::string& aggregate, const std::string& otherwise, char letter,
                       const std::string& valueExpr) {
    const bool stored = StoredSumsServe(rowCol, colCol, op);
    out_.storedSums = stored;
    const std::string rowExpr = PivotExpr(rowCol);
    const std::string colExpr = PivotExpr(colCol);
    std::vector<ColumnValue> values = PivotColumnValues(colExpr, stored);

    // What one group holds of the value: the stored rows are named as the
    // lines, so the keys, conditions and signs read them unchanged.
    // A group's sum is its exact decimal text, so that the columns' totals
    // of groups come to the cent as a total of the lines would.
    std::string groupValue = "NULL", groupCount = "COUNT(*)";
    std::string columnAggregate = op == "som" ? "exact_sum_of_subtotals" : aggregate;
    if (stored) {
      if (op == "som")
        groupValue = "exact_subtotals(" + Q(SignMarker(Column("amnt")).empty() ? "amnt_total" : "saldo_total") + ")";
      groupCount = "SUM(" + Q("lines") + ")";
    } else if (op == "som") {
      groupValue = "exact_subtotal(" + valueExpr + ")";
    } else if (op == "hoogste") {
      groupValue = "MAX(" + valueExpr + ")";
    } else if (op == "laagste") {
      groupValue = "MIN(" + valueExpr + ")";
    }

    out_.sql = "SELECT IFNULL(g.r, '') AS " + quoteIdent(rowCol);
    out_.letters += 'S';
    std::string inner = "SELECT " + rowExpr + " AS r", innerKeys = rowExpr, outerKeys = "IFNULL(g.r, '')";
    int position = 1;
    int apartNumber = 0;
    for (const std::string& col : ApartColumns(rowCol, colCol)) {
      // With the ledger joined, whether the administrations differ is
      // asked of the lines the conditions take in, joined or not.
      if (joinAccounts_ && !Varies(col)) continue;
      const std::string name = "a" + std::to_string(apartNumber++);
      inner += ", " + Q(col) + " AS " + name;
      innerKeys += ", " + Q(col);
      outerKeys += ", g." + name;
      out_.sql += ", g." + name + " AS " + quoteIdent(col);
      out_.letters += 'S';
      if (!joinAccounts_) out_.shownWhereDiffering.push_back(position);
      ++position;
    }
    inner += ", " + colExpr + " AS k, " + groupValue + " AS v, " + groupCount + " AS n FROM " +
             (stored ? std::string(analysis::kLineSumsTable) + " AS " + T_ : T_ + Join());
    innerKeys += ", " + colExpr;
    if (stored) innerKeys = StoredGroupKeys(rowCol, colCol);

    if (!aggregate.empty()) {
      // A count adds up the groups' line counts, the other operations take
      // the groups' values; a group of another column value counts as 0 in
      // a sum or a count and is left out of a lowest and a highest value.
      const std::string taken = op == "aantal" ? "g.n" : "g.v";
      for (ColumnValue& v : values) {
        Poll(control_);
        // The column of an empty value takes the groups without one (NULL) too.
        if (v.value.text.empty()) {
          out_.sql += ", " + columnAggregate + "(CASE WHEN IFNULL(g.k, '') = '' THEN " + taken + " ELSE " +
                      otherwise + " END) AS " + quoteIdent(Alias(v));
        } else {
          out_.sql += ", " + columnAggregate + "(CASE WHEN g.k = ? THEN " + taken + " ELSE " + otherwise + " END) AS " +
                      quoteIdent(Alias(v));
          out_.params.push_back(std::move(v.value));
        }
        out_.letters += letter;
      }
    }
    out_.sql += " FROM (" + inner;
    Conditions();
    out_.sql += " GROUP BY " + innerKeys + ") AS g GROUP BY " + outerKeys + " ORDER BY " + outerKeys;
  }

  // Whether the lines the conditions take in hold more than one value of
  // the column.
  bool Varies(const std::string& column) {
    const auto [where, params] = ConditionText();
    const std::string from = " FROM " + T_ + where;
    db::Statement st = conn_.prepare("SELECT EXISTS (SELECT 1" + from + (where.empty() ? " WHERE " : " AND ") +
                                     Q(column) + " IS NOT (SELECT " + Q(column) + from + " LIMIT 1))");
    std::vector<BoundValue> twice = params;
    twice.insert(twice.end(), params.begin(), params.end());
    BindAll(st, twice);
    return st.step() && st.getInt(0) != 0;
  }

  enum class ValueKind { Text, Number, Date };

  ValueKind KindOf(const std::string& column) const {
    if (HoldsDates(column)) return ValueKind::Date;
    for (const db::ColumnInfo& c : conn_.columns(table_))
      if (EqualsNoCase(c.name, column)) return HoldsNumbers(column, c.type) ? ValueKind::Number : ValueKind::Text;
    return ValueKind::Text;
  }

  // A condition's value as the user wrote it, bound as the field compares:
  // a number as a Dutch user writes it ("1.000" is a thousand, "1000,50"
  // has decimals; "1,000" is refused as either), a date written
  // day first or year first ("15-02-2017") as its stored text.
  BoundValue Typed(const std::string& value, ValueKind kind, const std::string& field) const {
    if (kind == ValueKind::Number) {
      const AmountReading r = ReadTypedNumber(value);
      if (r.kind == AmountReading::Kind::Refused && r.reason == kTypedNumberAmbiguous)
        throw FilterRefused("De waarde \"" + value + "\" bij veld \"" + field + "\" kan twee dingen betekenen: " +
                            TypedNumberAdvice(value) + ".");
      if (r.kind != AmountReading::Kind::Number)
        throw FilterRefused("De waarde \"" + value + "\" bij veld \"" + field +
                            "\" is geen getal. Schrijf bijvoorbeeld 1000,50.");
      BoundValue b{BoundValue::Kind::Real, r.text};
      b.real = std::stod(r.text);
      return b;
    }
    if (kind == ValueKind::Date) {
      const std::optional<CalendarDate> d = ReadUserDate(Trim(value));
      if (!d)
        throw FilterRefused("De waarde \"" + value + "\" bij veld \"" + field +
                            "\" is geen datum. Schrijf bijvoorbeeld 15-02-2017.");
      return {BoundValue::Kind::Text, IsoDateText(*d)};
    }
    return {BoundValue::Kind::Text, value};
  }

  void Conditions() {
    auto [where, params] = ConditionText();
    out_.sql += where;
    for (auto& p : params) out_.params.push_back(std::move(p));
  }

  // " WHERE ..." of the conditions with their parameters in order.
  std::pair<std::string, std::vector<BoundValue>> ConditionText() const {
    std::string sql;
    std::vector<BoundValue> params;
    bool first = true;
    for (const FilterCondition& c : def_.conditions) {
      Poll(control_);
      const std::string column = Column(c.field);
      const ValueKind kind = KindOf(column);
      const std::string stored = Q(column);
      // A stored date may carry a time after its day.
      const std::string field = kind == ValueKind::Date ? "SUBSTR(" + stored + ", 1, 10)" : stored;
      // No value: NULL, or an empty text.
      const std::string missing = "(" + stored + " IS NULL OR " + stored + " = '')";
      const std::string op = AsciiLower(c.op);
      std::string test;
      if (op == "gelijk aan" || op == "ongelijk aan") {
        const bool equal = op == "gelijk aan";
        // An empty value (the picker's entry for lines without one) stands
        // for a missing value, NULL or empty.
        bool empty = false;
        std::vector<BoundValue> values;
        for (const std::string& piece : splitwaarde(c.value)) {
          if (piece.empty() || (kind != ValueKind::Text && Trim(piece).empty()))
            empty = true;
          else
            values.push_back(Typed(piece, kind, c.field));
        }
        std::string list;
        if (!values.empty()) {
          list = field + (equal ? " IN (" : " NOT IN (");
          for (std::size_t i = 0; i < values.size(); ++i) {
            list += i ? ", ?" : "?";
            params.push_back(std::move(values[i]));
          }
          list += ")";
        }
        if (list.empty())
          test = equal ? missing : "NOT " + missing;
        else if (equal)
          test = empty ? "(" + list + " OR " + missing + ")" : list;
        else
          test = empty ? "(" + list + " AND NOT " + missing + ")" : "(" + list + " OR " + missing + ")";
      } else if (op == "bevat" || op == "bevat niet") {
        // The typed text is matched as it stands: "21%" and "BTW_H" are no patterns.
        test = "IFNULL(" + stored + ", '')" + (op == "bevat" ? " LIKE ? ESCAPE '\\'" : " NOT LIKE ? ESCAPE '\\'");
        params.push_back({BoundValue::Kind::Text, LikeContaining(c.value)});
      } else if (op == "groter dan" || op == "kleiner dan") {
        test = field + (op == "groter dan" ? " > ?" : " < ?");
        params.push_back(Typed(c.value, kind, c.field));
      } else {
        throw FilterRefused("De conditie \"" + c.op + "\" bij veld \"" + c.field + "\" is onbekend.");
      }
      sql += (first ? " WHERE " : " AND ") + test;
      first = false;
    }
    return {sql, params};
  }

  db::Connection& conn_;
  const FilterDefinition& def_;
  const database::TaskControl* control_;
  std::string table_, T_;
  std::vector<std::string> columns_;
  bool fin_ = false;
  bool joinAccounts_ = false;
  std::size_t rowColumnsEnd_ = 0;
  FilterStatement out_;
};

}  // namespace

bool ConditionComparesNumbers(std::string_view field, std::string_view declared) {
  return !HoldsDates(field) && HoldsNumbers(field, declared);
}

FilterStatement BuildFilterStatement(db::Connection& conn, const FilterDefinition& def,
                                     const database::TaskControl* control) {
  return Builder(conn, def, control).Build();
}

void BindAll(db::Statement& st, const std::vector<BoundValue>& params) {
  int i = 0;
  for (const BoundValue& p : params) {
    ++i;
    switch (p.kind) {
      case BoundValue::Kind::Text:
        st.bind(i, p.text);
        break;
      case BoundValue::Kind::Integer:
        st.bind(i, p.integer);
        break;
      case BoundValue::Kind::Real:
        st.bind(i, p.real);
        break;
      case BoundValue::Kind::Null:
        st.bind(i, db::null);
        break;
    }
  }
}

}  // namespace sorvex::filters
