#include "filters/filter_statement.h"

#include <sqlite3.h>

#include <algorithm>

#include "core/amount_text.h"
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

    out_.sql = "SELECT ";
    if (def_.pivot)
      PivotSelect();
    else
      FilterSelect();
    out_.sql += " FROM " + T_;
    if (joinAccounts_)
      out_.sql += " INNER JOIN Grootboek ON (" + Q("accID") + "=Grootboek.accID) AND (" + Q("companyIdent") +
                  "=Grootboek.companyIdent) AND (" + Q("fiscalYear") + "=Grootboek.fiscalYear)";
    Conditions();
    if (def_.pivot) out_.sql += " GROUP BY " + rowExpr_ + groupApart_;
    out_.table = table_;
    out_.everyRow = !def_.pivot && !joinAccounts_ && def_.conditions.empty();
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
    out_.rowColumns = out_.sql.substr(std::string("SELECT ").size());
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

  std::vector<ColumnValue> PivotColumnValues(const std::string& colExpr) {
    std::vector<ColumnValue> values;
    db::Statement st = conn_.prepare("SELECT DISTINCT " + colExpr + " FROM " + T_);
    std::int64_t longest = 0;
    bool emptySeen = false;
    while (values.size() < kPivotColumnLimit && st.step()) {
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
    for (ColumnValue& v : values) v.key = AsciiLower(Repeat(" ", longest - CharLength(v.value.text)) + v.value.text);
    // Right-aligned keys: shorter values first, so whole numbers come in
    // order of size; equal keys keep the order the database gave.
    std::stable_sort(values.begin(), values.end(),
                     [](const ColumnValue& a, const ColumnValue& b) { return a.key < b.key; });
    return values;
  }

  void PivotSelect() {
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
    // Rows without a value and rows with an empty one form one row.
    rowExpr_ = "IFNULL(" + PivotExpr(rowCol) + ", '')";
    const std::string colExpr = PivotExpr(colCol);
    std::vector<ColumnValue> values = PivotColumnValues(colExpr);

    out_.sql += rowExpr_ + " AS " + quoteIdent(rowCol);
    out_.letters += 'S';
    // Lines of several administrations: a row per company and year as well
    // where the table holds more than one, so that one account or period of
    // two companies or years is never one total. A dimension the pivot
    // already has is not repeated.
    if (Has("companyIdent") && Has("fiscalYear")) {
      for (const char* name : {"companyIdent", "fiscalYear"}) {
        const std::string col = Column(name);
        if (EqualsNoCase(col, rowCol) || EqualsNoCase(col, colCol) || !Varies(col)) continue;
        out_.sql += ", " + Q(col) + " AS " + quoteIdent(col);
        out_.letters += 'S';
        groupApart_ += ", " + Q(col);
      }
    }
    if (aggregate.empty()) return;  // an unknown operation shows the row field only
    for (ColumnValue& v : values) {
      Poll(control_);
      std::string alias = sColnaam(v.value.text);
      if (alias.empty()) alias = "LEEG";
      // Rows of other column values count as 0 in a sum or a count and are
      // left out of an average, a lowest and a highest value.
      // The column of an empty value takes the rows without one (NULL) too.
      if (v.value.text.empty()) {
        out_.sql += ", " + aggregate + "(CASE WHEN IFNULL(" + colExpr + ", '') = '' THEN " + valueExpr + " ELSE " +
                    otherwise + " END) AS " + quoteIdent(alias);
      } else {
        out_.sql += ", " + aggregate + "(CASE WHEN " + colExpr + " = ? THEN " + valueExpr + " ELSE " + otherwise +
                    " END) AS " + quoteIdent(alias);
        out_.params.push_back(std::move(v.value));
      }
      out_.letters += letter;
    }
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
  // a number read with a decimal point or comma ("1000,50"), a date written
  // day first or year first ("15-02-2017") as its stored text.
  BoundValue Typed(const std::string& value, ValueKind kind, const std::string& field) const {
    if (kind == ValueKind::Number) {
      AmountReading r = ReadAmount(value);
      if (r.kind == AmountReading::Kind::Refused) r = ReadUserAmount(value);
      if (r.kind != AmountReading::Kind::Number && r.kind != AmountReading::Kind::Repaired)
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
        test = "IFNULL(" + stored + ", '')" + (op == "bevat" ? " LIKE ?" : " NOT LIKE ?");
        params.push_back({BoundValue::Kind::Text, "%" + c.value + "%"});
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
  std::string table_, T_, rowExpr_, groupApart_;
  std::vector<std::string> columns_;
  bool fin_ = false;
  bool joinAccounts_ = false;
  FilterStatement out_;
};

}  // namespace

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
