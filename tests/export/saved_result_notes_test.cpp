// A saved result is the result as its window shows it: the notes above the
// list on a sheet of their own, a note on every amount cell left empty on
// purpose, every amount exact (or written as its exact text and named), and
// every file of a split save named. Each file is read back by the test's own
// readers (or unzipped), never by the writer.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/format_registry.h"
#include "export/dataset_spreadsheet.h"
#include "export/ods_journal_export.h"
#include "export/xlsx_journal_export.h"
#include "export/auto_export.h"
#include "export/form_module.h"
#include "support/auto_export_run.h"
#include "support/ledger_fixture.h"
#include "support/ods_cells.h"
#include "support/temp_dir.h"
#include "support/xlsx_cells.h"

namespace {

using namespace sorvex;
using namespace sorvex::test;
namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;

// A1 books in euros both years, B'2 in euros in 2023 and in dollars in 2024.
const std::map<std::pair<std::string, std::string>, std::string> kSavedNotesCurrency = {
    {{"A1", "2023"}, "EUR"}, {{"A1", "2024"}, "EUR"}, {{"B'2", "2023"}, "EUR"}, {{"B'2", "2024"}, "USD"}};

void AddCurrencyHeaders(const LedgerFixture& f) {
  db::Connection c = f.Open();
  for (const auto& [admin, currency] : kSavedNotesCurrency)
    c.execute("INSERT INTO Algemeen (companyIdent, fiscalYear, curCode) VALUES (?, ?, ?)", admin.first, admin.second,
              currency);
}

// The codes, as the report's first column shows them, whose lines lie in
// administrations of more than one currency: by a walk over the lines.
std::set<std::string> CodesOfTwoCurrencies(const LedgerFixture& f, const std::string& key) {
  std::map<std::string, std::set<std::string>> currencies;
  for (const auto& l : f.lines) {
    Opt code = key == "accID" ? l.acc : key == "custSupID" ? l.cust : Opt(l.jrn.value_or(""));
    if (!code) continue;
    if (key == "jrnID" && code->empty()) code = "[LEEG]";
    currencies[*code].insert(kSavedNotesCurrency.at({l.company, l.year}));
  }
  std::set<std::string> out;
  for (const auto& [code, set] : currencies)
    if (set.size() > 1) out.insert(code);
  return out;
}

std::vector<std::string> NoteLines(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string SheetColumnLetters(std::size_t c) {
  std::string letters;
  for (std::size_t n = c + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

// The comments of the first sheet of an XLSX file, by cell, unzipped.
std::map<std::string, std::string> XlsxComments(const fs::path& file) {
  std::map<std::string, std::string> out;
  std::string xml;
  try {
    xml = ReadZipEntry(file, "xl/comments1.xml");
  } catch (const std::runtime_error&) {
    return out;
  }
  const std::regex comment(R"re(<comment ref="([A-Z]+[0-9]+)"[^>]*>([\s\S]*?)</comment>)re");
  const std::regex run(R"re(<t[^>]*>([^<]*)</t>)re");
  for (auto m = std::sregex_iterator(xml.begin(), xml.end(), comment); m != std::sregex_iterator(); ++m) {
    const std::string body = (*m)[2];
    std::string text;
    for (auto t = std::sregex_iterator(body.begin(), body.end(), run); t != std::sregex_iterator(); ++t) text += (*t)[1];
    out[(*m)[1]] = text;
  }
  return out;
}

// Column A (and B) of the notes sheet of an XLSX file, row by row, below its heading.
std::vector<std::string> XlsxNotes(const XlsxContent& x) {
  std::vector<std::string> out;
  const auto at = std::find(x.sheetNames.begin(), x.sheetNames.end(), "Toelichting");
  if (at == x.sheetNames.end()) return out;
  const auto& cells = x.sheets[static_cast<std::size_t>(at - x.sheetNames.begin())];
  for (int r = 2; cells.count("A" + std::to_string(r)); ++r) {
    std::string line = cells.at("A" + std::to_string(r)).value;
    if (cells.count("B" + std::to_string(r))) line += " = " + cells.at("B" + std::to_string(r)).value;
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> OdsNotes(const std::vector<OdsTable>& tables) {
  std::vector<std::string> out;
  for (const auto& t : tables) {
    if (t.name != "Toelichting") continue;
    const auto texts = t.Texts();
    for (std::size_t r = 1; r < texts.size(); ++r) {
      std::string line = texts[r].empty() ? std::string() : texts[r][0];
      if (texts[r].size() > 1 && !texts[r][1].empty()) line += " = " + texts[r][1];
      out.push_back(line);
    }
  }
  return out;
}

bool NotesHold(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Every report that adds the administrations under the filter up, saved
// without a filter over two years and two currencies: the workbook holds
// the notes its window shows, and each amount cell left empty (an account,
// journal or relation of two currencies) holds no value and a note saying
// why; no other amount cell is empty.
TEST(SavedResultNotes, EveryReportSavedWithoutAFilterSaysWhatItsWindowSays) {
  LedgerFixture f;
  AddCurrencyHeaders(f);
  LedgerFixture::SetFilter({}, {});
  TempDir dir;
  const struct {
    std::int64_t number;
    const char* key;
  } reports[] = {{1, "accID"}, {2, "jrnID"}, {3, "custSupID"}};
  for (const auto& report : reports) {
    SCOPED_TRACE(report.number);
    ADF::sExtraInfo = std::string();
    const Dataset ds = f.Analyse().DSanalyse(report.number);
    const std::string shown = ADF::sExtraInfo.get();
    ADF::sExtraInfo = std::string();
    ASSERT_GT(ds.rowcount, 0);
    const std::set<std::string> mixed = CodesOfTwoCurrencies(f, report.key);
    ASSERT_FALSE(mixed.empty()) << "the fixture mixes currencies";
    // The window's own text names both facts.
    ASSERT_TRUE(NotesHold(NoteLines(shown), "(EUR, USD)")) << shown;
    ASSERT_TRUE(NotesHold(NoteLines(shown), "opgeteld")) << shown;

    std::vector<std::size_t> amounts;
    for (std::int64_t c = 1; c <= ds.colcount; ++c)
      if (ds.GetType(c) == kTypeAmount) amounts.push_back(static_cast<std::size_t>(c - 1));
    for (const bool ods : {false, true}) {
      SCOPED_TRACE(ods ? "ods" : "xlsx");
      const fs::path file = dir / (std::string("rapport") + std::to_string(report.number) + (ods ? ".ods" : ".xlsx"));
      ods::SaveReport said;
      ASSERT_EQ(ods::WriteDatasetFile(ds, file, ods, nullptr, shown, &said), "");
      EXPECT_EQ(said.files, std::vector<fs::path>{file});
      std::int64_t emptied = 0, rows = 0;
      std::vector<std::string> notes;
      const std::string reasonStart = "Leeg gelaten: ";
      if (!ods) {
        const XlsxContent x = ReadXlsx(file);
        ASSERT_EQ(x.sheetNames, (std::vector<std::string>{"Mutaties", "Toelichting"}));
        const auto& cells = x.sheets[0];
        const auto comments = XlsxComments(file);
        for (int r = 2; cells.count("A" + std::to_string(r)); ++r, ++rows) {
          const std::string code = cells.at("A" + std::to_string(r)).value;
          for (std::size_t c : amounts) {
            const std::string ref = SheetColumnLetters(c) + std::to_string(r);
            if (mixed.count(code)) {
              EXPECT_EQ(cells.count(ref), 0u) << ref;
              ASSERT_EQ(comments.count(ref), 1u) << ref;
              EXPECT_EQ(comments.at(ref).rfind(reasonStart, 0), 0u) << comments.at(ref);
              EXPECT_NE(comments.at(ref).find("(EUR, USD)"), std::string::npos) << comments.at(ref);
              ++emptied;
            } else {
              EXPECT_EQ(comments.count(ref), 0u) << ref;
            }
          }
        }
        EXPECT_EQ(static_cast<std::int64_t>(comments.size()), emptied);
        notes = XlsxNotes(x);
      } else {
        const auto tables = ReadOds(file);
        ASSERT_EQ(tables.size(), 2u);
        EXPECT_EQ(tables[0].name, "Blad1");
        for (std::size_t r = 1; r < tables[0].rows.size() && !tables[0].rows[r].cells.empty() &&
                                !tables[0].rows[r].cells[0].type.empty();
             ++r, ++rows) {
          const auto& cells = tables[0].rows[r].cells;
          for (std::size_t c : amounts) {
            if (mixed.count(cells[0].text)) {
              EXPECT_EQ(cells[c].type, "") << r << "," << c;
              EXPECT_EQ(cells[c].text.rfind(reasonStart, 0), 0u) << cells[c].text;
              ++emptied;
            } else {
              EXPECT_EQ(cells[c].type, "float") << r << "," << c;
            }
          }
        }
        notes = OdsNotes(tables);
      }
      EXPECT_EQ(rows, ds.rowcount);
      // The test's own count of emptied cells: rows of a mixed code times the amount columns.
      std::int64_t mixedRows = 0;
      for (std::int64_t r = 1; r <= ds.rowcount; ++r) mixedRows += mixed.count(std::string(ds.Cell(r, 1)));
      EXPECT_EQ(emptied, mixedRows * static_cast<std::int64_t>(amounts.size()));
      EXPECT_EQ(said.emptiedCells, emptied);
      for (const std::string& line : NoteLines(shown)) EXPECT_TRUE(NotesHold(notes, line)) << line;
      EXPECT_TRUE(NotesHold(notes, std::to_string(emptied) + " bedragcellen zijn met opzet leeg gelaten"));
    }
  }
}

// A total of 17 digits from "Proefsaldibalans" keeps its cents in the list
// and in both workbooks: written as its exact text and named by its cell on
// the notes sheet and in what the user is told; every other amount stays a
// number. The journal exports write such a line amount the same way.
TEST(SavedResultNotes, AnAmountOfSeventeenDigitsIsSavedExactAndNamed) {
  LedgerFixture f;
  {
    db::Connection c = f.Open();
    for (const char* side : {"D", "C"})
      c.execute("INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, trDt, accID, amnt, amntTp, companyIdent, "
                "fiscalYear) VALUES ('G1', 'MEM', '1', '2023-01-05', ?, 123456789012345.67, ?, 'A1', '2023')",
                std::string(side) == "D" ? "1000" : "8000", side);
  }
  // The test's own totals in cents.
  std::map<std::string, std::pair<long long, long long>> cents;  // debit, credit per account
  std::map<std::string, long long> signedCents;                   // the saldo: a line of another marker is credit
  for (const auto& l : f.lines) {
    auto& t = cents[l.acc.value_or("")];
    t.first += std::llround(l.Debit() * 100);
    t.second += std::llround(l.Credit() * 100);
    signedCents[l.acc.value_or("")] += std::llround(l.Signed() * 100);
  }
  cents["1000"].first += 12345678901234567LL;
  cents["8000"].second += 12345678901234567LL;
  signedCents["1000"] += 12345678901234567LL;
  signedCents["8000"] -= 12345678901234567LL;
  const auto text = [](long long c) {
    const std::string digits = std::to_string(c < 0 ? -c : c);
    std::string whole = digits.size() > 2 ? digits.substr(0, digits.size() - 2) : "0";
    std::string frac = digits.size() > 2 ? digits.substr(digits.size() - 2) : std::string(2 - digits.size(), '0') + digits;
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    return (c < 0 ? "-" : "") + whole + (frac.empty() ? "" : "." + frac);
  };
  LedgerFixture::SetFilter({}, {});
  ADF::sExtraInfo = std::string();
  const Dataset tb = f.Analyse().DSanalyse(1);
  ADF::sExtraInfo = std::string();
  const std::int64_t kas = tb.SearchRow("1000", 1), omzet = tb.SearchRow("8000", 1);
  ASSERT_GT(kas, 0);
  ASSERT_GT(omzet, 0);
  EXPECT_EQ(tb.GetCell(kas, 6), text(cents["1000"].first));
  EXPECT_EQ(tb.GetCell(omzet, 7), text(cents["8000"].second));

  TempDir dir;
  for (const bool ods : {false, true}) {
    SCOPED_TRACE(ods ? "ods" : "xlsx");
    const fs::path file = dir / (ods ? "proefsaldi.ods" : "proefsaldi.xlsx");
    ods::SaveReport said;
    ASSERT_EQ(ods::WriteDatasetFile(tb, file, ods, nullptr, {}, &said), "");
    const std::string sheet = ods ? "Blad1" : "Mutaties";
    const std::string kasRef = "F" + std::to_string(kas + 1), omzetRef = "G" + std::to_string(omzet + 1);
    const std::vector<std::pair<std::string, std::string>> named{
        {sheet + "!" + kasRef, text(cents["1000"].first)}, {sheet + "!" + omzetRef, text(cents["8000"].second)}};
    std::set<std::pair<std::string, std::string>> expectedNamed(named.begin(), named.end());  // cell, value
    // The saldo of 1000 and 8000 has as many digits.
    for (const std::int64_t row : {kas, omzet}) {
      const long long saldo = signedCents[row == kas ? "1000" : "8000"];
      expectedNamed.insert({sheet + "!H" + std::to_string(row + 1), text(saldo)});
    }
    using Named = std::set<std::pair<std::string, std::string>>;
    EXPECT_EQ(Named(said.numbersAsText.begin(), said.numbersAsText.end()), expectedNamed);
    std::vector<std::string> notes;
    std::size_t numbers = 0, texts = 0;
    if (!ods) {
      const XlsxContent x = ReadXlsx(file);
      const auto& cells = x.sheets[0];
      for (const auto& [ref, value] : expectedNamed) {
        const std::string cell = ref.substr(ref.find('!') + 1);
        EXPECT_FALSE(cells.at(cell).isNumber) << cell;
        EXPECT_EQ(cells.at(cell).value, value) << cell;
      }
      for (const auto& [ref, cell] : cells) {
        if (ref[0] < 'F' || ref[0] > 'H' || ref.size() < 2 || ref.substr(1) == "1") continue;
        (cell.isNumber ? numbers : texts) += 1;
      }
      notes = XlsxNotes(x);
    } else {
      const auto tables = ReadOds(file);
      for (const auto& [ref, value] : expectedNamed) {
        const std::size_t row = std::stoul(ref.substr(ref.find('!') + 2)) - 1;
        const std::size_t col = static_cast<std::size_t>(ref[ref.find('!') + 1] - 'A');
        EXPECT_EQ(tables[0].rows[row].cells[col].type, "string") << ref;
        EXPECT_EQ(tables[0].rows[row].cells[col].text, value) << ref;
      }
      for (std::size_t r = 1; r <= static_cast<std::size_t>(tb.rowcount); ++r)
        for (std::size_t c = 5; c <= 7; ++c) {
          const std::string& type = tables[0].rows[r].cells[c].type;
          if (type == "float") ++numbers;
          else if (type == "string") ++texts;
        }
      notes = OdsNotes(tables);
    }
    EXPECT_EQ(texts, expectedNamed.size());
    EXPECT_GT(numbers, 0u);
    for (const auto& [ref, value] : expectedNamed) EXPECT_TRUE(NotesHold(notes, ref + " = " + value)) << ref;
    const std::string message = ods::SaveMessage(said, file);
    for (const auto& [ref, value] : expectedNamed) EXPECT_NE(message.find(ref + ": " + value), std::string::npos) << message;
  }

  // The journal exports: the line's amount as its exact text, named in the error report.
  DeclaratiesADF::ISplitSET = 1000000;
  for (const bool ods : {false, true}) {
    SCOPED_TRACE(ods ? "journal ods" : "journal xlsx");
    job::BeginJob();  // the state the job runner leaves before a writer runs
    ErrorModule::ResetERROR();
    const fs::path file = dir / (ods ? "regels.ods" : "regels.xlsx");
    ASSERT_TRUE(ods ? flat::WriteOdsJournal(f.data(), file) : flat::WriteXlsxJournal(f.data(), file, 1000000));
    const std::string report = ErrorModule::ReportText();
    std::size_t named = 0;
    for (std::size_t at = report.find("123456789012345.67"); at != std::string::npos;
         at = report.find("123456789012345.67", at + 1))
      ++named;
    // Each cell of the two lines that holds the amount (its side, its saldo).
    std::size_t exact = 0;
    const auto isAmount = [](const std::string& t) { return t == "123456789012345.67" || t == "-123456789012345.67"; };
    if (ods) {
      const auto tables = ReadOds(file);
      for (const auto& row : tables[0].rows)
        for (const auto& cell : row.cells) exact += cell.type == "string" && isAmount(cell.text);
    } else {
      const XlsxContent x = ReadXlsx(file);
      for (const auto& [ref, cell] : x.sheets[0]) exact += !cell.isNumber && isAmount(cell.value);
    }
    EXPECT_GE(exact, 2u);
    EXPECT_EQ(named, exact) << report;
  }
  job::BeginJob();
  ErrorModule::ResetERROR();
}

// A list of more rows than a part may hold is saved in numbered part files;
// every file written is named, each says which part it is, and the chosen
// name itself is said not to exist. One file under the chosen name says
// nothing.
TEST(SavedResultNotes, ASplitSaveNamesEveryFileItWrote) {
  TempDir dir;
  const struct {
    int rows;
    std::int64_t split;
    int files;  // 0: the chosen file alone
  } cases[] = {{7, 3, 3}, {6, 3, 2}, {3, 3, 0}, {2, 0, 0}};
  const std::int64_t before = ADF::ISplitSET.load();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows by " + std::to_string(c.split));
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
    Dataset d;
    d.AddHead("naam", kTypeText);
    for (int r = 0; r < c.rows; ++r) d.AddRow({"r" + std::to_string(r)});
    ADF::ISplitSET = c.split;
    const fs::path chosen = dir / "naam.xlsx";
    ods::SaveReport said;
    ASSERT_EQ(ods::WriteDatasetFile(d, chosen, false, nullptr, {}, &said), "");
    std::set<fs::path> onDisk;
    for (const auto& e : fs::directory_iterator(dir.path())) onDisk.insert(e.path());
    const std::set<fs::path> written(said.files.begin(), said.files.end());
    EXPECT_EQ(onDisk, written);
    const std::string message = ods::SaveMessage(said, chosen);
    if (c.files == 0) {
      EXPECT_EQ(said.files, std::vector<fs::path>{chosen});
      EXPECT_EQ(message, "");
      EXPECT_EQ(ReadXlsx(chosen).sheetNames, std::vector<std::string>{"Mutaties"});
      continue;
    }
    ASSERT_EQ(said.files.size(), static_cast<std::size_t>(c.files));
    EXPECT_FALSE(fs::exists(chosen));
    EXPECT_NE(message.find("naam.xlsx zelf is niet geschreven"), std::string::npos) << message;
    int rowsSeen = 0;
    for (int p = 1; p <= c.files; ++p) {
      char name[32];
      std::snprintf(name, sizeof name, "naam_%03d.XLSX", p);
      EXPECT_EQ(said.files[static_cast<std::size_t>(p - 1)], dir / name);
      EXPECT_NE(message.find(std::string("\n") + name), std::string::npos) << message;
      const XlsxContent x = ReadXlsx(dir / name);
      for (int r = 2; x.sheets[0].count("A" + std::to_string(r)); ++r) ++rowsSeen;
      EXPECT_TRUE(NotesHold(XlsxNotes(x), "Dit is deel " + std::to_string(p) + " van " + std::to_string(c.files)));
    }
    EXPECT_EQ(rowsSeen, c.rows);
  }
  ADF::ISplitSET = before;

  // The task window's save tells the same, with the notes handed over.
  Dataset d;
  d.AddHead("naam", kTypeText);
  for (int r = 0; r < 5; ++r) d.AddRow({"r" + std::to_string(r)});
  ADF::ISplitSET = 2;
  const bool wasOds = ADF::bODS.load();
  ADF::bODS = false;
  ADF::Dshare = std::make_shared<Dataset>(d);
  ADF::Fshare = dir / "taak.xlsx";
  ADF::sNotesShare = std::string("Lijst\nLet op: een notitie.");
  database::TaskControl control;
  const database::TaskOutcome out = ods::ExportSharedDataset(control);
  ADF::ISplitSET = before;
  ADF::bODS = wasOds;
  ADF::sNotesShare = std::string();
  ASSERT_TRUE(out.ok()) << out.error;
  for (const char* name : {"taak_001.XLSX", "taak_002.XLSX", "taak_003.XLSX"}) {
    EXPECT_NE(out.error.find(name), std::string::npos) << out.error;
    EXPECT_TRUE(NotesHold(XlsxNotes(ReadXlsx(dir / name)), "Let op: een notitie.")) << name;
  }
}

// The automated exports count and name the part files of a report too long
// for one sheet, not the name that was not written.
TEST(SavedResultNotes, AnAutomatedExportNamesThePartsOfASplitReport) {
  LedgerFixture f;
  TempDir dir;
  const std::int64_t before = ADF::ISplitSET.load();
  ADF::ISplitSET = 3;
  fs::create_directories(dir / "uit");
  const autoexport::Outcome outcome = RunAutoExport(f.data(), dir / "uit", "A1", "2023", [](auto& e) {
    if (!e.sTag.empty()) e.sFormWaarde = e.sTag == "proefsaldi" ? "true" : "false";
  });
  FormModule::FormData.clear();
  ADF::ISplitSET = before;
  ASSERT_TRUE(outcome.failures.empty()) << outcome.failures.front();
  std::set<fs::path> onDisk;
  for (const auto& e : fs::directory_iterator(dir / "uit")) onDisk.insert(e.path());
  EXPECT_EQ(std::set<fs::path>(outcome.written.begin(), outcome.written.end()), onDisk);
  ASSERT_EQ(outcome.split.size(), 1u);
  const auto& [chosen, parts] = outcome.split.front();
  EXPECT_FALSE(fs::exists(chosen));
  ASSERT_GT(parts.size(), 1u);
  std::size_t rows = 0;
  for (const fs::path& p : parts) {
    const XlsxContent x = ReadXlsx(p);
    for (int r = 2; x.sheets[0].count("A" + std::to_string(r)); ++r) ++rows;
  }
  ADF::sExtraInfo = std::string();
  LedgerFixture::SetFilter({"A1"}, {"2023"});
  EXPECT_EQ(static_cast<std::int64_t>(rows), f.Analyse().DSanalyse(1).rowcount);
  LedgerFixture::SetFilter({}, {});
  const std::string text = autoexport::OutcomeText(outcome);
  EXPECT_NE(text.find("Er zijn " + std::to_string(parts.size()) + " bestanden weggeschreven"), std::string::npos) << text;
  for (const fs::path& p : parts) EXPECT_NE(text.find("- " + p.filename().string()), std::string::npos) << text;
}

}  // namespace
