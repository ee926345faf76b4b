/*
 * Runs the update check against a small local HTTP server and against addresses that give no
 * answer. A reply holds a version and a message separated by "|"; a newer version makes the check
 * return false and puts the message in sUpdate. Whatever cannot be fetched counts as up to date,
 * so a failing server does not bother the user. OwnVersion sets the version to compare with and a
 * marker text in sUpdate, which shows whether the check wrote there.
 */
#include "core/update_check.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/module_state.h"
#include "core/settings_store.h"
#include "support/local_http_server.h"
#include "support/settings_fixture.h"

namespace {

using namespace std::chrono_literals;
using sorvex::test::LocalHttpServer;

struct OwnVersion {
  // Initialised before the constructor body runs, so it holds the version from before the change.
  std::string old = DECLenFUNCTIES::sProgvers;
  explicit OwnVersion(const std::string& v) {
    DECLenFUNCTIES::sProgvers = v;
    DECLenFUNCTIES::sUpdate = std::string("vorige melding");
  }
  ~OwnVersion() {
    DECLenFUNCTIES::sProgvers = old;
    DECLenFUNCTIES::sUpdate = std::string();
  }
};

}  // namespace

TEST(UpdateCheck, RepliesOfTheServer) {
  struct Case {
    int status;
    std::string body;
    bool upToDate;
    std::string message;  // sUpdate afterwards
  };
  // Against own version 2.15a, "2.9" is older although 9 sorts after 1, "2.15B" is newer whatever
  // its case, and "10.1" is older because its first character sorts before 2. A "/n" in the
  // message becomes a line break, and a second "|" ends the message. The 70 KB of nines would sort
  // as newer, yet so long a reply is not used.
  const std::vector<Case> cases = {
      {200, "2.15a|Nieuwe versie", true, "vorige melding"},
      {200, "2.16|Versie 2.16 is beschikbaar./nDownload via de website.", false,
       "Versie 2.16 is beschikbaar.\r\nDownload via de website."},
      {200, "2.15B|Hoofdletter/Nen klein", false, "Hoofdletter\r\nen klein"},
      {200, "3.0|x", false, "x"},
      {200, "2.9|x", true, "vorige melding"},
      {200, "10.1|x", true, "vorige melding"},
      {200, "2.15|x", true, "vorige melding"},
      {200, "2.16", false, "vorige melding"},
      {200, "2.16|a|b", false, "a"},
      {200, "", true, "vorige melding"},
      // A reply without a separator is still a version text.
      {200, "<html>niet gevonden</html>", false, "vorige melding"},
      {200, "1.0 onzin", true, "vorige melding"},
      {404, "2.16|niet doen", true, "vorige melding"},
      {500, "9.9|x", true, "vorige melding"},
      {200, std::string(70 * 1024, '9'), true, "vorige melding"},
  };
  for (const auto& c : cases) {
    OwnVersion own("2.15a");
    LocalHttpServer server(c.status, c.body);
    EXPECT_EQ(DECLenFUNCTIES::UptodateFrom(server.address(), 5s), c.upToDate) << c.body.substr(0, 40);
    EXPECT_EQ(DECLenFUNCTIES::sUpdate.get(), c.message) << c.body.substr(0, 40);
    // The check adds the path itself; the caller passes the bare server address.
    EXPECT_EQ(server.lastRequestLine(), "GET /update/sorvex.txt HTTP/1.1");
  }
}

TEST(UpdateCheck, ShortOwnVersionIsPaddedToo) {
  OwnVersion own("2.9");
  // 2.09 and 2.9 count as the same version, so nothing is reported.
  EXPECT_TRUE(DECLenFUNCTIES::UptodateFromReply("2.09|x", "2.9"));
  // Compared as plain text, 2.10 would come before 2.9 and the update would be missed.
  EXPECT_FALSE(DECLenFUNCTIES::UptodateFromReply("2.10|x", "2.9"));
  EXPECT_EQ(DECLenFUNCTIES::sUpdate.get(), "x");
}

TEST(UpdateCheck, NoServerOrNoAnswerMeansUpToDate) {
  OwnVersion own("2.15a");
  // Closed port.
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(DECLenFUNCTIES::UptodateFrom("http://127.0.0.1:" + std::to_string(sorvex::test::ClosedLocalPort()), 5s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // A server that never answers: the time-out ends the wait.
  {
    LocalHttpServer silent(200, "9.9|x", true);
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(DECLenFUNCTIES::UptodateFrom(silent.address(), 300ms));
    // Far looser than the 300 ms time-out, so a slow machine does not fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  }
  // Other schemes are not fetched.
  EXPECT_TRUE(DECLenFUNCTIES::UptodateFrom("file:///etc/", 1s));
  EXPECT_EQ(DECLenFUNCTIES::sUpdate.get(), "vorige melding");
}

TEST(UpdateCheck, AddressComesFromTheSettingAndIsEmptyByDefault) {
  sorvex::test::SettingsFixture settings;
  OwnVersion own("2.15a");
  LocalHttpServer server(200, "2.16|nieuw");
  EXPECT_TRUE(DECLenFUNCTIES::Uptodate());
  // An empty request line shows that without an address no connection was attempted.
  EXPECT_EQ(server.lastRequestLine(), "");
  DECLenFUNCTIES::SetALGEMEEN(DECLenFUNCTIES::kUpdateServerSetting, server.address());
  EXPECT_FALSE(DECLenFUNCTIES::Uptodate());
  EXPECT_EQ(DECLenFUNCTIES::sUpdate.get(), "nieuw");
}
