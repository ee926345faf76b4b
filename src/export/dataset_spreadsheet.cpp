/*
 * Saves a result table as an ODS package or as one or more XLSX workbooks. WriteDatasetFile checks
 * the target, has the table read in full and hands it to an ODSwrite, whose two writers walk the
 * same flat cell list and let Classify decide what each cell becomes. Both add a notes sheet when
 * there is something to explain, and fill a SaveReport that SaveMessage turns into text for the
 * user. ExportSharedDataset runs this as a task on the shared table and file. Progress goes to the
 * shared row counter, and a cancel request is polled between rows and leaves as an exception.
 */
#include "export/dataset_spreadsheet.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/amount_text.h"
#include "core/error_report.h"
#include "core/module_state.h"
#include "core/number_text.h"
#include "core/output_target.h"
#include "core/stored_date.h"
#include "database/engine_text.h"
#include "export/export_failure.h"
#include "export/ods_content.h"
#include "export/ods_package.h"
#include "export/xlsx_writer.h"

namespace sorvex::ods {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;

namespace {

constexpr std::int64_t kPollRows = 4096;
constexpr std::int64_t kMaxSheetRows = 1048575;  // below the header row

// What a cell becomes, by its column's type code. Nothing a cell holds is
// dropped: a text that is not what its column promises is written as text.
struct TypedCell {
  enum Kind { Empty, Text, Amount, Whole, Date } kind = Empty;
  // A view of the characters handed to Classify, which must outlive the cell; value below owns its
  // text.
  std::string_view text;
  double number = 0;
  CalendarDate date;
  std::string value;  // a number's plain form, as the cell stores it
};

TypedCell numberCell(std::string_view t, TypedCell::Kind kind) {
  AmountReading r = ReadAmount(t);
  if (r.kind == AmountReading::Kind::Number || r.kind == AmountReading::Kind::Repaired)
    return {kind, t, ReadNumber(r.text), {}, std::move(r.text)};
  return {TypedCell::Text, t, 0, {}};
}

TypedCell Classify(std::int64_t type, std::string_view t) {
  if (t.empty()) return {};
  switch (type) {
    case kTypeAmount:
      return numberCell(t, TypedCell::Amount);
    case kTypeWhole:
      return numberCell(t, TypedCell::Whole);
    case kTypeDate:
      // A date with a time stays as stored: a cell of the day would drop it.
      if (StoredTimeDropped(t)) return {TypedCell::Text, t, 0, {}};
      if (auto d = ReadStoredDate(t)) return {TypedCell::Date, t, 0, *d};
      return {TypedCell::Text, t, 0, {}};
    // The first letter gives the type and is cut off: "R12" becomes an amount of 12 and "Sabc" the
    // text "abc". A single character alone gives an empty cell. With an unknown letter the whole
    // value, letter included, is kept as text.
    case kTypePerCell: {
      const std::string_view rest = t.substr(1);
      if (rest.empty()) return {};
      switch (t.front()) {
        case 'S': case 's': return {TypedCell::Text, rest, 0, {}};
        case 'R': case 'r': return numberCell(rest, TypedCell::Amount);
        case 'I': case 'i': return numberCell(rest, TypedCell::Whole);
        default: return {TypedCell::Text, t, 0, {}};
      }
    }
    default:  // text, code, yes/no and codes we do not know
      return {TypedCell::Text, t, 0, {}};
  }
}

// Runs before the first cell is written in either format. It throws PackageError for XLSX too, so
// WriteDatasetFile has to catch both error types around both writers.
void checkColumns(const Dataset& ds) {
  if (ds.colcount > kSheetWidth)
    throw PackageError(0, "de tabel heeft " + std::to_string(ds.colcount) + " kolommen; een werkblad heeft er ten hoogste " +
                              std::to_string(kSheetWidth));
}

void pollCancel(const database::TaskControl* control) {
  if (control) database::ThrowIfCancelled(*control);
}

// The lines of the notes sheet of one file, each a row of one or two cells.
using NoteRows = std::vector<std::vector<std::string>>;

// `part` and `parts` from 1; `parts` 1 for a file that is not split.
NoteRows NotesOf(std::string_view notes, std::int64_t emptied, const std::vector<std::pair<std::string, std::string>>& asText,
                 std::int64_t part, std::int64_t parts, std::int64_t firstRow, std::int64_t lastRow,
                 const fs::path& output) {
  NoteRows rows;
  for (std::size_t start = 0; start < notes.size();) {
    // The last line may lack a newline: find then gives npos, which min turns into the end of the
    // text. Blank lines add no row, so "a", an empty line and "b" give two rows.
    const std::size_t end = std::min(notes.find('\n', start), notes.size());
    if (end > start) rows.push_back({std::string(notes.substr(start, end - start))});
    start = end + 1;
  }
  if (parts > 1) {
    rows.push_back({"Dit is deel " + std::to_string(part) + " van " + std::to_string(parts) + " (rij " +
                    std::to_string(firstRow) + " tot en met " + std::to_string(lastRow) +
                    " van de lijst): meer rijen passen niet op één werkblad. De delen heten " +
                    xlsx::PartFileName(output, 1).filename().string() + " tot en met " +
                    xlsx::PartFileName(output, parts).filename().string() + "."});
  }
  if (emptied > 0)
    rows.push_back({std::to_string(emptied) + (emptied == 1 ? " bedragcel is" : " bedragcellen zijn") +
                    " met opzet leeg gelaten; bij elke cel staat als opmerking waarom."});
  if (!asText.empty()) {
    rows.push_back({std::to_string(asText.size()) +
                    (asText.size() == 1 ? " getal heeft" : " getallen hebben") +
                    " meer dan 15 cijfers, meer dan een getalcel bewaart; ze staan als tekst in hun cel, zodat ze "
                    "exact zijn:"});
    for (const auto& [cell, value] : asText) rows.push_back({cell, value});
  }
  return rows;
}

// The content document of a table, in tables of at most
// kDatasetRowsPerTable data rows, each with its own header row.
std::int64_t writeContent(const Dataset& ds, LineSink& sink, std::int64_t perTable,
                          const database::TaskControl* control, std::string_view notes, SaveReport* report) {
  checkColumns(ds);
  ContentWriter w(sink);
  const std::int64_t cols = ds.colcount;
  const auto cells = static_cast<std::int64_t>(ds.CellCount());
  std::vector<std::int64_t> types(static_cast<std::size_t>(cols));
  for (std::int64_t c = 1; c <= cols; ++c) types[static_cast<std::size_t>(c - 1)] = ds.GetType(c);

  w.BeginDocument();
  std::int64_t rows = 0, k = 0, table = 0, emptied = 0;
  // The cells lie in one list, row after row, and k runs on across the tables. Testing at the end
  // gives a result without cells one table with its header row. With 3 columns, 7 cells and
  // perTable 2, the first table takes 6 cells and the second takes one, followed by two blanks.
  do {
    w.BeginTable(++table);
    w.BeginHeaderRow();
    for (std::int64_t c = 1; c <= cols; ++c) w.HeaderCell(ds.GetHead(c));
    w.EndRow(cols);
    std::int64_t inTable = 0;
    while (k < cells && inTable < perTable) {
      w.BeginRow();
      ++inTable;
      ADF::iADFcurrent.store(++rows);
      std::int64_t c = 0;
      for (; c < cols && k < cells; ++c, ++k) {
        const TypedCell cell = Classify(types[static_cast<std::size_t>(c)], ds.CellAt(static_cast<std::size_t>(k)));
        switch (cell.kind) {
          case TypedCell::Empty:
            // The row counts through the whole result, not within the table. Because rows was
            // already raised for this row, both positions start at 1.
            if (const std::string_view why = ds.EmptiedReason(rows, c + 1); !why.empty()) {
              w.NotedEmptyCell(why);
              ++emptied;
            } else {
              w.EmptyCell();
            }
            break;
          case TypedCell::Text: w.TextCell(cell.text); break;
          // The value keeps the decimals the result holds; the shown text has
          // two, or none for a whole number.
          case TypedCell::Amount: w.NumberCell(cell.number, AmountValue(cell.number, cell.value), 2); break;
          case TypedCell::Whole: w.NumberCell(cell.number, cell.value, 0); break;
          case TypedCell::Date: w.DateCell(cell.date.year, cell.date.month, cell.date.day); break;
        }
      }
      // A table whose cells end inside a row still gets a whole row.
      for (; c < cols; ++c) w.EmptyCell();
      w.EndRow(cols);
      if (rows % kPollRows == 0) pollCancel(control);
    }
    w.EndTable(kSheetHeight - inTable - 2);
  } while (k < cells);
  // Collected after the data tables, because the ContentWriter finds out while writing which
  // numbers have to become text. Each one goes to the error report as well as to the notes.
  std::vector<std::pair<std::string, std::string>> asText;
  for (const TextNumber& t : w.TextNumbers()) {
    asText.emplace_back(t.table + "!" + t.cell, t.value);
    // As the XLSX sheet names its own.
    ErrorModule::AddERRORrow("Bedrag als tekst geschreven (een getalcel bewaart 15 cijfers, dit bedrag heeft er meer): blad " +
                             t.table + ", cel " + t.cell + ": " + t.value);
    ErrorModule::bIsError.store(true);
  }
  // ODS output stays one file divided into tables, so the notes are made for part 1 of 1, and the
  // row range and file name go unused.
  const NoteRows said = NotesOf(notes, emptied, asText, 1, 1, 0, 0, {});
  if (!said.empty()) {
    w.BeginNamedTable(kNotesSheet);
    w.BeginHeaderRow();
    w.HeaderCell(kNotesSheet);
    w.EndRow(1);
    for (const auto& row : said) {
      w.BeginRow();
      for (const std::string& text : row) w.TextCell(text);
      w.EndRow(static_cast<std::int64_t>(row.size()));
    }
    w.EndTable(kSheetHeight - static_cast<std::int64_t>(said.size()) - 1);
  }
  w.EndDocument();
  if (report) {
    report->emptiedCells += emptied;
    report->numbersAsText.insert(report->numbersAsText.end(), asText.begin(), asText.end());
  }
  return rows;
}

// Lets writeContent stream into a ScratchFile. It holds a reference, so the file must outlive the
// sink.
class ScratchSink : public LineSink {
 public:
  explicit ScratchSink(ScratchFile& f) : f_(f) {}
  void Write(std::string_view bytes) override { f_.Write(bytes); }

