// Anonymising as an audit firm keeps its files: the client's folder above a
// year folder and a work folder, clients named like common words, "'t" in
// every apostrophe. Each group ticked alone changes only its own fields,
// never a word that merely holds the name, nor a code; and what the run
// reports as left is what this test's own search finds.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/db.h"
#include "database/table_sets.h"
#include "jobs/data_folder_cleanup.h"
#include "support/query_rows.h"
#include "support/settings_fixture.h"
#include "support/working_data_fixture.h"
#include "tools/privacy/anonymise.h"

namespace {

using namespace sorvex;
using namespace sorvex::tools;

struct Client {
  const char* path;
  const char* name;
  std::vector<std::string> spellings;  // the name as whole words, written as people do
  std::vector<std::string> holding;    // words and codes that hold it and are no name
};

const std::vector<Client>& Clients() {
  static const std::vector<Client> clients = {
      {"/srv/Klanten/Bakker/2024/Jaarwerk/export.xaf",
       "Bakker",
       {"Bakker", "BAKKER", "bakker", "Bakker\u2019s winkel"},
       {"Bakkerij De Korenaar", "Banketbakker Visser", "Inkoop bakkerij"}},
      {"/srv/Klanten/Kas/Boekjaar 2024/Jaarrekening/Auditfile.xaf",
       "Kas",
       {"Kas", "KAS", "kas"},
       {"Kasboek", "BLimKasKas", "Kasverschillen"}},
      {"C:\\Klanten\\Post\\2024\\Auditfiles\\Q4\\export.xml", "Post", {"Post", "POST", "post"}, {"Postbus 12", "Postzegels", "postalCode"}},
      {"/srv/Klanten/Café 't Hoekje/2024/Auditfile.xaf",
       "Café 't Hoekje",
       {"CAFÉ \u2019T HOEKJE", "Café \u2018t Hoekje", "Cafe t Hoekje", "Café 't Hoekje's omzet"},
       {"Cafés Hoekjes", "Hoekjeskast", "Cafetaria"}},
      // The possessive after a vowel, in every apostrophe, and joined.
      {"/srv/Klanten/Otto Mode/2024/Jaarwerk/Auditfile.xaf",
       "Otto Mode",
       {"Kas Otto Mode's", "Schulden aan Otto Mode\u2019s holding", "OTTO MODE-S", "otto mode"},
       {"Otto Modeshop", "Mode Ottobock", "Modes van Otto"}},
      {"/srv/Klanten/Export/2024/Jaarwerk/Auditfile.xaf",
       "Export",
       {"Export", "EXPORT", "export"},
       {"Exporteur Visser", "Exportkosten", "Herexport"}},
      // The year above the client; Turkish letters and an accent written
      // decomposed.
      {"/srv/Klanten/2024/Yılmaz-Bouw/Auditfile.xaf",
       "Yılmaz Bouw",
       {"YILMAZ BOUW", "Yılmaz-Bouw", "yilmaz_bouw", "Yi\xCC\x87lmaz Bouw"},
       {"Yılmazlar", "Bouwbedrijf Yılmazoğlu", "Yilmazbouwen"}},
  };
  return clients;
}

// The test's own reading of a text: lower-case ASCII, é as e, apostrophes
// dropped, anything else that is no letter or digit between words.
std::vector<std::string> OwnWords(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (text.compare(i, 2, "\xC3\xA9") == 0 || text.compare(i, 2, "\xC3\x89") == 0) {
      plain += 'e';
      ++i;
    } else if (text.compare(i, 2, "\xC4\xB1") == 0 || text.compare(i, 2, "\xC4\xB0") == 0) {  // ı İ
      plain += 'i';
      ++i;
    } else if (text.compare(i, 2, "\xC4\x9F") == 0) {  // ğ
      plain += 'g';
      ++i;
    } else if (text.compare(i, 2, "\xCC\x87") == 0 || text.compare(i, 2, "\xCC\x81") == 0) {  // combining marks
      ++i;
    } else if (text.compare(i, 3, "\xE2\x80\x98") == 0 || text.compare(i, 3, "\xE2\x80\x99") == 0) {
      i += 2;
    } else if (b == '\'') {
    } else if (std::isalnum(b)) {
      // "Bakker2024" is two words.
      if (!plain.empty() && std::isalnum(static_cast<unsigned char>(plain.back())) &&
          !std::isdigit(static_cast<unsigned char>(plain.back())) != !std::isdigit(b))
        plain += ' ';
      plain += static_cast<char>(std::tolower(b));
    } else {
      plain += ' ';
    }
  }
  std::vector<std::string> words;
  std::string word;
  for (char ch : plain + " ") {
    if (ch == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += ch;
    }
  }
  return words;
}

