// Anonymising a real export and clients whose names are written in every
// Dutch form, then writing every output kind: a name the run replaced, or
// the client's name in any form, is gone from the working database and from
// every file written afterwards, or the check lists where it stands. Each
// output is searched by this test's own patterns, not by the check.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "export/csv_journal_export.h"
#include "export/gdpdu_export.h"
#include "export/ods_journal_export.h"
#include "formats/clair/clair_writer.h"
#include "formats/fec/fec_flat_writer.h"
#include "export/xlsx_journal_export.h"
#include "formats/xaf3/xaf3_writer.h"
#include "support/data_folder_scope.h"
#include "support/sample_import.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/zip_check.h"
#include "tools/privacy/anonymise.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvex;
using namespace sorvex::tools;

const char* const kBananaSample = "xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml";

// XML's character references read back: the five named ones and numbers
// (decimal or hexadecimal) as UTF-8.
std::string OutputsUnescaped(const std::string& text) {
  static const std::pair<const char*, const char*> named[] = {
      {"&apos;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool done = false;
    for (const auto& [from, to] : named)
      if (text.compare(i, std::strlen(from), from) == 0) {
        out += to;
        i += std::strlen(from);
        done = true;
        break;
      }
    if (!done && text.compare(i, 2, "&#") == 0) {
      const std::size_t semi = text.find(';', i);
      const bool hex = i + 2 < text.size() && (text[i + 2] == 'x' || text[i + 2] == 'X');
      if (semi != std::string::npos && semi - i < 10) {
        const unsigned long cp = std::stoul(text.substr(i + (hex ? 3 : 2), semi - i - (hex ? 3 : 2)), nullptr, hex ? 16 : 10);
        if (cp < 0x80) {
          out += static_cast<char>(cp);
        } else if (cp < 0x800) {
          out += static_cast<char>(0xC0 | (cp >> 6));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
          out += static_cast<char>(0xE0 | (cp >> 12));
          out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        i = semi + 1;
        done = true;
      }
    }
    if (!done) out += text[i++];
  }
  return out;
}

std::string OutputsLower(std::string text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  return text;
}

// A pattern as a whole word: no letter or digit right before or after.
std::regex OutputsWordPattern(const std::string& pattern, bool anyCase = true) {
  const auto flags = anyCase ? std::regex::ECMAScript | std::regex::icase : std::regex::ECMAScript;
  return std::regex("(^|[^A-Za-z0-9])(" + pattern + ")(?![A-Za-z0-9])", flags);
}

// Every match of the pattern, as written.
std::vector<std::string> OutputsMatches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) out.push_back((*it)[2].str());
  return out;
}

using OutputsCell = std::tuple<std::string, std::string, std::int64_t>;  // table, column, rowid