 private:
  ScratchFile& f_;
};

fs::path scratchFolderFor(const ODSwrite& w) {
  if (!w.scratchFolder.empty()) return w.scratchFolder;
  // Beside the output, as its own temporary file.
  const fs::path folder = w.fODSfileOUT.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

std::string ODSwrite::ODSmaakMinetype() { return MimetypeText(); }
std::string ODSwrite::ODSmaakMetaXML() { return MetaText(std::time(nullptr)); }
std::string ODSwrite::ODSmaakStyles() { return StylesText(); }
std::string ODSwrite::ODSmaakManifest() { return ManifestText(); }
std::string ODSwrite::escapeXMLdata(std::string_view text) { return sorvex::escapeXMLdata(text); }
std::string ODSwrite::MakeValidUTF8(std::string_view text) { return sorvex::MakeValidUTF8(text); }

std::string ODSwrite::ODSmaakContent() {
  StringSink sink;
  iRowCount = writeContent(*datasetIN, sink, rowsPerTable, control, notes, report);
  // A return does not move a member of a local by itself; without the move the whole document
  // would be copied.
  return std::move(sink.text);
}

void ODSwrite::ODSmaakContentfile(ScratchFile& file) {
  ScratchSink sink(file);
  iRowCount = writeContent(*datasetIN, sink, rowsPerTable, control, notes, report);
  // Closed here so that the document is complete on disk before WritePackage reads it by its path.
  file.Close();
}

void ODSwrite::maakODSbestand() {
  // A ready content file is packed as it stands, without datasetIN, and adds nothing to the
  // report. The flag is cleared only after success: when WritePackage throws it stays set, and a
  // new call uses the same file again.
  if (CONTENTinFILE) {
    WritePackage(fODSfileOUT, fContentFile);
    CONTENTinFILE = false;
    return;
  }
  if (!datasetIN) throw PackageError(0, "geen tabel om te schrijven");
  // The limit counts cells, not rows: 500001 cells are still built in memory, 500002 go through
  // the scratch file.
  if (static_cast<std::int64_t>(datasetIN->CellCount()) <= kInMemoryCells) {
    const std::string content = ODSmaakContent();
    WritePackage(fODSfileOUT, std::string_view(content));
  } else {
    // A large table streams into a private file, packed and then removed.
    ScratchFile scratch(scratchFolderFor(*this));
    ODSmaakContentfile(scratch);
    WritePackage(fODSfileOUT, scratch.path());
  }
  if (report) report->files.push_back(fODSfileOUT);
}

// Makes one pass over the cells and starts a new workbook whenever the part in hand is full.
// openPart first closes the workbook before it, and the last one is closed after the loop. The
// limit is capped at what a sheet holds below its header.
void ODSwrite::XLSXcreate(std::int64_t rowsPerPart) {
  const Dataset& ds = *datasetIN;
  checkColumns(ds);
  const std::int64_t cols = ds.colcount;
  const auto cells = static_cast<std::int64_t>(ds.CellCount());
  const std::int64_t perPart = rowsPerPart <= 0 ? kMaxSheetRows : std::min(rowsPerPart, kMaxSheetRows);
  // Both divisions round up: 7 cells in 3 columns are 3 rows, and 2500 rows at 1000 per part are 3
  // parts. Without columns the row count is 0, which avoids dividing by zero.
  const std::int64_t rowsInAll = cols > 0 ? (cells + cols - 1) / cols : 0;
  const bool split = rowsInAll > perPart;
  const std::int64_t parts = split ? (rowsInAll + perPart - 1) / perPart : 1;
  ADF::sADFstatus = std::string("HEAD");
  ADF::iADFcurrent.store(0);

  std::vector<std::int64_t> types(static_cast<std::size_t>(cols));
  for (std::int64_t c = 1; c <= cols; ++c) types[static_cast<std::size_t>(c - 1)] = ds.GetType(c);

  struct Formats {
    xlsx::FormatId text, header, date, amount, whole;
  } f{};
  std::unique_ptr<xlsx::Workbook> book;
  xlsx::Sheet* sheet = nullptr;
  std::int64_t part = 0, inPart = 0, rows = 0, emptied = 0, firstRow = 1;
  // The notes sheet of the part in hand, then the part saved.
  const auto closePart = [&] {
    std::vector<std::pair<std::string, std::string>> asText;
    for (const auto& [cell, value] : sheet->NumbersAsText()) asText.emplace_back(sheet->name() + "!" + cell, value);
    // Without a split, part stays 0 and is passed as 1.
    const NoteRows said = NotesOf(notes, emptied, asText, std::max<std::int64_t>(part, 1), parts, firstRow, rows, fODSfileOUT);
    if (!said.empty()) {
      xlsx::Sheet& sheetOfNotes = book->addSheet(kNotesSheet);
      sheetOfNotes.writeString(0, 0, kNotesSheet, f.header);
      sheetOfNotes.setColumnWidth(0, 0, 60.0);
      sheetOfNotes.setColumnWidth(1, 1, 24.0);
      for (std::size_t r = 0; r < said.size(); ++r)
        for (std::size_t c = 0; c < said[r].size(); ++c)
          sheetOfNotes.writeString(static_cast<std::uint32_t>(r + 1), static_cast<std::uint16_t>(c), said[r][c], f.text);
    }
    book->save();
    if (report) {
      report->files.push_back(book->target());
      report->emptiedCells += emptied;
      report->numbersAsText.insert(report->numbersAsText.end(), asText.begin(), asText.end());
    }
    emptied = 0;
    firstRow = rows + 1;
  };
  // Formats and sheet belong to one workbook, so every part adds its own and sets f and sheet
  // again. What they held for the former workbook must not be used in the next.
  const auto openPart = [&] {
    if (book) closePart();
    xlsx::Options o;
    o.constantMemory = true;
    book = std::make_unique<xlsx::Workbook>(split ? xlsx::PartFileName(fODSfileOUT, ++part) : fODSfileOUT, o);
    xlsx::FormatSpec text;
    text.align = xlsx::Align::Left;
    f.text = book->addFormat(text);
    xlsx::FormatSpec header = text;
    header.bold = true;
    f.header = book->addFormat(header);
    xlsx::FormatSpec date = text;
    date.numFormat = "yyyy-mm-dd";
    f.date = book->addFormat(date);
    xlsx::FormatSpec amount = text;
    amount.align = xlsx::Align::Right;
    amount.builtinNumFormat = 4;
    f.amount = book->addFormat(amount);
    xlsx::FormatSpec whole = amount;
    whole.builtinNumFormat = 3;
    f.whole = book->addFormat(whole);
    sheet = &book->addSheet("Mutaties");
    sheet->showGridlines(true);
    // Columns count from 0 here. The cap matters for a table of full width, where cols itself
    // would lie beyond the last column.
    if (cols > 0)
      sheet->setColumnWidth(1, static_cast<std::uint16_t>(std::min<std::int64_t>(cols, kSheetWidth - 1)), 14.0);
    inPart = 0;
  };
  openPart();
  for (std::int64_t k = 0; k < cells; ++k) {
    const std::int64_t c = k % cols;
    if (c == 0) {
      // A new part opens only when a further row arrives, so an exact multiple leaves no empty
      // last part: 2000 rows at 1000 per part make two.
      if (inPart == perPart) openPart();
      if (inPart == 0)
        for (std::int64_t h = 0; h < cols; ++h)
          sheet->writeString(0, static_cast<std::uint16_t>(h), ds.GetHead(h + 1), f.header);
      // The header has row 0, so the raised counter is also the sheet row of this data row, 1 for
      // the first of a part.
      ++inPart;
      ADF::iADFcurrent.store(++rows);
      if (rows % kPollRows == 0) pollCancel(control);
    }
    const TypedCell cell = Classify(types[static_cast<std::size_t>(c)], ds.CellAt(static_cast<std::size_t>(k)));
    const auto r = static_cast<std::uint32_t>(inPart);
    const auto col = static_cast<std::uint16_t>(c);
    bool ok = true;
    switch (cell.kind) {
      case TypedCell::Empty:
        // A cell emptied on purpose gets its reason as a comment. One that was simply empty is not
        // written, and ok stays true.
        if (const std::string_view why = ds.EmptiedReason(rows, c + 1); !why.empty()) {
          ok = sheet->writeComment(r, col, why);
          ++emptied;
        }
        break;
      case TypedCell::Text: ok = sheet->writeString(r, col, cell.text, f.text); break;
      case TypedCell::Amount: ok = sheet->writeNumber(r, col, cell.number, f.amount, cell.value); break;
      case TypedCell::Whole: ok = sheet->writeNumber(r, col, cell.number, f.whole, cell.value); break;
      case TypedCell::Date: ok = sheet->writeDate(r, col, cell.date.year, cell.date.month, cell.date.day, f.date); break;
    }
    // Ends the export instead of leaving the value out. The row named counts through the whole
    // list, not within the part.
    if (!ok)
      throw xlsx::Error("rij " + std::to_string(rows) + ", kolom " + ds.GetHead(c + 1) +
                        ": de waarde past niet in een cel");
  }
  // A table without rows still shows what it would hold.
  if (rows == 0)
    for (std::int64_t h = 0; h < cols; ++h)
      sheet->writeString(0, static_cast<std::uint16_t>(h), ds.GetHead(h + 1), f.header);
  // The last or only workbook is still open here and has not been saved yet.
  closePart();
  flat::NameEarlierParts(fODSfileOUT, ".XLSX", split ? part : 0);
}

std::string WriteDatasetFile(const Dataset& table, const fs::path& output, bool ods,
                             const database::TaskControl* control, std::string_view notes, SaveReport* report) {
  if (const std::string problem = OutputTargetProblem(output); !problem.empty()) return problem;
  // A list read as it is shown is read whole first: a page that a
  // correction holds would otherwise be written as empty rows.
  if (!table.ReadEveryPage())
    return "De lijst kon niet helemaal uit de werkdatabase worden gelezen: een bewerking houdt die bezet. Er is geen "
           "bestand geschreven; probeer het zo opnieuw.";
  ODSwrite w;
  w.datasetIN = &table;
  w.fODSfileOUT = output;
  w.control = control;
  w.notes = std::string(notes);
  w.report = report;
  // database::TaskCancelled is not caught here, so a cancel reaches the caller as an exception and
  // not as a message.
  try {
    if (ods)
      w.maakODSbestand();
    else
      w.XLSXcreate(ADF::ISplitSET.load());
  } catch (const PackageError& e) {
    return "Het bestand kon niet worden geschreven: " + std::string(e.what());
  } catch (const xlsx::Error& e) {
    return "Het bestand kon niet worden geschreven: " + std::string(e.what());
  }
  return {};
}

database::TaskOutcome ExportSharedDataset(database::TaskControl& control) {
  // Table, path and notes are taken into locals before the task body runs, so replacing the shared
  // values later does not change what is saved. The choice between ODS and XLSX is read inside the
  // body.
  const ADF::DatasetPtr table = ADF::Dshare.get();
  const fs::path output = ADF::Fshare.get();
  if (!table || output.empty()) return {database::TaskEnd::Failed, "Er is geen tabel of bestand om op te slaan.", 0};
  control.iUITVtotaal = table->rowcount;
  const std::string notes = ADF::sNotesShare.get();
  return database::RunTask(control, [&]() -> database::TaskOutcome {
    SaveReport report;
    const std::string error = WriteDatasetFile(*table, output, ADF::bODS.load(), &control, notes, &report);
    if (!error.empty()) return {database::TaskEnd::Failed, error, 0};
    return {database::TaskEnd::Completed, SaveMessage(report, output), ADF::iADFcurrent.load()};
  });
}

std::string SaveMessage(const SaveReport& report, const fs::path& chosen) {
  std::string out;
  // A single file under the chosen name adds nothing to the message. Otherwise the user has to be
  // told the names, because the chosen file was not written.
  const bool elsewhere = report.files.size() > 1 || (report.files.size() == 1 && report.files.front() != chosen);
  if (elsewhere) {
    out = "De lijst heeft meer rijen dan één werkblad houdt en is opgeslagen in " + std::to_string(report.files.size()) +
          " bestanden in de map " + chosen.parent_path().string() + "; het gekozen bestand " +
          chosen.filename().string() + " zelf is niet geschreven:";
    for (const fs::path& f : report.files) out += "\n" + f.filename().string();
  }
  if (!report.numbersAsText.empty()) {
    if (!out.empty()) out += "\n\n";
    const std::size_t n = report.numbersAsText.size();
    out += std::to_string(n) + (n == 1 ? " getal heeft" : " getallen hebben") +
           " meer dan 15 cijfers, meer dan een getalcel van een werkblad bewaart, en " + (n == 1 ? "staat" : "staan") +
           " daarom als tekst in " + (n == 1 ? "zijn" : "hun") + " cel, zodat " + (n == 1 ? "het" : "ze") +
           " exact " + (n == 1 ? "is" : "zijn") + " (ook genoemd op het blad " + std::string(kNotesSheet) + "):";
    constexpr std::size_t kNamed = 20;
    // Names the first 20 at most: with 23 numbers the list ends in "en 3 meer".
    for (std::size_t i = 0; i < n && i < kNamed; ++i)
      out += "\n" + report.numbersAsText[i].first + ": " + report.numbersAsText[i].second;
    if (n > kNamed) out += "\nen " + std::to_string(n - kNamed) + " meer.";
  }
  return out;
}

}  // namespace sorvex::ods
