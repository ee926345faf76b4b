/*
 * Drives the workbook writer and judges it from outside, by reading saved files back and by
 * looking at what is left in a temporary folder. A book is built in order: formats are registered,
 * a sheet is added, cells are written and save makes the target file. Refused cells show in a
 * return value, whereas bad sheet names and failed saves throw. Several tests close a block around
 * the book so that its destructor has run before the folder is examined.
 */
#include "export/xlsx_writer.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>


#include <gtest/gtest.h>

#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/xlsx_cells.h"

using sorvex::test::TempDir;
namespace xlsx = sorvex::xlsx;

TEST(XlsxWriter, PartFileNames) {
  // Numbers are padded to three digits and simply grow beyond that, so 1 gives _001 and 1000 gives
  // _1000. One trailing extension is taken off whatever its case, which is why a.xlsx.xlsx keeps
  // its inner .xlsx.
  const std::vector<std::tuple<std::string, std::int64_t, std::string>> cases = {
      {"/d/Transacties.xlsx", 1, "/d/Transacties_001.XLSX"},
      {"/d/Transacties.XLSX", 42, "/d/Transacties_042.XLSX"},
      {"/d/a.xlsx.xlsx", 999, "/d/a.xlsx_999.XLSX"},
      {"/d/zonder", 1000, "/d/zonder_1000.XLSX"},
  };
  for (const auto& [out, n, expected] : cases) EXPECT_EQ(xlsx::PartFileName(out, n).string(), expected);
}

TEST(XlsxWriter, CellsFormatsAndDates) {
  TempDir dir;
  {
    xlsx::Workbook book(dir / "a.xlsx");
    xlsx::FormatSpec date;
    date.numFormat = "yyyy-mm-dd";
    auto fDate = book.addFormat(date);
    xlsx::FormatSpec amount;
    amount.builtinNumFormat = 4;
    amount.bold = true;
    auto fAmount = book.addFormat(amount);
    auto& s = book.addSheet("Blad één");
    EXPECT_TRUE(s.writeString(0, 0, "tekst"));
    EXPECT_TRUE(s.writeNumber(1, 1, -12.5, fAmount));
    EXPECT_TRUE(s.writeDate(2, 2, 2024, 3, 1, fDate));
    // Rows count from zero and a sheet has 1048576 of them, so 1048575 is the last valid row and
    // this one is just outside.
    EXPECT_FALSE(s.writeString(1048576, 0, "buiten het blad"));
    try {
      // The refusal must leave the book usable: the save below succeeds and the file holds the
      // first sheet alone.
      book.addSheet("a/b");
      ADD_FAILURE() << "a sheet name with a slash";
    } catch (const xlsx::Error& e) {
      EXPECT_EQ(std::string(e.what()), "ongeldige bladnaam \"a/b\": de bladnaam bevat een teken dat niet mag "
                                       "([ ] : * ? / \\)");
    }
    book.save();
    EXPECT_THROW(book.save(), xlsx::Error);
  }
  auto x = sorvex::test::ReadXlsx(dir / "a.xlsx");
  ASSERT_EQ(x.sheetNames, std::vector<std::string>{"Blad één"});
  EXPECT_EQ(x.sheets[0]["A1"].value, "tekst");
  EXPECT_EQ(x.sheets[0]["B2"].value, "-12.5");
  EXPECT_EQ(x.sheets[0]["B2"].numFmt, 4);
  EXPECT_TRUE(x.sheets[0]["B2"].bold);
  EXPECT_EQ(x.sheets[0]["C3"].value, "45352");  // serial day of 2024-03-01
}