// The text with an apostrophe and "s" at a word's end taken off: "Mode's"
// and "Mode\u2019s" are the possessive of "Mode" (digits after it are a
// word of their own, as in "Bakker2024").
std::string WithoutPossessives(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t quote = 0;
    if (text[i] == '\'') quote = 1;
    else if (text.compare(i, 3, "\xE2\x80\x99") == 0 || text.compare(i, 3, "\xE2\x80\x98") == 0) quote = 3;
    const std::size_t s = i + quote;
    if (quote && i > 0 && std::isalpha(static_cast<unsigned char>(text[i - 1])) && s < text.size() &&
        (text[s] == 's' || text[s] == 'S') && (s + 1 == text.size() || !std::isalpha(static_cast<unsigned char>(text[s + 1])))) {
      i = s;
      continue;
    }
    out += text[i];
  }
  return out;
}

bool HoldsName(const std::string& text, const std::string& name) {
  if (const std::string bare = WithoutPossessives(text); bare != text && HoldsName(bare, name)) return true;
  const std::vector<std::string> nameWords = OwnWords(name);
  std::string joined;
  for (const auto& w : nameWords) joined += w;
  const std::vector<std::string> words = OwnWords(text);
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string run;
    for (std::size_t n = 0; n < nameWords.size() && i + n < words.size(); ++n) {
      run += words[i + n];
      if (run == joined) return true;
    }
  }
  return false;
}

using Cell = std::tuple<std::string, std::string, std::int64_t>;  // table, column, rowid

// Every cell of every table but the check's own, by table, column and rowid.
std::map<Cell, std::string> Cells(const std::filesystem::path& file) {
  std::map<Cell, std::string> out;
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
        out[{table, columns[k], st.getInt(0)}] = st.isNull(static_cast<int>(k) + 1) ? "<null>" : st.getText(static_cast<int>(k) + 1);
  }
  return out;
}

// The fields each group may change (the own and the other addresses apart).
std::set<std::pair<std::string, std::string>> NameFields(AnonGroup g) {
  switch (g) {
    case AnonGroup::Header:
      return {{"Algemeen", "companyName"}, {"Algemeen", "taxRegIdent"}, {"Algemeen", "Commercenr"},
              {"Algemeen", "sourceFileName"}, {"Generiek", "info"}};
    case AnonGroup::Relations:
      return {{"Relaties", "custSupName"}, {"Relaties", "contact"}, {"Relaties", "telephone"}, {"Relaties", "fax"},
              {"Relaties", "eMail"}, {"Relaties", "website"}, {"Relaties", "commerceNr"}, {"Relaties", "taxRegIdent"},
              {"Bankrekeningen", "bankAccNr"}, {"Bankrekeningen", "bankIdCd"}, {"Transactieregels", "bankAccNr"},
              {"Transactieregels", "bankIdCd"}, {"Transactieregels", "offsetBankAccNr"}};
    case AnonGroup::Descriptions:
      return {{"Transacties", "desc"}, {"Transactieregels", "Trdesc"}, {"Transactieregels", "desc"},
              {"Subadmregel", "desc"}};
    case AnonGroup::LedgerNames: return {{"Grootboek", "accDesc"}};
    case AnonGroup::JournalBanks: return {{"Dagboek", "bankAccNr"}};
  }
  return {};
}

const std::set<std::string> kAddressFields = {"streetname", "number", "property", "city", "postalCode", "region"};

