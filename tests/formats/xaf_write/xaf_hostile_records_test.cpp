// Hostile records through every XML writer: a seeded generator fills a
// working database with values just inside and just outside every limit of
// the four XAF schemas (lengths, lists, patterns, ranges), empty ones,
// duplicate keys, references to nothing, markup, control characters and
// characters outside the BMP. Each written file is valid against its
// official schema, or the run ended with warnings and every element the
// schema rejects is named in a block of the report.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "formats/xaf2/xaf2_writer.h"
#include "formats/xaf3/xaf3_writer.h"
#include "formats/xaf4/xaf4_writer.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/xml_check.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// What the generator varies beyond the values the schema fit owns: sides,
// amounts and dates, which the shared line rules decide.
struct Dimensions {
  bool oddSides = false;      // amntTp / vatAmntTp other than D and C
  bool manyDecimals = false;  // amounts and percentages with more than two decimals, amounts not stored
  bool missingDates = false;  // transaction and line dates missing or not dates
};

// Every length limit of the four schemas: values are drawn at and one past each.
constexpr std::size_t kLimits[] = {1, 2, 3, 5, 9, 10, 15, 20, 30, 35, 50, 100, 255, 999};

class Hostile {
 public:
  explicit Hostile(std::uint64_t seed, Dimensions dims) : rng_(seed), dims_(dims) {}

  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
  template <std::size_t N>
  std::string oneOf(const char* const (&values)[N]) {
    return values[pick(N)];
  }

  // A text around a limit, or one of the odd ones.
  std::string text() {
    const std::size_t limit = kLimits[pick(std::size(kLimits))];
    switch (pick(9)) {
      case 0: return "";
      case 1: return repeat("a", limit);
      case 2: return repeat("b", limit + 1);
      case 3: return repeat("\xC3\xA9", limit);               // é, two bytes a character
      case 4: return repeat("\xF0\x9F\x98\x80", limit + 1);   // outside the BMP
      case 5: return "tab\there\x01\x1F bell\x07";            // control characters
      case 6: return "<&>\"' ]]> &amp;";
      case 7: return "  spaties  ";
      default: return "Kas " + std::to_string(pick(100));
    }
  }
  // An id from a small pool, so that ids repeat; some too long or odd.
  std::string id(const char* prefix) {
    switch (pick(12)) {
      case 0: return "";
      case 1: return repeat("x", 36);
      case 2: return repeat("y", 21);
      case 3: return std::string(prefix) + "\x02";
      case 4: return std::string(prefix) + "\xF0\x9F\x98\x80";
      default: return std::string(prefix) + std::to_string(pick(8));
    }
  }
  std::string amount() {
    if (dims_.manyDecimals && pick(4) == 0) return pick(2) ? "12.3456" : "";
    return std::to_string(pick(100000)) + "." + std::to_string(10 + pick(90));
  }
  std::string side() {
    if (dims_.oddSides && pick(4) == 0) return oneOf({"X", "d", "", "DC"});
    return pick(2) ? "D" : "C";
  }
  std::string date() {
    if (dims_.missingDates && pick(5) == 0) return oneOf({"", "0", "31-02-2023", "gisteren"});
    return "2023-" + two(1 + pick(12)) + "-" + two(1 + pick(28));
  }
  std::string percentage() {
    const char* const values[] = {"21", "9", "0", "-21", "123456.5", "99999"};
    if (dims_.manyDecimals && pick(4) == 0) return "12.3456";
    return oneOf(values);
  }

 private:
  static std::string repeat(const std::string& s, std::size_t n) {
    std::string r;
    for (std::size_t i = 0; i < n; ++i) r += s;
    return r;
  }
  static std::string two(std::size_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

  std::mt19937_64 rng_;
  Dimensions dims_;
};

// Inserts one row; values as text, "" stored as NULL where `nullEmpty`.
void insert(db::Connection& conn, const std::string& table, const std::vector<std::string>& columns,
            const std::vector<std::string>& values) {
  std::string sql = "INSERT INTO " + table + " (";
  std::string marks;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    sql += (i ? ", " : "") + columns[i];
    marks += i ? ", ?" : "?";
  }
  auto st = conn.prepare(sql + ") VALUES (" + marks + ")");
  for (std::size_t i = 0; i < values.size(); ++i) st.bind(static_cast<int>(i + 1), values[i]);
  st.step();
}