// Every text cell of every table but the check's own hashes.
std::map<OutputsCell, std::string> OutputsTextCells(const fs::path& file) {
  std::map<OutputsCell, std::string> out;
  db::Connection c(file, db::OpenMode::ReadOnly);
  std::vector<std::string> tables;
  for (auto st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table'"); st.step();)
    if (st.getText(0) != kRememberedNames) tables.push_back(st.getText(0));
  for (const auto& table : tables) {
    std::vector<std::string> columns;
    for (auto st = c.prepare("SELECT name FROM pragma_table_info('" + table + "')"); st.step();)
      columns.push_back(st.getText(0));
    for (auto st = c.prepare("SELECT rowid, * FROM \"" + table + "\""); st.step();)
      for (std::size_t k = 0; k < columns.size(); ++k)
        if (st.columnType(static_cast<int>(k) + 1) == SQLITE_TEXT)
          out[{table, columns[k], st.getInt(0)}] = st.getText(static_cast<int>(k) + 1);
  }
  return out;
}

// An XML file declared in ISO-8859-1 or Windows-1252 as UTF-8 (the
// letters a name is written with are the same in both).
std::string OutputsAsUtf8(const std::string& bytes) {
  const std::string head = OutputsLower(bytes.substr(0, bytes.find("?>") == std::string::npos ? 0 : bytes.find("?>")));
  if (head.rfind("<?xml", 0) != 0 || (head.find("8859-1") == std::string::npos && head.find("1252") == std::string::npos))
    return bytes;
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// The files the program writes from the working database afterwards, each
// as the text a reader gets from it.
std::map<std::string, std::string> OutputsWritten(const fs::path& data, const fs::path& folder) {
  std::map<std::string, std::string> out;
  const auto run = [&](const char* kind, const fs::path& file, const std::function<bool()>& write) {
    ErrorModule::ResetERROR();
    job::BeginJob();
    fs::remove(file);
    EXPECT_TRUE(write()) << kind << ": " << ErrorModule::ReportText();
    if (const auto entries = test::ZipEntriesText(file)) out[kind] = OutputsUnescaped(*entries);
    else out[kind] = OutputsUnescaped(OutputsAsUtf8(test::ReadFile(file)));
  };
  run("CSV", folder / "uit.csv", [&] { return flat::WriteCsvJournal(data, folder / "uit.csv", {}); });
  run("XLSX", folder / "uit.xlsx", [&] { return flat::WriteXlsxJournal(data, folder / "uit.xlsx", 1000000); });
  run("GDPdU", folder / "uit.zip", [&] { return gdpdu::WriteGdpdu(data, folder / "uit.zip"); });
  run("XAF 3.2", folder / "uit.xaf", [&] { return xaf3::WriteXAF3(data, folder / "uit.xaf", "32"); });
  run("ODS", folder / "uit.ods", [&] { return flat::WriteOdsJournal(data, folder / "uit.ods"); });
  run("ADF", folder / "uit.adf", [&] { return clair::WriteFlatFile(data, folder / "uit.adf"); });
  run("FEC", folder / "uit.txt", [&] { return fec::WriteFecFlat(data, folder / "uit.txt"); });
  return out;
}

class AnonymisedOutputs : public ::testing::Test {
 protected:
  // The names are remembered under the settings' check key.
  sorvex::test::SettingsFixture settings_;
  void SetUp() override {
    DeclaratiesADF::sFILTERentity = std::string();
    DeclaratiesADF::sFILTERyear = std::string();
    DeclaratiesADF::sADFmainType = std::string("FIN");
  }
  // The Banana sample read from the client's folder `client` (a folder
  // named like the package that wrote it, as users name them).
  void ReadBanana(const std::string& client) {
    SORVEX_NEED_TEST_DATA(test::TestData(kBananaSample));
    const fs::path folder = dir_ / "Klanten" / client / "2018";
    fs::create_directories(folder);
    const fs::path copy = folder / fs::path(kBananaSample).filename();
    fs::copy_file(test::TestData(kBananaSample), copy);
    ASSERT_TRUE(test::ReadSampleInto(copy, data())) << ErrorModule::ReportText();
  }
  fs::path data() const { return dir_ / "data.sqlite"; }
  std::set<OutputsCell> Listed(const AnonOutcome& out) const {
    std::set<OutputsCell> listed;
    for (const auto& p : out.left.places) listed.insert({p.table, p.column, p.row});
    return listed;
  }

  test::TempDir dir_;
  test::DataFolderScope folder_{dir_.path()};
};

// The public Banana export keeps its relations' persons in the contact
// field (8 of 9 without a relation name) and names them in sub-ledger
// accounts and descriptions. With the header and the relations ticked,
// every one still readable is listed, in every place; with every group
// ticked none is left in the database or in any file written afterwards.
TEST_F(AnonymisedOutputs, EveryContactOfTheBananaSampleIsGoneFromEveryOutputOrListed) {
  ReadBanana("Banana");
  if (HasFatalFailure() || IsSkipped()) return;
  // A person as one place: given name, "Van" and surname together.
  const std::regex persons = OutputsWordPattern(
      "((matthijs|pieter|annelies|pierre|cees|wim|jan|jean) +)?(van +)?"
      "(bekkum|schenk|dupont|lepage|manen|vermaas|pietersen|vermeulen)|matthijs|annelies|pierre|cees");
  const AnonOutcome first = Anonymise(data(), AnonChoice{true, true, false, false, false});
  ASSERT_EQ(first.end, AnonEnd::NamesLeft) << AnonMessage(first);
  // The test's own search of the database: each cell and each occurrence.
  std::set<OutputsCell> holding;
  std::size_t occurrences = 0;
  std::set<std::string> readable;
  for (const auto& [cell, text] : OutputsTextCells(data())) {
    const auto found = OutputsMatches(text, persons);
    if (found.empty()) continue;
    holding.insert(cell);
    occurrences += found.size();
    for (const auto& f : found) readable.insert(OutputsLower(f));
  }
  // Still in the ledger's sub-ledger accounts and the lines' descriptions.
  for (const char* name : {"van bekkum", "annelies schenk", "pierre dupont", "lepage", "manen", "pieter vermaas",
                           "pietersen", "vermeulen"})
    EXPECT_TRUE(readable.count(name)) << name;
  std::set<std::string> tables;
  for (const auto& cell : holding) tables.insert(std::get<0>(cell) + "." + std::get<1>(cell));
  EXPECT_EQ(tables, (std::set<std::string>{"Grootboek.accDesc", "Transacties.desc", "Transactieregels.Trdesc",
                                           "Transactieregels.desc"}));
  // Every place the test finds is listed, and counted once per occurrence.
  const std::set<OutputsCell> listed = Listed(first);
  for (const auto& cell : holding)
    if (first.left.places.size() == first.left.placeCount) EXPECT_TRUE(listed.count(cell)) << std::get<0>(cell) << "." << std::get<1>(cell) << " " << std::get<2>(cell);
  EXPECT_EQ(first.left.placeCount, occurrences) << AnonMessage(first);
  // The package's name is no place of the client "Banana".
  for (const auto& p : first.left.places) EXPECT_NE(p.column, "softwareDesc") << AnonMessage(first);
  const std::string message = AnonMessage(first);
  EXPECT_EQ(message.rfind("Anoniemisering niet voltooid: de naam van de klant of van een relatie is nog op " +
                              std::to_string(occurrences) + " plaatsen te lezen",
                          0),
            0u)
      << message;
  EXPECT_EQ(message.find("uitgevoerd"), std::string::npos) << message;
  // A person readable in a written file is one the database still holds.
  for (const auto& [kind, text] : OutputsWritten(data(), dir_.path())) {
    SCOPED_TRACE(kind);
    const auto found = OutputsMatches(text, persons);
    EXPECT_FALSE(found.empty());
    for (const auto& f : found) EXPECT_TRUE(readable.count(OutputsLower(f))) << f;
  }

  // Every group: "uitgevoerd", and no person in the database or any output.
  const AnonOutcome all = Anonymise(data(), AnonChoice{true, true, true, true, true});
  EXPECT_EQ(all.end, AnonEnd::Done) << AnonMessage(all);
  EXPECT_EQ(AnonMessage(all).rfind("Anoniemisering uitgevoerd!", 0), 0u);
  for (const auto& [cell, text] : OutputsTextCells(data()))
    EXPECT_EQ(OutputsMatches(text, persons), std::vector<std::string>{}) << std::get<0>(cell) << "." << std::get<1>(cell);
  for (const auto& [kind, text] : OutputsWritten(data(), dir_.path()))
    EXPECT_EQ(OutputsMatches(text, persons), std::vector<std::string>{}) << kind;
}

// Clients whose names descriptions write in the genitive, with the legal
// form otherwise or dropped, inside hyphenated compounds, e-mail and web
// addresses. With the header alone ticked each such description is listed
// with each of its places (and "bakkers" is no place of anyone); with every
// group ticked none is left anywhere.
TEST_F(AnonymisedOutputs, EveryFormOfTheClientsNameIsListedOrGone) {
  struct OutputsText {
    const char* text;
    std::size_t places;  // of the client's name, as a reader counts them
  };
  struct OutputsClient {
    const char* name;
    const char* pattern;  // this test's own reading of the name's forms
    std::vector<OutputsText> texts;
    bool anyCase = true;  // whether the pattern holds in any letter case
  };
  const std::vector<OutputsClient> clients = {
      {"Jansen-Bakker VOF",
       "jansen[- ]?bakker('?s'?)?( ?(vof|v\\.o\\.f\\.))?",
       {{"Jansen-Bakkers winkel", 1},
        {"Levering Jansen-Bakker-filiaal en Jansen-Bakker's bus", 2},
        {"mail info@jansenbakker.nl", 1},
        {"www.jansen-bakker.nl", 1},
        {"Jansen Bakker v.o.f. factuur 12", 1},
        {"brood van de bakkers", 0}}},
      {"Otto Mode B.V.",
       "otto ?mode('?s'?)?( ?(b\\.?v\\.?))?",
       {{"Otto Modes actie", 1}, {"Otto Modes' actie", 1}, {"zie www.ottomode.nl", 1}, {"Otto Mode BV en otto mode bv", 2}}},
      {"Café 't Hoekje",
       "(caf(e|\xC3\xA9) ?)?('|\xE2\x80\x99)?t ?hoekje('?s)?",
       {{"'t Hoekjes terras", 1},
        {"Café 't Hoekje's omzet", 1},
        {"Cafe t Hoekje", 1},
        {"www.cafethoekje.nl", 1},
        {"het hoekje", 0}}},
      {"De Vries & Zn.",
       "de ?vries('|s)?( ?(&|en)? ?(zn\\.?|zonen))?",
       {{"De Vries en Zn. levering", 1},
        {"De Vries & Zonen", 1},
        {"devriesenzn@gmail.com", 1},
        {"www.devrieszonen.nl", 1},
        {"Huur De Vries", 1}}},
      // The genitive without an apostrophe only with the name's capital.
      {"Bakker",
       "[Bb]akker('s|s')?|BAKKER'?S?|Bakkers",
       {{"Bakkers brood", 1}, {"de bakkers van Delft", 0}, {"Bakker's winkel en BAKKER", 2}, {"bakkers", 0}},
       false},
  };
  ReadBanana("Banana");
  if (HasFatalFailure() || IsSkipped()) return;
  const fs::path base = dir_ / "banana.sqlite";
  fs::copy_file(data(), base);
  for (const OutputsClient& k : clients) {
    SCOPED_TRACE(k.name);
    fs::remove(data());
    fs::copy_file(base, data());
    std::map<std::int64_t, std::size_t> expected;  // Transactieregels rowid -> places
    {
      db::Connection c(data());
      c.execute("UPDATE Algemeen SET companyName = ?", std::string(k.name));
      c.execute("UPDATE Generiek SET info = ? WHERE lower(veld) LIKE 'sourcefile%'",
                "/srv/Klanten/" + std::string(k.name) + "/2018/export.xaf");
      std::int64_t row = 0;
      for (const OutputsText& t : k.texts) {
        row = c.queryInt("SELECT min(rowid) FROM Transactieregels WHERE rowid > ?", row);
        c.execute("UPDATE Transactieregels SET desc = ? WHERE rowid = ?", std::string(t.text), row);
        expected[row] = t.places;
      }
    }
    const std::regex forms = OutputsWordPattern(k.pattern, k.anyCase);
    for (const OutputsText& t : k.texts)
      ASSERT_EQ(OutputsMatches(t.text, forms).size(), t.places) << "the test's own pattern on " << t.text;
    const AnonOutcome header = Anonymise(data(), AnonChoice{true, false, false, false, false});
    ASSERT_EQ(header.end, AnonEnd::NamesLeft) << AnonMessage(header);
    std::set<OutputsCell> holding;
    std::size_t occurrences = 0;
    std::set<std::string> readable;
    for (const auto& [cell, text] : OutputsTextCells(data())) {
      const auto found = OutputsMatches(text, forms);
      if (found.empty()) continue;
      holding.insert(cell);
      occurrences += found.size();
      for (const auto& f : found) readable.insert(f);
      ASSERT_EQ(std::get<0>(cell) + "." + std::get<1>(cell), "Transactieregels.desc") << text;
      EXPECT_EQ(found.size(), expected.at(std::get<2>(cell))) << text;
    }
    EXPECT_EQ(Listed(header), holding) << AnonMessage(header);
    EXPECT_EQ(header.left.placeCount, occurrences) << AnonMessage(header);
    EXPECT_EQ(AnonMessage(header).find("uitgevoerd"), std::string::npos);
    for (const auto& [kind, text] : OutputsWritten(data(), dir_.path())) {
      SCOPED_TRACE(kind);
      const auto found = OutputsMatches(text, forms);
      EXPECT_FALSE(found.empty());
      for (const auto& f : found) EXPECT_TRUE(readable.count(f)) << f;
    }
    const AnonOutcome all = Anonymise(data(), AnonChoice{true, true, true, true, true});
    EXPECT_EQ(all.end, AnonEnd::Done) << AnonMessage(all);
    for (const auto& [cell, text] : OutputsTextCells(data()))
      EXPECT_EQ(OutputsMatches(text, forms), std::vector<std::string>{}) << std::get<0>(cell) << "." << std::get<1>(cell);
    for (const auto& [kind, text] : OutputsWritten(data(), dir_.path()))
      EXPECT_EQ(OutputsMatches(text, forms), std::vector<std::string>{}) << kind;
  }
}

// This test's own reading of the everyday forms of the names below: any
// case for the forms with a prefix, initials or a form of address; the
// surname alone only with its capital, not opening a sentence.
std::size_t OwnPersonPlaces(std::string text) {
  static const std::regex anyCase = OutputsWordPattern(
      "(p\\.?j\\.? |p\\. )?(de heer |fam\\. |maatschap )?de ?wit|van der linden(-smit)?|lindensmit|"
      "(bakkerij )?ons ?genoegen|(stg\\. )?'t anker|(van )?de groot|degroot|van den berg|vandenberg");
  static const std::regex capital = OutputsWordPattern("Wit|Groot|Linden-Smit|Berg", false);
  std::size_t count = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), anyCase), end; it != end; ++it) {
    ++count;
    const auto at = static_cast<std::size_t>(it->position(2));
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(at),
              text.begin() + static_cast<std::ptrdiff_t>(at + it->length(2)), '#');
  }
  for (std::sregex_iterator it(text.begin(), text.end(), capital), end; it != end; ++it) {
    const auto at = static_cast<std::size_t>(it->position(2));
    const std::size_t after = at + static_cast<std::size_t>(it->length(2));
    const bool opensSentence = at == 0 && after + 1 < text.size() && text[after] == ' ' &&
                               std::islower(static_cast<unsigned char>(text[after + 1]));
    if (!opensSentence) ++count;
  }
  return count;
}

