/*
 * Writes the selected journal lines of the working database to one or more workbooks, each with a
 * "Mutaties" sheet for the lines and an "Auditfile info" sheet about the administrations.
 * WriteXlsxJournal counts the lines, loads the relations and the info rows, and then streams the
 * lines through a RowBuilder, one sheet row per line. ReadInfoRows has to run before the lines,
 * because it also collects the company names the builder is given. Above the split limit a new
 * workbook is begun each time the current one is full. Phase and counters go to the shared ADF
 * state for the progress display; a failure is recorded and returned as false.
 */
#include "export/xlsx_journal_export.h"

#include <cctype>
#include <memory>
#include <optional>

#include "core/amount_text.h"
#include "core/job_control.h"
#include "core/job_phases.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/stored_date.h"
#include "database/format_registry.h"
#include "database/main_filter_selection.h"
#include "database/ravavide.h"
#include "export/csv_journal_export.h"
#include "export/export_failure.h"
#include "export/journal_line_table.h"
#include "export/xlsx_writer.h"

namespace sorvex::flat {

namespace ADF = DeclaratiesADF;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kPollRows = 4096;
constexpr std::string_view kAlgemeenQuery = "SELECT * FROM Algemeen";

// A NULL or a negative column gives no value, which differs from a stored empty text: ReadInfoRows
// skips an optional field that is NULL but lists one that is empty.
std::optional<std::string> optText(const db::Statement& st, int col) {
  if (col < 0 || st.isNull(col)) return std::nullopt;
  return st.getText(col);
}

// SELECT * returns the columns in table order, so they are found by name, with exact case. A
// missing column throws and ends the export as a general failure.
int columnIndex(const db::Statement& st, std::string_view name) {
  for (int i = 0; i < st.columnCount(); ++i)
    if (st.columnName(i) == name) return i;
  throw db::Error(1, "kolom ontbreekt in Algemeen: " + std::string(name));
}

// "yyyy-mm-dd" as three numbers; anything else is 1900-01-01.
// True when the text has the layout yyyy-mm-dd, also when that day does
// not exist; the parts are 1900-01-01 for a text that cannot be read.
bool dateParts(std::string_view t, int& y, int& m, int& d) {
  // Set first, so that each early return leaves the fallback date in place.
  y = 1900, m = 1, d = 1;
  if (t.size() < 10 || t[4] != '-' || t[7] != '-') return false;
  // With only digits in these places the conversions below cannot throw.
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  const int yy = std::stoi(std::string(t.substr(0, 4))), mm = std::stoi(std::string(t.substr(5, 2))),
            dd = std::stoi(std::string(t.substr(8, 2)));
  // "2024-13-05" returns true but keeps 1900-01-01. "2024-02-30" passes, since the length of the
  // month is not checked here; the caller asks ReadStoredDate about that. Text after the tenth
  // character is ignored.
  if (yy < 1900 || mm < 1 || mm > 12 || dd < 1 || dd > 31) return true;
  y = yy, m = mm, d = dd;
  return true;
}

struct Formats {
  xlsx::FormatId text, header, date, amount;
};

// The ids belong to the workbook they were added to, so each new part needs its own call. Every
// format starts from the left-aligned text one.
Formats addFormats(xlsx::Workbook& book) {
  xlsx::FormatSpec text;
  text.align = xlsx::Align::Left;
  Formats f{};
  f.text = book.addFormat(text);
  xlsx::FormatSpec header = text;
  header.bold = true;
  f.header = book.addFormat(header);
  xlsx::FormatSpec date = text;
  date.numFormat = "yyyy-mm-dd";
  f.date = book.addFormat(date);
  xlsx::FormatSpec amount = text;
  amount.align = xlsx::Align::Right;
  amount.builtinNumFormat = 4;
  f.amount = book.addFormat(amount);
  return f;
}

// Title in row 0, heads in row 3, data from row 4. A blank row writes nothing but uses up its row
// number, which separates the administrations; a short row fills only "Veld" and "Info".
void writeInfoSheet(xlsx::Workbook& book, const Formats& f, const std::vector<InfoRow>& rows) {
  auto& sheet = book.addSheet("Auditfile info");
  sheet.setColumnWidth(0, 2, 35.0);
  sheet.setColumnWidth(3, 3, 100.0);
  sheet.writeString(0, 0, "Auditfile info", f.header);
  const char* heads[] = {"companyIdent", "fiscalYear", "Veld", "Info"};
  for (std::uint16_t c = 0; c < 4; ++c) sheet.writeString(3, c, heads[c], f.header);
  std::uint32_t r = 4;
  for (const auto& row : rows) {
    if (!row.blank)
      for (std::uint16_t c = row.shortRow ? 2 : 0; c < 4; ++c) sheet.writeString(r, c, row.cells[c], f.text);
    ++r;
  }
}

}  // namespace