// A working database of some 300 hostile records. Keys are stored without
// company and year, so that the tables' own unique indexes let repeats in,
// as files of other programs bring them.
void fill(db::Connection& conn, Hostile& h) {
  insert(conn, "Algemeen",
         {"fiscalYear", "startDate", "endDate", "curCode", "dateCreated", "softwareDesc", "softwareVersion",
          "companyIdent", "companyName", "taxRegistrationCountry", "taxRegIdent", "RGSVersion", "Commercenr"},
         {h.oneOf({"2023", "2023-2024", "boekjaar", "20231", "0"}), "2023-01-01", "2023-12-31",
          h.oneOf({"EUR", "EURO", "eu", "XYZ", "E1R"}), "2024-01-31", h.text(), h.text(), h.id("C"), h.text(),
          h.oneOf({"NL", "XX", "N", "nl", "12"}), h.text(), h.text(), h.text()});
  for (int i = 0; i < 25; ++i)
    insert(conn, "Grootboek", {"accID", "accDesc", "accTp", "leadCode", "leadDescription", "leadReference"},
           {h.id("A"), h.text(), h.oneOf({"B", "P", "M", "X", "", "b", "BP"}), h.text(), h.text(), h.text()});
  for (int i = 0; i < 12; ++i)
    insert(conn, "Basics", {"basicType", "basicID", "basicDesc"},
           {h.oneOf({"02", "03", "04", "05", "12", "14", "23", "29", "30", "99", ""}), h.id("B"), h.text()});
  for (int i = 0; i < 8; ++i)
    insert(conn, "BTWcodes", {"vatID", "vatDesc", "vatToPayAccID", "vatToClaimAccID"},
           {h.id("V"), h.text(), h.id("A"), h.id("A")});
  for (int i = 0; i < 20; ++i)
    insert(conn, "Relaties",
           {"custSupID", "CUSTstatus", "custSupName", "contact", "telephone", "fax", "eMail", "website",
            "commerceNr", "taxRegistrationCountry", "taxRegIdent", "relationshipID", "custSupTp", "custSupGrpID"},
           {h.id("R"), "C", h.text(), h.text(), h.text(), h.text(), h.text(), h.text(), h.text(),
            h.oneOf({"NL", "BE", "XX", "GG", "", "nl", "N1"}), h.text(), h.text(),
            h.oneOf({"B", "C", "O", "S", "D", "", "BC"}), h.text()});
  for (int i = 0; i < 20; ++i)
    insert(conn, "Adressen",
           {"custSupID", "ADRESsoort", "ADRESstatus", "streetname", "number", "numberExtension", "property", "city",
            "postalCode", "region", "country"},
           {i < 3 ? "****" : h.id("R"), h.oneOf({"S", "P"}), "C", h.text(), h.text(), h.text(), h.text(), h.text(),
            h.text(), h.text(), h.oneOf({"NL", "BE", "XX", "GG", "", "nl", "N1", "Nederland"})});
  for (int i = 0; i < 5; ++i)
    insert(conn, "Dagboek", {"jrnID", "desc", "jrnTp", "offsetAccID", "bankAccNr"},
           {h.id("J"), h.text(), h.oneOf({"M", "S", "Q", "", "MM"}), h.id("A"), h.text()});
  for (int i = 0; i < 220; ++i)
    insert(conn, "Transactieregels",
           {"Trnr", "jrnID", "periodNumber", "trDt", "Trdesc", "sourceID", "userID", "nr", "accID", "docRef",
            "effDate", "desc", "amnt", "amntTp", "custSupID", "invRef", "orderRef", "receivingDocRef", "shipDocRef",
            "costID", "prodID", "projID", "artGrpID", "workCostArrRef", "bankAccNr", "offsetBankAccNr", "recRef",
            "matchKeyID", "curCode", "curAmnt", "vatID", "vatPerc", "vatAmnt", "vatAmntTp"},
           {h.id("T"), h.id("J"), h.oneOf({"1", "01", "12", "2015", "", "abc", "1000"}), h.date(), h.text(), h.text(),
            h.text(), h.id("N"), h.id("A"), h.text(), h.date(), h.text(), h.amount(), h.side(), h.id("R"), h.text(),
            h.text(), h.text(), h.text(), h.text(), h.text(), h.text(), h.text(), h.text(), h.text(), h.text(),
            h.text(), h.text(), h.oneOf({"EUR", "USD", "EURO", "", "eu", "E1R"}), h.amount(), h.id("V"),
            h.percentage(), h.amount(), h.side()});
}

struct HostileWriter {
  const char* name;
  const char* schema;
  bool (*write)(const fs::path& db, const fs::path& out);
};