class AnonymisingAnAuditFirmsFiles : public test::WorkingDataTest {
 protected:
  // The names are remembered under the settings' check key.
  test::SettingsFixture settings_;
  // Every group's fields, other texts and codes, each holding the name or
  // a word that holds it.
  void Fill(const Client& k) {
    db::Connection c(file());
    const auto& s = k.spellings;
    const auto& h = k.holding;
    c.execute("INSERT INTO Algemeen (companyIdent, companyName, taxRegIdent, Commercenr, sourceFileName, fiscalYear) "
              "VALUES ('K1', ?, 'NL001234567B01', '12345678', ?, '2024')",
              std::string(k.name) + " B.V.", std::string("export.xaf"));
    c.execute("INSERT INTO Generiek VALUES ('filecount', '1'), ('sourcefile01', ?), ('opmerking', ?)",
              std::string(k.path), "gesprek met " + s[1]);
    c.execute("INSERT INTO Adressen (custSupID, ADRESsoort, streetname, number, city, postalCode, country, "
              "companyIdent, fiscalYear) VALUES ('****', 'BA', ?, '1', ?, '2611AA', 'NL', 'K1', '2024'), "
              "('R1', 'BA', ?, '7', ?, '2801BB', 'NL', 'K1', '2024')",
              h[0], s[0], s[2], h[1]);
    c.execute("INSERT INTO Relaties (custSupID, custSupName, contact, eMail, companyIdent, fiscalYear) VALUES "
              "('R1', ?, ?, 'info@voorbeeld.nl', 'K1', '2024'), ('R2', ?, 'Piet', NULL, 'K1', '2024'), "
              "('R3', 'Brokma Hoveniers B.V.', NULL, NULL, 'K1', '2024')",
              "Relatie van " + s[0], h[0], h[1]);
    // A relation's name in a project's description, which no group covers.
    c.exec("INSERT INTO Basics VALUES ('PRJ', 'P1', 'Tuinaanleg via Brokma Hoveniers in Alphen', 'K1', '2024'), "
           "('KPL', 'K9', 'Brokmas kostenplaats', 'K1', '2024')");
    c.execute("INSERT INTO Bankrekeningen VALUES ('R1', 'A', 'NL91ABNA0417164300', 'ABNANL2A', 'K1', '2024')");
    c.execute("INSERT INTO Transacties (nr, desc, companyIdent, fiscalYear) VALUES ('T1', ?, 'K1', '2024'), "
              "('T2', ?, 'K1', '2024')",
              "Factuur " + s[1], h[2]);
    c.execute("INSERT INTO Transactieregels (Trnr, nr, accID, Trdesc, desc, amnt, companyIdent, fiscalYear) VALUES "
              "('T1', '1', 'KAS', ?, ?, 5, 'K1', '2024'), ('T2', '2', '1000', ?, ?, 6, 'K1', '2024')",
              s[2], h[0], h[1], "betaald aan " + s[3 % s.size()]);
    c.execute("INSERT INTO Subadmregel (nr, trNr, desc, companyIdent, fiscalYear) VALUES ('S1', 'T1', ?, 'K1', '2024')",
              s[0]);
    c.execute("INSERT INTO Grootboek (accID, accDesc, leadCode, leadDescription, companyIdent, fiscalYear) VALUES "
              "('KAS', ?, 'BLimKasKas', ?, 'K1', '2024'), ('1000', ?, 'BLimBanRba', 'Bank', 'K1', '2024')",
              "Rekening " + s[1], h[0], h[1]);
    c.execute("INSERT INTO Dagboek (jrnID, desc, bankAccNr, companyIdent, fiscalYear) VALUES ('KAS', ?, "
              "'NL02RABO0123456789', 'K1', '2024'), ('BAKK', ?, '', 'K1', '2024')",
              "Dagboek " + s[0], h[2]);
    c.exec("CREATE TABLE Aantekening (tekst TEXT)");
    for (const auto& t : s) c.execute("INSERT INTO Aantekening VALUES (?)", t);
    for (const auto& t : h) c.execute("INSERT INTO Aantekening VALUES (?)", t);
    c.execute("INSERT INTO Aantekening VALUES (?)", std::string("Factuur ") + s[0] + "2024");
  }
};