TEST(XlsxWriter, FailedOrAbandonedWorkbookLeavesNoFile) {
  TempDir dir;
  {
    // The folder is missing from the start, yet making the book and adding a sheet must pass; the
    // error belongs to save.
    xlsx::Workbook book(dir / "missing" / "a.xlsx");
    book.addSheet("x");
    // Said in Dutch with the cause, never the library's English text.
    try {
      book.save();
      ADD_FAILURE() << "saved into a missing folder";
    } catch (const xlsx::Error& e) {
      EXPECT_EQ(std::string(e.what()), "opslaan van " + (dir / "missing" / "a.xlsx").string() +
                                           " mislukt: de map " + (dir / "missing").string() + " bestaat niet");
    }
  }
  {
    xlsx::Workbook book(dir / "b.xlsx");
    book.addSheet("x").writeString(0, 0, "never saved");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(XlsxWriter, RefusesAFolderOrPipeAndRemovesTheFileOfAKilledExport) {
  TempDir dir;
  std::filesystem::create_directory(dir / "map.xlsx");
  // Opening a pipe for writing waits for a reader, so a save that simply opened this target would
  // hang the test.
  ASSERT_EQ(::mkfifo((dir / "pijp.xlsx").c_str(), 0600), 0);
  for (const char* name : {"map.xlsx", "pijp.xlsx"}) {
    xlsx::Workbook book(dir / name);
    book.addSheet("x").writeString(0, 0, "tekst");
    try {
      book.save();
      ADD_FAILURE() << "saved over " << name;
    } catch (const xlsx::Error& e) {
      // rfind from position 0 can match at the very start and nowhere else, so this checks how the
      // message begins.
      EXPECT_EQ(std::string(e.what()).rfind("Het uitvoerbestand is ", 0), 0u) << e.what();
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "map.xlsx"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "pijp.xlsx"));

  // A child that exits at once and is then waited for yields a process number that was real and is
  // now free. Without the wait it would stay a zombie, and its number would still count as in use.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  // The name carries the process number padded to ten digits: 4321 becomes 0000004321, with six
  // zeros in front.
  const auto stale = dir / (".sorvex-" + std::string(10 - std::to_string(child).size(), '0') + std::to_string(child) + "-000000.tmp");
  sorvex::test::WriteFile(stale, "half");
  {
    xlsx::Workbook book(dir / "c.xlsx");
    book.addSheet("x").writeString(0, 0, "tekst");
    book.save();
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "c.xlsx"));
  EXPECT_FALSE(std::filesystem::exists(stale));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 3u) << "the folder, the pipe and the workbook";
}

// The library keeps the rows (constant-memory mode) or the whole sheet (at
// save) in scratch files whose writes it does not check. When the file-size
// limit cuts one off, the save fails in Dutch and the old target stays as it
// was, byte for byte; the compressed workbook alone would fit under the limit.
TEST(XlsxWriter, ScratchFileCutOffByTheFileSizeLimitFailsTheSave) {
  TempDir dir;
  const auto target = dir / "oud.xlsx";
  struct Case {
    bool constantMemory;
    const char* message;
  };
  for (const Case c : {Case{true, "een tijdelijk bestand voor blad \"Mutaties\" kon niet worden geschreven: "
                                  "het bestand wordt groter dan toegestaan"},
                       Case{false, "blad \"Mutaties\" is onvolledig weggeschreven"}}) {
    sorvex::test::WriteFile(target, "the old workbook");
    std::string failure;
    {
      xlsx::Options o;
      o.constantMemory = c.constantMemory;
      xlsx::Workbook book(target, o);
      auto& sheet = book.addSheet("Mutaties");
      // 160000 cells at some 22 bytes of sheet XML or more come to over 3 MB, well past the limit
      // of 1 MiB set below.
      for (std::uint32_t r = 0; r < 40000; ++r)
        for (std::uint16_t col = 0; col < 4; ++col) sheet.writeNumber(r, col, 1.0);
      // Declared after the book, so it is destroyed before the book is, and it covers the save but
      // not the cell writes above.
      const sorvex::test::FileSizeLimit limit(1 << 20);
      try {
        book.save();
      } catch (const xlsx::Error& e) {
        failure = e.what();
      }
    }
    EXPECT_EQ(failure.rfind("opslaan van " + target.string() + " mislukt: ", 0), 0u) << failure;
    EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
    EXPECT_EQ(sorvex::test::ReadFile(target), "the old workbook") << c.constantMemory;
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u) << "only the old workbook";
  }

  // Without the limit the same workbook saves, every row in place.
  {
    xlsx::Options o;
    o.constantMemory = true;
    xlsx::Workbook book(target, o);
    auto& sheet = book.addSheet("Mutaties");
    for (std::uint32_t r = 0; r < 40000; ++r)
      for (std::uint16_t col = 0; col < 4; ++col) sheet.writeNumber(r, col, 1.0);
    book.save();
  }
  EXPECT_EQ(sorvex::test::ReadXlsx(target).sheets[0].count("D40000"), 1u);
}

// A cell the library would drop without a word (a row before the last one in
// constant-memory mode) is refused, not counted as written.
TEST(XlsxWriter, ConstantMemoryRefusesARowItHasPassed) {
  TempDir dir;
  xlsx::Options o;
  o.constantMemory = true;
  xlsx::Workbook book(dir / "a.xlsx", o);
  auto& sheet = book.addSheet("x");
  EXPECT_TRUE(sheet.writeNumber(0, 0, 1));
  EXPECT_TRUE(sheet.writeNumber(5, 0, 2));
  EXPECT_FALSE(sheet.writeNumber(2, 0, 3));
  // Row 5 is still the current row, so it takes another cell; row 2 was passed when row 5 began.
  EXPECT_TRUE(sheet.writeNumber(5, 1, 4));
  book.save();
  const auto cells = sorvex::test::ReadXlsx(dir / "a.xlsx").sheets[0];
  EXPECT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells.count("A3"), 0u);
}
