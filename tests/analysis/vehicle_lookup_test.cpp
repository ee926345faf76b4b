// The vehicle-registration lookup against a local HTTPS server with its own
// certificate: what each reply gives, what the request carries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/vehicle_lookup.h"
#include "support/dataset_lines.h"
#include "support/local_https_server.h"
#include "support/notifier_scope.h"

namespace sorvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Trusts the server's own certificate through caFile and limits the wait to three seconds, which
// is what ends the case where the server stays silent.
VehicleLookup LookupAt(const LocalHttpsServer& server) {
  VehicleLookup v;
  v.serviceAddress = server.address("");
  v.caFile = server.certificate().string();
  v.timeout = std::chrono::milliseconds(3000);
  return v;
}

TEST(VehicleLookup, RepliesAndWhatTheUserIsTold) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool silent;
    std::vector<std::string> lines;
    std::string message;  // the start of the one message, "" for none
  };
  // In the two-record case just the first record becomes lines, one per field, with numbers and
  // booleans as text; ZZ99ZZ does not appear. A list whose first entry is no object gives neither
  // lines nor a message, while an error status is reported even though its body is a valid list.
  const std::vector<Case> cases = {
      {"empty list", 200, "[]", false, {"MELDING|Geen gegevens gevonden voor kenteken"}, ""},
      {"two records", 200,
       R"([{"kenteken":"AB12CD","merk":"VOLVO","aantal_zitplaatsen":"5","massa":1500,"export":false},{"kenteken":"ZZ99ZZ"}])",
       false, {"kenteken|AB12CD", "merk|VOLVO", "aantal_zitplaatsen|5", "massa|1500", "export|false"}, ""},
      {"object body", 200, R"({"kenteken":"AB12CD"})", false, {}, "De server gaf geen geldige lijst terug."},
      {"html body", 200, "<html><body>Fout</body></html>", false, {}, "JSON-fout: "},
      {"error status with a list", 500, R"([{"kenteken":"AB12CD"}])", false, {}, "Fout bij ophalen kentekengegevens: "},
      {"first entry not an object", 200, "[1, 2]", false, {}, ""},
      {"no reply", 200, "[]", true, {}, "Fout bij ophalen kentekengegevens: "},
  };
  for (const Case& k : cases) {
    LocalHttpsServer server(k.status, k.body, k.silent);
    NotifierRecorder told;
    const Dataset ds = LookupAt(server).Lookup("ab-12-cd");
    // The two column heads are expected on failures too, so a caller can show the result without
    // checking for them.
    EXPECT_THAT(ds.sHead, ElementsAre("Element", "Inhoud")) << k.name;
    EXPECT_THAT(Lines(ds), ElementsAreArray(k.lines)) << k.name;
    if (k.message.empty()) {
      EXPECT_THAT(told.messages(), IsEmpty()) << k.name;
    } else {
      // Fatal, because the next line reads the first message.
      ASSERT_EQ(told.messages().size(), 1u) << k.name;
      EXPECT_THAT(told.messages()[0], StartsWith(k.message)) << k.name;
    }
  }
}

// The plate is trimmed, then "ab-12 c&d=x" becomes "AB-12 C&D=X" and is encoded. Without %26 and
// %3D the query would fall apart into a second parameter d.
TEST(VehicleLookup, PlateIsTrimmedUpperCasedAndEncoded) {
  LocalHttpsServer server(200, "[]");
  NotifierRecorder told;
  LookupAt(server).Lookup("  ab-12 c&d=x  ");
  EXPECT_THAT(server.lastRequest(), StartsWith("GET /resource/m9d7-ebf2.json?kenteken=AB-12%20C%26D%3DX HTTP/1.1"));
  EXPECT_EQ(PercentEncodeQueryValue("a-Z.9_~ /?#%"), "a-Z.9_~%20%2F%3F%23%25");

  // Nothing to ask: no request, no message.
  LocalHttpsServer quiet(200, "[]");
  // Space, tab and space trim to nothing. The result still has its two columns, and the empty last
  // request shows that the server was not contacted.
  const Dataset ds = LookupAt(quiet).Lookup(" \t ");
  EXPECT_EQ(ds.colcount, 2);
  EXPECT_EQ(ds.rowcount, 0);
  EXPECT_EQ(quiet.lastRequest(), "");
  EXPECT_THAT(told.messages(), IsEmpty());
}

// The server would answer with a record, so zero rows mean that the reply was not accepted. One
// recorder covers both lookups, which puts the certificate message first and the one about the
// address second.
TEST(VehicleLookup, RefusesUntrustedCertificatesAndPlainHttp) {
  LocalHttpsServer server(200, R"([{"kenteken":"AB12CD"}])");
  NotifierRecorder told;
  VehicleLookup untrusted = LookupAt(server);
  // Without the file the lookup has no reason to trust the certificate the test server made for
  // itself.
  untrusted.caFile.clear();
  EXPECT_EQ(untrusted.Lookup("AB12CD").rowcount, 0);
  VehicleLookup plain = LookupAt(server);
  plain.serviceAddress = "http://127.0.0.1:1";
  EXPECT_EQ(plain.Lookup("AB12CD").rowcount, 0);
  ASSERT_EQ(told.messages().size(), 2u);
  EXPECT_THAT(told.messages()[0], StartsWith("Fout bij ophalen kentekengegevens: "));
  EXPECT_THAT(told.messages()[1], HasSubstr("https"));
}

}  // namespace
}  // namespace sorvex::test