TEST_F(AnonymisingAnAuditFirmsFiles, EachGroupAloneChangesItsFieldsOnlyAndTheCheckNamesWhatHoldsTheName) {
  std::vector<AnonChoice> choices;
  for (std::size_t g = 0; g < kAnonGroups; ++g) {
    AnonChoice one{};
    one[g] = true;
    choices.push_back(one);
  }
  choices.push_back(AnonChoice{true, true, true, true, true});
  for (const Client& k : Clients()) {
    for (const AnonChoice& choice : choices) {
      SCOPED_TRACE(std::string(k.name) + ", groepen " + std::to_string(choice[0]) + std::to_string(choice[1]) +
                   std::to_string(choice[2]) + std::to_string(choice[3]) + std::to_string(choice[4]));
      TearDown();
      std::filesystem::remove(file());
      SetUp();
      Fill(k);
      const auto before = Cells(file());
      const AnonOutcome out = Anonymise(file(), choice);
      const auto after = Cells(file());
      // Changed only where a ticked group's fields are; nothing added or lost.
      ASSERT_EQ(after.size(), before.size());
      for (const auto& [cell, was] : before) {
        const auto& [table, column, row] = cell;
        const std::string now = after.at(cell);
        if (now == was) continue;
        bool allowed = false;
        for (std::size_t g = 0; g < kAnonGroups; ++g) {
          if (!choice[g]) continue;
          allowed = allowed || NameFields(static_cast<AnonGroup>(g)).count({table, column});
          if (table == "Adressen" && kAddressFields.count(column)) {
            const bool own = before.at({table, "custSupID", row}) == "****";
            allowed = allowed || (own ? g == 0 : g == 1);
          }
        }
        if (table == "Generiek") allowed = allowed && before.at({table, "veld", row}) == "sourcefile01";
        EXPECT_TRUE(allowed) << table << "." << column << " row " << row << ": " << was << " -> " << now;
      }
      // Codes that hold a name are never touched.
      for (const char* code : {"BLimKasKas", "KAS", "BAKK"}) {
        bool still = false;
        for (const auto& [cell, now] : after) still = still || now == code;
        EXPECT_TRUE(still) << code;
      }
      // What the run names as left is what this search finds: the name as
      // whole words, in any group, and with the relations group the names
      // it overwrote, wherever they still stand.
      std::vector<std::string> sought = {k.name};
      if (choice[static_cast<std::size_t>(AnonGroup::Relations)])
        for (const auto& [cell, was] : before) {
          if (std::get<0>(cell) == "Relaties" && std::get<1>(cell) == "custSupName")
            for (const std::string& suffix : {std::string(" B.V."), std::string()})
              if (was.size() > suffix.size() && was.compare(was.size() - suffix.size(), suffix.size(), suffix) == 0)
                sought.push_back(was.substr(0, was.size() - suffix.size()));
          // A contact person, by the whole name, what follows the first
          // word, and the last word.
          if (std::get<0>(cell) == "Relaties" && std::get<1>(cell) == "contact" && was != "<null>") {
            sought.push_back(was);
            const std::size_t first = was.find(' '), last = was.rfind(' ');
            if (first != std::string::npos) sought.push_back(was.substr(first + 1));
            if (last != std::string::npos) sought.push_back(was.substr(last + 1));
          }
        }
      // Codes are never changed and so never a place, nor the program's
      // own placeholders, its word and the row's code ("Grootboek KAS").
      const std::set<std::string> codeColumns = {"jrnID", "nr", "Trnr", "trNr", "accID", "custSupID", "leadCode",
                                                 "companyIdent", "fiscalYear"};
      const auto ownText = [&](const Cell& cell, const std::string& now) {
        for (const char* word : {"Grootboek ", "Transactienr ", "Relatie "})
          for (const char* code : {"accID", "nr", "Trnr", "custSupID"}) {
            const auto it = after.find({std::get<0>(cell), code, std::get<2>(cell)});
            if (it != after.end() && now == word + it->second) return true;
          }
        return false;
      };
      std::set<Cell> found;
      for (const auto& [cell, now] : after)
        for (const std::string& name : sought)
          if (!codeColumns.count(std::get<1>(cell)) && !ownText(cell, now) && HoldsName(now, name)) found.insert(cell);
      std::set<Cell> named;
      for (const auto& p : out.left.places) named.insert({p.table, p.column, p.row});
      EXPECT_EQ(named, found);
      EXPECT_EQ(out.left.placeCount, out.left.places.size());
      EXPECT_EQ(out.end, found.empty() ? AnonEnd::Done : AnonEnd::NamesLeft);
      const std::string message = AnonMessage(out);
      // "uitgevoerd" only when nothing is left; otherwise how many places.
      const std::string headline = found.empty() ? "Anoniemisering uitgevoerd!"
                                   : "Anoniemisering niet voltooid: de naam van de klant of van een relatie is nog op " +
                                         std::to_string(found.size()) + (found.size() == 1 ? " plaats" : " plaatsen") +
                                         " te lezen";
      EXPECT_EQ(message.rfind(headline, 0), 0u) << message;
      EXPECT_EQ(message.find("uitgevoerd") != std::string::npos, found.empty()) << message;
      // Run again: what the first run took away is not looked for less.
      const AnonOutcome again = Anonymise(file(), choice);
      EXPECT_EQ(Cells(file()), after);
      std::set<Cell> namedAgain;
      for (const auto& p : again.left.places) namedAgain.insert({p.table, p.column, p.row});
      EXPECT_EQ(namedAgain, found);
    }
  }
}

