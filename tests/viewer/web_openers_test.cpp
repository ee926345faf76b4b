/*
 * Checks which addresses the viewer hands to a browser and what it tells the user when it hands
 * over none. The first three tests feed tables of input to plain text functions. The others call
 * DeclaratiesADF with a recording opener installed and a NotifierRecorder collecting the messages,
 * so pages and messages can be compared together. The route tests also point the global fappDATA
 * at a temporary folder, fill its Ritten table before calling, and put the saved folder back at
 * the end.
 */
#include "viewer/web_openers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "support/notifier_scope.h"
#include "support/temp_dir.h"

using namespace sorvex;
using namespace sorvex::viewer;

namespace {

class RecordingPages : public WebPageOpener {
 public:
  std::vector<std::string> opened;
  void Open(const std::string& url) override { opened.push_back(url); }
};

// Records what the browser is asked to open while it lives.
struct PagesScope {
  // Ownership is shared with the installed opener, so the test can read the recorded addresses
  // through this pointer. The initializer runs before the constructor body, which needs the object
  // to exist.
  std::shared_ptr<RecordingPages> pages = std::make_shared<RecordingPages>();
  PagesScope() { SetWebPageOpener(pages); }
  ~PagesScope() { SetWebPageOpener(nullptr); }
};

}  // namespace