const HostileWriter kWriters[] = {
    {"XAF 2.0", "xaf20/clair2-auditfile.xsd",
     [](const fs::path& d, const fs::path& o) { return xaf2::WriteXAF2(d, o); }},
    {"XAF 3.1", "xaf31/AuditfileFinancieelVersie3.1.xsd",
     [](const fs::path& d, const fs::path& o) { return xaf3::WriteXAF3(d, o, "31"); }},
    {"XAF 3.2", "xaf32/XmlAuditfileFinancieel3.2.xsd",
     [](const fs::path& d, const fs::path& o) { return xaf3::WriteXAF3(d, o, "32"); }},
    {"XAF 4.0", "xaf40/XmlAuditfileFinancieel4.0.xsd",
     [](const fs::path& d, const fs::path& o) { return xaf4::WriteXAF4(d, o, "40"); }},
};

// The field an identity constraint of the schemas is about.
const std::map<std::string, std::string> kConstraintFields = {
    {"accountKey", "accountID"},          {"accountIDRef", "accountID"},
    {"customerSupplierKey", "custSupID"}, {"custSupIDRef", "custSupID"},
    {"journalKey", "journalID"},          {"transactionKey", "transactionID"},
    {"lineKey", "recordID"},              {"accountIDKey", "accID"},
    {"ctVatToPayAccIDRef", "vatToPayAccID"}, {"ctVatToClaimAccIDRef", "vatToClaimAccID"},
    {"ctTrLineAccIDRef", "accID"},        {"customerSupplierIDKey", "custSupID"},
    {"ctTrLineCustSupIDRef", "custSupID"}, {"vatIDKey", "vatID"},
    {"ctTrLineVatIDRef", "vatID"},        {"periodNumberKey", "periodNumber"},
    {"ctTransactionPeriodNumberRef", "periodNumber"}, {"basicIDKey", "basicID"},
    {"jrnIDKey", "jrnID"},
};

// What each schema message is about: the field of an identity constraint,
// else the element the message names.
std::set<std::string> rejected(const std::string& errors) {
  std::set<std::string> names;
  const std::regex constraint(
      R"(identity-constraint '(?:\{[^}]*\})?([A-Za-z]+)'|of keyref '(?:\{[^}]*\})?([A-Za-z]+)')");
  const std::regex element(R"(Element '(?:\{[^}]*\})?([A-Za-z_][\w.-]*)')");
  std::size_t start = 0;
  while (start < errors.size()) {
    std::size_t end = errors.find('\n', start);
    if (end == std::string::npos) end = errors.size();
    const std::string line = errors.substr(start, end - start);
    start = end + 1;
    std::smatch m;
    if (std::regex_search(line, m, constraint)) {
      const std::string name = m[1].matched ? m[1].str() : m[2].str();
      const auto it = kConstraintFields.find(name);
      names.insert(it == kConstraintFields.end() ? name : it->second);
    } else if (std::regex_search(line, m, element)) {
      names.insert(m[1].str());
    }
  }
  return names;
}

class XafHostileRecords : public ::testing::TestWithParam<std::uint64_t> {
 protected:
  void SetUp() override {
    ErrorModule::ResetERROR();
    job::BeginJob();
    DeclaratiesADF::sADFsoftware = std::string("Boekhoudpakket");
  }
  void TearDown() override { job::BeginJob(); }
};

TEST_P(XafHostileRecords, EveryWriterValidOrEveryRejectedElementNamed) {
  for (const auto& w : kWriters) SORVEX_NEED_TEST_DATA(TestData(w.schema));
  TempDir dir;
  const fs::path db = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(db, database::TableSetKind::Financial), database::CreateOutcome::Complete);
  {
    db::Connection conn(db);
    Hostile h(GetParam(), Dimensions{true, true, true});
    conn.exec("BEGIN");
    fill(conn, h);
    conn.exec("COMMIT");
  }
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.name);
    ErrorModule::ResetERROR();
    job::BeginJob();
    const fs::path out = dir / "out.xml";
    ASSERT_TRUE(w.write(db, out)) << ErrorModule::ReportText();
    ASSERT_EQ(XmlWellFormedErrors(out), "");
    const std::string errors = XmlSchemaErrors(out, TestData(w.schema));
    if (errors.empty()) continue;
    const std::string report = ErrorModule::ReportText();
    ASSERT_TRUE(ErrorModule::bIsError.load()) << "invalid, and written without warnings:\n" << errors;
    // Named in the message of a block: "--->  <element> ...".
    for (const auto& name : rejected(errors))
      EXPECT_NE(report.find("--->  " + name + " "), std::string::npos)
          << "not named in the report: " << name << "\n" << errors << "\n" << report;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, XafHostileRecords, ::testing::Values(1u, 2u, 3u, 20260117u));

}  // namespace
}  // namespace sorvex::test