// Killed at any moment, the database is as before or as after the run, and
// once the program starts again nothing is left beside it.
TEST_F(AnonymisingAnAuditFirmsFiles, AKilledRunLeavesTheDatabaseWholeAndNothingBesideIt) {
  const Client& k = Clients()[0];
  const AnonChoice all{true, true, true, true, true};
  Fill(k);
  const auto before = Cells(file());
  const auto copy = dir_ / "referentie.sqlite";
  std::filesystem::copy_file(file(), copy);
  // What one whole run makes of it, on a copy elsewhere.
  std::map<Cell, std::string> whole;
  {
    test::TempDir other;
    std::filesystem::copy_file(copy, other / "data.sqlite");
    Anonymise(other / "data.sqlite", all);
    whole = Cells(other / "data.sqlite");
  }
  std::filesystem::remove(copy);
  struct Case {
    const char* step;
    bool committed;
  };
  const Case cases[] = {{"begonnen", false}, {"groep 1", false}, {"groep 3", false},
                        {"groep 5", false},  {"vastgelegd", true}, {"opgeschoond", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    TearDown();
    std::filesystem::remove(file());
    SetUp();
    Fill(k);
    const pid_t pid = ::fork();
    if (pid == 0) {
      SetAnonymiseStepHook([&](const char* step) {
        if (std::strcmp(step, c.step) == 0) ::raise(SIGKILL);
      });
      Anonymise(file(), all);
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The next start.
    ASSERT_TRUE(jobs::RemoveLeftoversOfKilledRuns(dir_.path()));
    std::vector<std::string> beside;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (e.path().filename() != "data.sqlite" && e.path().filename() != ".sorvex-job.lock")
        beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{});
    {
      db::Connection db(file(), db::OpenMode::ReadOnly);
      EXPECT_EQ(db.queryText("PRAGMA integrity_check").value_or(""), "ok");
    }
    const auto now = Cells(file());
    // The result cache may have been dropped in either case.
    const auto withoutCache = [](std::map<Cell, std::string> m) {
      std::erase_if(m, [](const auto& e) { return std::get<0>(e.first) == "DatasetCacheJSON"; });
      return m;
    };
    EXPECT_EQ(withoutCache(now), withoutCache(c.committed ? whole : before));
  }
}

// Payroll, point-of-sale and trip data keep the employer's or company's
// name in other columns: every group ticked runs what the kind has, and the
// name still held where no statement reaches is named, never "uitgevoerd"
// alone.
TEST_F(AnonymisingAnAuditFirmsFiles, OtherKindsOfDataRunWhatTheyHaveAndNameWhatIsLeft) {
  using database::TableSetKind;
  struct Case {
    TableSetKind kind;
    const char* fill;
    std::set<std::pair<std::string, std::string>> left;  // table, column still holding the name
  };
  const Case cases[] = {
      {TableSetKind::Payroll,
       "INSERT INTO Algemeen (BrCd, sourceFileName) VALUES ('X', 'Bakker Bouw.xaf');"
       "INSERT INTO Inhoudingsplichtige (Nm, TwDlNm, city) VALUES ('Bakker Bouw B.V.', 'Bakkerij', 'Delft');"
       "INSERT INTO werknemer (Persnr, SignNm) VALUES ('1', 'Jansen');",
       {{"Inhoudingsplichtige", "Nm"}}},
      {TableSetKind::PointOfSale,
       "INSERT INTO Algemeen (companyName, taxRegIdent, sourceFileName) VALUES ('Bakker Bouw', 'NL1B01', 'x.xaa');"
       "INSERT INTO Locaties (name, city) VALUES ('Bakker Bouw Centrum', 'Delft'), ('Bakkerij Oost', 'Ede');",
       {{"Locaties", "name"}}},
      {TableSetKind::Trips,
       "INSERT INTO Algemeen (employerName, registrationNr) VALUES ('Bakker Bouw', '123');",
       {{"Algemeen", "employerName"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.kind));
    TearDown();
    std::filesystem::remove(file());
    ASSERT_EQ(database::CreateTableSet(file(), k.kind), database::CreateOutcome::Complete);
    {
      db::Connection c(file());
      c.exec(k.fill);
    }
    const AnonOutcome out = Anonymise(file(), AnonChoice{true, true, true, true, true});
    ASSERT_EQ(out.end, AnonEnd::NamesLeft) << AnonMessage(out);
    std::set<std::pair<std::string, std::string>> named;
    for (const auto& p : out.left.places) named.insert({p.table, p.column});
    EXPECT_EQ(named, k.left) << AnonMessage(out);
    // Words that hold the name stay as they are.
    for (const auto& [cell, now] : Cells(file()))
      if (now.find("Bakkerij") != std::string::npos) EXPECT_TRUE(now == "Bakkerij" || now == "Bakkerij Oost") << now;
  }
}

}  // namespace