TEST(WebOpeners, AddressesThatMayBeOpened) {
  struct Case { std::string in; std::optional<std::string> want; };
  const std::vector<Case> cases = {
      {"www.example.nl", "http://www.example.nl"},
      {"example.nl/pad?q=1", "http://example.nl/pad?q=1"},
      {"HTTPS://Example.nl", "HTTPS://Example.nl"},
      {"http://example.nl", "http://example.nl"},
      {"  https://example.nl  ", "https://example.nl"},
      {"www.example.nl:8080/x", "http://www.example.nl:8080/x"},
      {"localhost:8080", "http://localhost:8080"},
      // A scheme further on does not count as the address's own.
      {"www.a.nl/?r=http://b.nl", "http://www.a.nl/?r=http://b.nl"},
      {"file:///etc/passwd", std::nullopt},
      {"file:/etc/passwd", std::nullopt},
      {"FILE://server/share?x=http://a", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"mailto:info@example.nl", std::nullopt},
      {"smb://server/share", std::nullopt},
      {"ftp://example.nl", std::nullopt},
      {"http://", std::nullopt},
      {"https:///pad", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"www.example.nl\nfile:///x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(WebAddress(c.in), c.want) << c.in;
}

TEST(WebOpeners, PercentEncodingAndRegisterNumbers) {
  EXPECT_EQ(PercentEncode("Dorpsstraat 1, 3511 AA Utrecht"), "Dorpsstraat%201%2C%203511%20AA%20Utrecht");
  EXPECT_EQ(PercentEncode("a-b.c_d~e/f?g&h=i#"), "a-b.c_d~e%2Ff%3Fg%26h%3Di%23");
  // The é is two bytes in UTF-8, C3 and A9, and each byte is escaped separately.
  EXPECT_EQ(PercentEncode("Café"), "Caf%C3%A9");
  EXPECT_EQ(RegisterNumber("1234 5678"), "12345678");
  // Only the letters and digits remain, so a typed & or # cannot end the number's parameter or
  // begin another.
  EXPECT_EQ(RegisterNumber("12&x=1#"), "12x1");
  EXPECT_EQ(RegisterNumber("0123.456.789"), "0123456789");
}

TEST(WebOpeners, RegisterPagesOfACompanyNumber) {
  struct Case { std::string number; std::vector<std::string> want; };
  // The length that selects the NL page is that of the text as typed: "1234&x=8" has 8 characters,
  // is cleaned to 1234x8 and then gets 0000 behind it, giving 1234x80000. For a BE number the
  // prefix goes, and at most ten digits are kept.
  const std::vector<Case> cases = {
      {"12345678", {"NL?n=123456780000"}},
      {"BE0123456789", {"BE?n=0123456789"}},
      {"be0123456789", {"BE?n=0123456789"}},
      {"BE012345", {"NL?n=BE0123450000", "BE?n=012345"}},  // 8 characters that begin with BE: both
      {"BE 0123.456.789", {"BE?n=0123456789"}},
      {"BE01234567891234", {"BE?n=0123456789"}},
      {"1234567", {}},
      {"", {}},
      {"1234&x=8", {"NL?n=1234x80000"}},
  };
  for (const auto& c : cases) EXPECT_EQ(RegisterPages(c.number, "NL?n=", "BE?n="), c.want) << c.number;
}

TEST(WebOpeners, ShowUrlOpensOnlyWebPages) {
  PagesScope scope;
  test::NotifierRecorder said;
  DeclaratiesADF::ShowURLnow("www.example.nl");
  // The space reaches the opener unescaped, as the expected list shows; this path does not
  // percent-encode.
  DeclaratiesADF::ShowURLnow("https://example.nl/a b");
  DeclaratiesADF::ShowURLnow("file:///etc/passwd");
  EXPECT_EQ(scope.pages->opened, (std::vector<std::string>{"http://www.example.nl", "https://example.nl/a b"}));
  // An ASSERT, because the next line indexes the first message and must not run on an empty list.
  ASSERT_EQ(said.messages().size(), 1u);
  EXPECT_NE(said.messages()[0].find("alleen webpagina's"), std::string::npos);
}

TEST(WebOpeners, RouteOfATrip) {
  test::TempDir dir;
  const auto oldData = DECLenFUNCTIES::fappDATA;
  DECLenFUNCTIES::fappDATA = dir.path();
  ASSERT_EQ(database::CreateTableSet(dir / "data.sqlite", database::TableSetKind::Trips),
            database::CreateOutcome::Complete);
  {
    // The inner block closes this connection before the route calls read the same file.
    db::Connection c(dir / "data.sqlite");
    c.exec("INSERT INTO Ritten (tripID, vehicleID, driverID, startStreetname, startNumber, startNumberExtension, "
           "startPostalCode, startCity, endStreetname, endNumber, endNumberExtension, endPostalCode, endCity) VALUES "
           "('R1', 'V', 'D', 'Dorpsstraat', '1', 'a', '3511 AA', 'Utrecht', 'Kerkplein', '10', '', '1012 AB', "
           "'Amsterdam'), ('R2', 'V', 'D', 'Élysée', NULL, NULL, NULL, 'Den Haag', NULL, NULL, NULL, NULL, NULL)");
  }
  PagesScope scope;
  test::NotifierRecorder said;
  DeclaratiesADF::ToonRouteVoorTripGoogle("R1");
  DeclaratiesADF::ToonRouteVoorTripGoogle("R2");
  // The quotes must be matched as part of the number. Were the text pasted into the SQL, the OR
  // would be true for every row and a trip would be found.
  DeclaratiesADF::ToonRouteVoorTripGoogle("R9' OR '1'='1");
  const std::string base = kDefaultRouteService;
  // NULL fields read as empty text but the separators between them stay. R2's destination is
  // therefore a space, a comma and two spaces, encoded as %20%2C%20%20.
  EXPECT_EQ(scope.pages->opened,
            (std::vector<std::string>{
                base + "?api=1&origin=Dorpsstraat%201a%2C%203511%20AA%20Utrecht&destination=Kerkplein%2010%2C%201012%20AB%20Amsterdam&travelmode=driving",
                base + "?api=1&origin=%C3%89lys%C3%A9e%20%2C%20%20Den%20Haag&destination=%20%2C%20%20&travelmode=driving"}));
  EXPECT_EQ(said.messages(), (std::vector<std::string>{"Geen rit gevonden met tripID: R9' OR '1'='1"}));

  // A working database without the trip table, and none at all.
  DECLenFUNCTIES::fappDATA = dir / "elders";
  DeclaratiesADF::ToonRouteVoorTripGoogle("R1");
  ASSERT_EQ(said.messages().size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(said.messages()[1].rfind("Databasefout: ", 0), 0u);
  // With the folder and a database present, the failure moves from opening the file to the query,
  // which has its own message.
  std::filesystem::create_directories(dir / "elders");
  { db::Connection c(dir / "elders" / "data.sqlite"); c.exec("CREATE TABLE iets (a)"); }
  DeclaratiesADF::ToonRouteVoorTripGoogle("R1");
  ASSERT_EQ(said.messages().size(), 3u);
  EXPECT_EQ(said.messages()[2], "Fout bij ophalen ritgegevens: no such table: Ritten");
  EXPECT_EQ(scope.pages->opened.size(), 2u);
  DECLenFUNCTIES::fappDATA = oldData;
}

// Trip numbers repeat across administrations: the clicked row's other cells
// pick the trip, and a number they leave with two routes opens nothing.
TEST(WebOpeners, RouteOfATripWithinItsAdministration) {
  test::TempDir dir;
  const auto oldData = DECLenFUNCTIES::fappDATA;
  DECLenFUNCTIES::fappDATA = dir.path();
  ASSERT_EQ(database::CreateTableSet(dir / "data.sqlite", database::TableSetKind::Trips),
            database::CreateOutcome::Complete);
  {
    db::Connection c(dir / "data.sqlite");
    // R1 has different addresses in administrations 1 and 2. R3 has the same addresses in both and
    // differs only in vehicle and driver, so it still has one route.
    c.exec("INSERT INTO Ritten (tripID, vehicleID, driverID, tripDescription, startStreetname, startNumber, "
           "startPostalCode, startCity, endStreetname, endNumber, endPostalCode, endCity, administratie) VALUES "
           "('R1', 'V1', 'D1', 'klant', 'Aweg', '1', '1111 AA', 'Aa', 'Bweg', '2', '2222 BB', 'Bb', 1), "
           "('R1', 'V1', 'D2', 'klant', 'Cweg', '3', '3333 CC', 'Cc', 'Dweg', '4', '4444 DD', 'Dd', 2), "
           "('R3', 'V1', 'D1', 'terug', 'Aweg', '1', '1111 AA', 'Aa', 'Bweg', '2', '2222 BB', 'Bb', 1), "
           "('R3', 'V9', 'D9', 'terug', 'Aweg', '1', '1111 AA', 'Aa', 'Bweg', '2', '2222 BB', 'Bb', 2)");
  }
  const std::string base = kDefaultRouteService;
  const std::string ab = base + "?api=1&origin=Aweg%201%2C%201111%20AA%20Aa&destination=Bweg%202%2C%202222%20BB%20Bb"
                                "&travelmode=driving";
  const std::string cd = base + "?api=1&origin=Cweg%203%2C%203333%20CC%20Cc&destination=Dweg%204%2C%204444%20DD%20Dd"
                                "&travelmode=driving";
  const std::string twice = "Rit R1 komt in meer dan \xC3\xA9\xC3\xA9n administratie voor met andere adressen; toon "
                            "de kolom administratie om de rit te kiezen.";
  struct Case {
    std::string what, trip;
    std::vector<std::pair<std::string, std::string>> row;
    std::string opened, said;
  };
  // V1 fits both R1 rows, so in the first case administratie 2 decides. Cells that fit no row,
  // such as driver X, give the same message as no cells; "Geen rit gevonden" is for a number that
  // is absent altogether.
  const std::vector<Case> cases = {
      {"the table's own administration column", "R1", {{"administratie", "2"}, {"vehicleID", "V1"}}, cd, ""},
      {"the trip list's driver", "R1", {{"driverID", "D1"}, {"vehicleID", "V1"}}, ab, ""},
      {"the trip list's start and end", "R1",
       {{"beginpunt", "Cweg 3, 3333 CC Cc"}, {"eindpunt", "Dweg 4, 4444 DD Dd"}, {"tripDescription", "klant"}}, cd, ""},
      {"headings in another case", "R1", {{"DRIVERID", "D2"}}, cd, ""},
      {"nothing that tells them apart", "R1", {{"vehicleID", "V1"}}, "", twice},
      {"no other cells", "R1", {}, "", twice},
      {"cells that match no trip", "R1", {{"driverID", "X"}}, "", twice},
      {"one route in both administrations", "R3", {}, ab, ""},
      {"another number", "R2", {{"administratie", "1"}}, "", "Geen rit gevonden met tripID: R2"},
  };
  for (const Case& k : cases) {
    // A fresh scope and recorder for each case keep earlier pages and messages out of its
    // comparison.
    PagesScope scope;
    test::NotifierRecorder said;
    DeclaratiesADF::ToonRouteVoorTripGoogle(k.trip, k.row);
    // An empty expectation becomes an empty list, not a list holding one empty text, so any page
    // opened makes the case fail.
    EXPECT_EQ(scope.pages->opened, k.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.opened})
        << k.what;
    EXPECT_EQ(said.messages(), k.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.said})
        << k.what;
  }
  DECLenFUNCTIES::fappDATA = oldData;
}