// A package that numbers its relations in the ledger accounts' range: the
// cash, bank and interim accounts share their numbers with relations, its
// cash journal is "KAS" and its transactions "KAS.2018.001". None of that
// is a name. The client and the relations hold persons' and businesses'
// names, written in descriptions in every everyday form: with the header
// and relations ticked each is listed, and no common word; with every
// group ticked only the journal's description is left (no group covers
// it), and once the user has mended that, "uitgevoerd" and no form in the
// database or any file written.
TEST_F(AnonymisedOutputs, RelationsNumberedAsAccountsAreNoNamesAndEveryEverydayFormIsListedOrGone) {
  ReadBanana("Banana");
  if (HasFatalFailure() || IsSkipped()) return;
  // The sample's own persons away first, so what is listed is this test's.
  ASSERT_EQ(Anonymise(data(), AnonChoice{true, true, true, true, true}).end, AnonEnd::Done);
  struct OwnText {
    const char* text;
    std::size_t places;
  };
  const std::vector<OwnText> texts = {
      {"Advies P.J. de Wit", 1},      {"Nota P. de Wit maart", 1},     {"Huur De Wit", 1},
      {"Brief de heer De Wit", 1},    {"Fam. de Wit kerstpakket", 1},  {"Betaling dewit", 1},
      {"Maatschap De Wit", 1},        {"Kosten fa. Wit", 1},           {"DE WIT", 1},
      {"Wit papier", 0},              {"wit papier", 0},               {"Van der Linden-Smit levering", 1},
      {"Factuur van der Linden", 1},  {"Linden-Smit", 1},              {"onder de linden", 0},
      {"zie www.lindensmit.nl", 1},   {"Brood Ons Genoegen", 1},       {"Bakkerij Ons Genoegen", 1},
      {"mail onsgenoegen.nl", 1},     {"Bakkerij", 0},                 {"'t Anker", 1},
      {"Gift Stg. 't Anker", 1},      {"het anker", 0},                {"groot onderhoud", 0},
      {"Groot onderhoud dak", 0},     {"fa. Groot", 1},                {"De Groot", 1},
      {"berg meubels", 0},            {"Van den Berg", 1},             {"vandenberg", 1},
      {"Kas", 0},                     {"ABN-Amro", 0},                 {"SNS-Bank", 0},
      {"Tussenrek.lonen", 0},         {"Transactienr KAS.2018.001", 0}};
  for (const OwnText& t : texts) ASSERT_EQ(OwnPersonPlaces(t.text), t.places) << "the test's own reading of " << t.text;
  std::map<std::int64_t, std::size_t> expected;  // Transactieregels rowid -> places
  {
    db::Connection c(data());
    const std::string ci = *c.queryText("SELECT companyIdent FROM Algemeen LIMIT 1");
    const std::string fy = *c.queryText("SELECT fiscalYear FROM Algemeen LIMIT 1");
    c.execute("UPDATE Algemeen SET companyName = ?", std::string("Maatschap Dr. P.J. de Wit"));
    c.execute("UPDATE Generiek SET info = ? WHERE lower(veld) LIKE 'sourcefile%'",
              std::string("/srv/Klanten/Maatschap Dr. P.J. de Wit/2018/export.xaf"));
    // Cash, bank and interim accounts on the relations' numbers.
    for (const auto& [id, desc] : std::vector<std::pair<std::string, std::string>>{
             {"1000", "Kas"}, {"1100", "ABN-Amro"}, {"1110", "SNS-Bank"}, {"2020", "Tussenrek.lonen"}})
      c.execute("INSERT INTO Grootboek (accID, accDesc, accTp, companyIdent, fiscalYear) VALUES (?, ?, 'B', ?, ?) "
                "ON CONFLICT (accID, companyIdent, fiscalYear) DO UPDATE SET accDesc = excluded.accDesc",
                id, desc, ci, fy);
    struct Rel {
      const char *id, *name, *contact, *mail, *site;
    };
    for (const Rel& r : std::vector<Rel>{
             {"1000", "Van der Linden-Smit Holding B.V.", nullptr, nullptr, "www.lindensmit.nl"},
             {"1100", "Bakkerij Ons Genoegen", nullptr, "info@onsgenoegen.nl", nullptr},
             {"1110", "Stichting 't Anker", nullptr, nullptr, nullptr},
             {"2020", nullptr, "De Groot", nullptr, nullptr},
             {"2030", nullptr, "Van den Berg", nullptr, nullptr}}) {
      const auto text = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
      c.execute("INSERT INTO Relaties (custSupID, custSupName, contact, eMail, website, companyIdent, fiscalYear) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                std::string(r.id), text(r.name), text(r.contact), text(r.mail), text(r.site), ci, fy);
    }
    c.execute("INSERT INTO Dagboek (jrnID, desc, jrnTp, companyIdent, fiscalYear) VALUES ('KAS', 'Kas', 'C', ?, ?), "
              "('MEM', 'Memoriaal De Wit', 'G', ?, ?)",
              ci, fy, ci, fy);
    // The first transaction once more, in the cash journal on the cash account.
    const std::string first = *c.queryText("SELECT nr FROM Transacties ORDER BY rowid LIMIT 1");
    c.execute("INSERT INTO Transacties (nr, jrnID, desc, periodNumber, trDt, amnt, amntTp, sourceID, userID, "
              "companyIdent, fiscalYear) SELECT 'KAS.2018.001', 'KAS', 'Kas', periodNumber, trDt, amnt, amntTp, "
              "sourceID, userID, companyIdent, fiscalYear FROM Transacties WHERE nr = ? ORDER BY rowid LIMIT 1",
              first);
    c.execute("INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, trDt, Trdesc, nr, accID, desc, amnt, amntTp, "
              "companyIdent, fiscalYear) SELECT 'KAS.2018.001', 'KAS', periodNumber, trDt, 'Kas', nr, "
              "CASE WHEN rowid = (SELECT min(rowid) FROM Transactieregels WHERE Trnr = ?1) THEN '1000' ELSE accID END, "
              "'Kas', amnt, amntTp, companyIdent, fiscalYear FROM Transactieregels WHERE Trnr = ?1 ORDER BY rowid",
              first);
    std::int64_t row = 0;
    for (const OwnText& t : texts) {
      row = c.queryInt("SELECT min(rowid) FROM Transactieregels WHERE rowid > ? AND Trnr != 'KAS.2018.001'", row);
      c.execute("UPDATE Transactieregels SET desc = ? WHERE rowid = ?", std::string(t.text), row);
      expected[row] = t.places;
    }
  }
  const auto ownCells = [&] {
    std::map<OutputsCell, std::size_t> out;
    for (const auto& [cell, text] : OutputsTextCells(data()))
      if (const std::size_t n = OwnPersonPlaces(text); n > 0) out[cell] = n;
    return out;
  };
  const AnonOutcome some = Anonymise(data(), AnonChoice{true, true, false, false, false});
  ASSERT_EQ(some.end, AnonEnd::NamesLeft) << AnonMessage(some);
  std::set<OutputsCell> holding;
  std::size_t occurrences = 0;
  for (const auto& [cell, n] : ownCells()) {
    holding.insert(cell);
    occurrences += n;
    if (std::get<0>(cell) == "Transactieregels" && std::get<1>(cell) == "desc")
      EXPECT_EQ(n, expected.at(std::get<2>(cell)));
  }
  ASSERT_LE(occurrences, 50u);
  EXPECT_EQ(Listed(some), holding) << AnonMessage(some);
  EXPECT_EQ(some.left.placeCount, occurrences) << AnonMessage(some);

  // Every group: only the journal's description is left, and named.
  const AnonOutcome all = Anonymise(data(), AnonChoice{true, true, true, true, true});
  ASSERT_EQ(all.end, AnonEnd::NamesLeft) << AnonMessage(all);
  EXPECT_EQ(Listed(all), (std::set<OutputsCell>{{"Dagboek", "desc",
                                                   db::Connection(data(), db::OpenMode::ReadOnly)
                                                       .queryInt("SELECT rowid FROM Dagboek WHERE jrnID = 'MEM'")}}))
      << AnonMessage(all);
  EXPECT_EQ(all.left.placeCount, 1u) << AnonMessage(all);
  db::Connection(data()).exec("UPDATE Dagboek SET desc = 'Memoriaal' WHERE jrnID = 'MEM'");
  const AnonOutcome done = Anonymise(data(), AnonChoice{true, true, true, true, true});
  EXPECT_EQ(done.end, AnonEnd::Done) << AnonMessage(done);
  EXPECT_EQ(AnonMessage(done).rfind("Anoniemisering uitgevoerd!", 0), 0u);
  EXPECT_EQ(ownCells(), (std::map<OutputsCell, std::size_t>{}));
  // The codes stay, in every file.
  const auto outputs = OutputsWritten(data(), dir_.path());
  for (const auto& [kind, text] : outputs) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(OwnPersonPlaces(text), 0u);
  }
  EXPECT_NE(outputs.at("XAF 3.2").find("KAS.2018.001"), std::string::npos);
}

}  // namespace