// Returns one block per administration, each closed by a blank row, then the general totals. As a
// side effect it puts each company name into names.
std::vector<InfoRow> ReadInfoRows(db::Connection& conn, CompanyNames& names) {
  std::vector<InfoRow> out;
  // Only the administrations the lines come from: under a filter, the
  // filtered ones.
  auto st = conn.prepare(std::string(kAlgemeenQuery) + database::MainFilterWhere() + " ORDER BY rowid");
  const int cIdent = columnIndex(st, "companyIdent"), cYear = columnIndex(st, "fiscalYear");
  const char* optional[] = {"startDate", "endDate", "curCode", "dateCreated", "softwareDesc", "softwareVersion",
                            "ADFtype", "taxRegistrationCountry"};
  int optionalCols[8];
  for (int i = 0; i < 8; ++i) optionalCols[i] = columnIndex(st, optional[i]);
  const int cName = columnIndex(st, "companyName"), cTax = columnIndex(st, "taxRegIdent"),
            cSource = columnIndex(st, "sourceFileName");
  // The addresses of this administration: its company and its year (a row
  // without a year belongs to every year of its company). Another year of
  // the same company may have moved.
  auto own = conn.prepare(
      "SELECT ADRESsoort, streetname, number, numberExtension, property, city, postalCode, region, country "
      "FROM Adressen WHERE custSupID = '****' AND companyIdent IS ?1 AND ifnull(fiscalYear, '') IN ('', ?2) "
      "ORDER BY rowid");
  // Same order as the query's columns after ADRESsoort: entry i belongs to column i + 1.
  const char* addressCols[] = {"streetname", "number", "numberExtension", "property",
                               "city",       "postalCode", "region", "country"};
  // The sheet names each company by its own identifier, as "Mutaties" does;
  // the code its rows carry may be the program's own.
  CompanyIdentifiers idents;
  idents.Fill(conn);
  while (st.step()) {
    const std::string ident = optText(st, cIdent).value_or(""), year = optText(st, cYear).value_or("");
    const std::string written(idents.Lookup(ident, year));
    const auto add = [&](std::string label, std::string value) {
      out.push_back(InfoRow{{written, year, std::move(label), std::move(value)}});
    };
    const std::string name = optText(st, cName).value_or("");
    add("companyName", name);
    // Filed under the code the rows carry, not under the identifier shown on the sheet.
    names.Add(ident, year, name);
    for (int i = 0; i < 8; ++i)
      if (auto v = optText(st, optionalCols[i])) add(optional[i], *v);
    add("taxRegIdent", optText(st, cTax).value_or(""));
    own.bind(1, ident);
    own.bind(2, year);
    while (own.step()) {
      const std::string kind = optText(own, 0).value_or("");
      // Every kind but S counts as postal, an empty one included. A city in an S address becomes
      // "STREETcity".
      const std::string prefix = (kind == "S" || kind == "s") ? "STREET" : "POSTAL";
      for (int i = 0; i < 8; ++i) {
        const std::string v = optText(own, i + 1).value_or("");
        if (!v.empty()) add(prefix + addressCols[i], v);
      }
    }
    // SQLite takes new bindings only after a reset, so the next administration depends on this.
    own.reset();
    if (auto v = optText(st, cSource)) add("sourceFileName", *v);
    InfoRow blank;
    blank.blank = true;
    out.push_back(blank);
  }
  out.push_back(InfoRow{{"****", "****", "GENERIEK", "-----------"}});
  const char* keys[] = {"linescount", "totaldebit", "totalcredit"};
  std::string values[3];
  const std::string where = database::MainFilterWhere();
  // Without a filter the stored totals cover exactly what is exported, so they are looked up and
  // not counted again.
  if (where.empty()) {
    for (int i = 0; i < 3; ++i) {
      try {
        values[i] = conn.queryText("SELECT info FROM Generiek WHERE veld = ?", keys[i]).value_or("");
      } catch (const db::Error&) {
        values[i].clear();  // no summary table: the totals stay empty
      }
    }
  } else {
    // The totals of the administrations above, counted as the read counts
    // them; the read's own are of everything loaded.
    auto totals = conn.prepare(
        "SELECT count(amnt), total(CASE WHEN amntTp = 'D' THEN amnt ELSE 0 END), "
        "total(CASE WHEN amntTp = 'C' THEN amnt ELSE 0 END) FROM Transactieregels" +
        where);
    // An aggregate without GROUP BY gives one row even when no line matches. count(amnt) skips
    // NULL amounts, and total() gives 0 where sum() would give NULL.
    if (totals.step()) {
      values[0] = std::to_string(totals.getInt(0));
      values[1] = AmountForScreen(totals.getDouble(1));
      values[2] = AmountForScreen(totals.getDouble(2));
    }
  }
  for (int i = 0; i < 3; ++i) {
    InfoRow r{{"", "", keys[i], values[i]}};
    r.shortRow = true;
    out.push_back(r);
  }
  return out;
}

bool WriteXlsxJournal(const fs::path& database, const fs::path& output, std::int64_t splitLimit) {
  ADF::sADFstatus = std::string(job::kPhaseHEAD);
  ADF::iADFcurrent.store(0);
  const std::int64_t limit = ClampedSplitLimit(splitLimit);
  // Declared outside the try, like the statement and the workbook, so that the handlers can tell
  // where the export stood and drop an unfinished book.
  SheetPosition at;
  std::string statement;
  std::optional<db::Connection> conn;
  std::unique_ptr<xlsx::Workbook> book;
  try {
    std::error_code ec;
    if (!fs::is_regular_file(database, ec)) throw db::Error(0, "de werkdatabase bestaat niet: " + database.string());
    ADF::sADFstatus = std::string(job::kPhaseSQL);
    conn.emplace(database, db::OpenMode::ReadOnly);
    // Set before each database step, so that a failure report names the query that was under way.
    statement = FilteredSelectionCount();
    const std::int64_t lineCount = conn->queryInt(statement);
    statement = kRelationQuery;
    ADF::sADFstatus = std::string(job::kPhaseRELA);
    RelationDirectory relations;
    relations.Fill(*conn);
    statement = kAlgemeenQuery;
    CompanyNames companies;
    const auto info = ReadInfoRows(*conn, companies);
    statement = FilteredSelection();
    auto st = conn->prepare(statement);
    // The counters are set before the phase changes, so a display that sees TRAN does not show
    // figures from before.
    ADF::iADFtotal.store(lineCount);
    ADF::iADFcurrent.store(0);
    ADF::sADFstatus = std::string(job::kPhaseTRAN);
    CompanyIdentifiers idents;
    idents.Fill(*conn);
    const RowBuilder builder(relations, companies, idents, '.');
    // With a limit of 100000, 250000 lines give parts of 100000, 100000 and 50000, while exactly
    // 100000 lines stay in one file under the plain output name.
    const bool split = lineCount > limit;

    Formats f{};
    xlsx::Sheet* sheet = nullptr;
    std::int64_t written = 0;
    // Gives every part its own info sheet, placed after "Mutaties". After the reset, f and sheet
    // refer to a workbook that is gone; openPart renews both before they are used again.
    const auto finishPart = [&] {
      writeInfoSheet(*book, f, info);
      book->save();
      book.reset();
    };
    // Saves the previous part first, so only one workbook is open at a time. Part numbers start at
    // 1, and at.row starts again at 0 for each part.
    const auto openPart = [&] {
      if (book) finishPart();
      xlsx::Options o;
      o.constantMemory = true;
      book = std::make_unique<xlsx::Workbook>(split ? xlsx::PartFileName(output, ++at.part) : output, o);
      f = addFormats(*book);
      sheet = &book->addSheet("Mutaties");
      sheet->showGridlines(true);
      sheet->setColumnWidth(1, 52, 14.0);
      at.row = 0;
    };
    const auto writeHeader = [&] {
      for (std::uint16_t c = 0; c < kColumnCount; ++c) sheet->writeString(0, c, kColumns[c].header, f.header);
    };
    // Opened before the loop, so that a selection without lines still gives a workbook.
    openPart();
    Row row;
    MoreDecimalsNote decimals;
    SideNote sides;
    while (st.step()) {
      // Tested when a further line has arrived, not when a part fills up: 200000 lines at a limit
      // of 100000 give two parts and no empty third.
      if (at.row == limit) openPart();
      if (at.row == 0) writeHeader();
      // Row 0 holds the header, so the first line of a part lands in row 1.
      ++at.row;
      builder.Build(st, row);
      const auto r = static_cast<std::uint32_t>(at.row);
      for (std::uint16_t c = 0; c < kColumnCount; ++c) {
        // Counts from 1 and is kept in at, so a failure report can name the cell.
        at.cell = c + 1;
        const Value& v = row[c];
        if (v.text.empty()) continue;
        bool ok = true;
        if (v.kind == CellKind::Number && ReadAmount(v.text).kind == AmountReading::Kind::Number) {
          // The stored text goes along with the converted number.
          ok = sheet->writeNumber(r, c, ReadNumber(v.text), f.amount, v.text);
        } else if (v.kind == CellKind::Number) {
          // A stored text that is no number (an older working database) is
          // shown as it is, never as another number.
          ok = sheet->writeString(r, c, v.text, f.text);
        } else if (v.kind == CellKind::Date) {
          // A text without the yyyy-mm-dd layout makes dateParts return false and is written as
          // 1900-01-01, unless StoredTimeDropped holds it back as text.
          int y, m, d;
          // A day that does not exist (2024-02-30) stays as read, never
          // another day; so does a date with a time, which a cell of the
          // day would drop.
          if ((dateParts(v.text, y, m, d) && !ReadStoredDate(v.text)) || StoredTimeDropped(v.text))
            ok = sheet->writeString(r, c, v.text, f.text);
          else
            ok = sheet->writeDate(r, c, y, m, d, f.date);
        } else {
          ok = sheet->writeString(r, c, v.text, f.text);
        }
        if (!ok)
          throw xlsx::Error("regel " + std::to_string(written + 1) + ", kolom " + std::string(kColumns[c].header) +
                            ": de waarde past niet in een cel");
      }
      // Counts over all parts, unlike at.row, and moves only once the whole line has been written.
      ADF::iADFcurrent.store(++written);
      decimals.Add(row, written);
      sides.Add(st, row, written);
      // Looks for a stop request every 4096 lines; the exception leaves through the job::Stopped
      // handler.
      if (written % kPollRows == 0) job::ThrowIfStopped();
    }
    finishPart();
    // An unsplit export passes 0, as its file carries no part number.
    NameEarlierParts(output, ".XLSX", split ? at.part : 0);
    decimals.Report(true);
    sides.Report();
    ReportUnseparatedAdministrations(*conn, idents, true);
  } catch (const xlsx::Error& e) {
    // Dropped without save(), before the failure is recorded.
    book.reset();
    AddOutputFailure(0, e.what());
    return false;
  } catch (const db::Error&) {
    book.reset();
    // Joins the query and the limit to the part, row and cell already kept in at.
    at.statement = statement;
    at.splitLimit = limit;
    AddGeneralFailure(at);
    return false;
  } catch (const job::Stopped&) {
    // A stop is the user's choice and no failure, so nothing is recorded.
    return false;
  }
  // Stored last and with release order: a thread that reads true with acquire order also sees
  // everything written before it.
  ADF::bADFklaar.store(true, std::memory_order_release);
  return true;
}

// The split limit is read when an export runs, not at registration, so a changed setting counts
// for the next export.
void RegisterXlsxJournalWriter(database::FormatRegistry& registry) {
  registry.SetWriter(database::writecode::kXLSX, [](RAVavide& engine, std::string_view) {
    return WriteXlsxJournal(engine.fDatabase, engine.fAuditfileOUT, ADF::ISplitSET.load());
  });
}

}  // namespace sorvex::flat