namespace {

// Every public financial sample (the menu offers anonymising for financial
// data only), read as a user reads it from a client's folder and
// anonymised with every group ticked: the check names no place. What stays
// (codes, journal and RGS descriptions, the package's name) names nobody.
TEST_F(AnonymisedOutputs, NoSampleLeavesAFalsePlace) {
  const char* const samples[] = {
      "clair/synthetic_CLAIR1.00.00.adf",
      "saft-no/ExampleFile_SAF-T_Financial_999999999_20161125213512.xml",
      "xaf20/banana_auditFile_xaf20.xml",
      "xaf31/rxaf_osFinancials.xaf",
      "xaf32/XmlAuditfileFinancieel3.2_test.xml",
      "xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml",
      "xaf32/rxaf_ExactOnline.xaf",
      "xaf40/pyxaf_example_2024.xaf",
  };
  for (const char* sample : samples) {
    SCOPED_TRACE(sample);
    if (!fs::exists(test::TestData(sample))) continue;
    fs::remove(data());
    const fs::path folder = dir_ / "Klanten" / "Jansen Makelaars" / "2024";
    fs::create_directories(folder);
    const fs::path copy = folder / fs::path(sample).filename();
    fs::remove(copy);
    fs::copy_file(test::TestData(sample), copy);
    ErrorModule::ResetERROR();
    if (!test::ReadSampleInto(copy, data())) {
      ADD_FAILURE() << "not read: " << ErrorModule::ReportText();
      continue;
    }
    const AnonOutcome out = Anonymise(data(), AnonChoice{true, true, true, true, true});
    EXPECT_EQ(out.end, AnonEnd::Done) << AnonMessage(out);
  }
}

}  // namespace
