// Two files agree in their fingerprint exactly when their records agree,
// whatever their headers, prefixes or layout say.
#include "formats/xml/content_fingerprint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/job_control.h"
#include "support/temp_dir.h"

namespace {

using sorvex::xmlimport::ContentFingerprint;
using sorvex::xmlimport::FingerprintContent;

// Puts the parts in one order, header, master data, bookings, so a case changes one part and
// leaves the others byte for byte alike. A different root is passed whole, and `root` and `close`
// must name the same element or the file is not well-formed.
std::string File(const std::string& header, const std::string& master, const std::string& bookings,
                 const std::string& root = "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\">",
                 const std::string& close = "</auditfile>") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + root + "<header>" + header + "</header><company>" + master +
         "<transactions>" + bookings + "</transactions></company>" + close;
}

const std::string kHeader = "<fiscalYear>2024</fiscalYear><dateCreated>2025-01-15</dateCreated>";
const std::string kMaster = "<companyIdent>K1</companyIdent><generalLedger><ledgerAccount><accID>1000</accID>"
                            "<accDesc>Kas</accDesc></ledgerAccount></generalLedger>";
const std::string kBookings = "<journal><jrnID>KAS</jrnID><transaction><nr>1</nr><desc>Verkoop contant</desc>"
                              "<trLine><accID>1000</accID><amnt>12.50</amnt></trLine></transaction></journal>";

TEST(ContentFingerprint, AgreesOnTheRecordsOnly) {
  // A stop left by an earlier job would end the scan early, as in a job.
  sorvex::job::BeginJob();
  struct Case {
    std::string what, other;
    bool sameContent, sameBulk;
  };
  // Changes the first place of `from` only, and `from` must occur: with no match `replace` throws
  // `std::out_of_range`. The first place can lie in an earlier part: in `base`, "1000" would hit
  // the ledger account in the master data, not the booking line.
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string base = File(kHeader, kMaster, kBookings);
  // White space at the ends of a text and longer runs inside it do not count, but a space between
  // words does: "  Verkoop\n contant " agrees with "Verkoop contant", "Verkoopcontant" does not.
  // The changed ledger account alters `content` but not `bulk`.
  const std::vector<Case> cases = {
      {"the same bytes", base, true, true},
      {"another header", File("<fiscalYear>2024</fiscalYear><dateCreated>2026-03-01</dateCreated>", kMaster,
                              kBookings),
       true, true},
      {"indented", replaced(replaced(base, "<journal>", "\n   <journal>\r\n"), "Verkoop contant", "  Verkoop\n contant "),
       true, true},
      {"a namespace declared once more",
       File(kHeader, kMaster, kBookings,
            "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"),
       true, true},
      {"an attribute", replaced(base, "<trLine>", "<trLine kind=\"x\">"), false, false},
      {"other master data", File(kHeader, replaced(kMaster, ">Kas<", ">Kas 2<"), kBookings), false, true},
      {"another amount", File(kHeader, kMaster, replaced(kBookings, "12.50", "12.51")), false, false},
      {"text split by an element", File(kHeader, kMaster, replaced(kBookings, "Verkoop contant", "Verkoop<x/>contant")),
       false, false},
      {"words joined", File(kHeader, kMaster, replaced(kBookings, "Verkoop contant", "Verkoopcontant")), false, false},
  };
  sorvex::test::TempDir dir;
  sorvex::test::WriteFile(dir / "a.xaf", base);
  const ContentFingerprint a = FingerprintContent(dir / "a.xaf");
  ASSERT_TRUE(a.whole);
  // Without this, equal `bulk` values could come from two scans that saw no bookings at all.
  EXPECT_GT(a.bulkElements, 0);
  for (const auto& c : cases) {
    sorvex::test::WriteFile(dir / "b.xaf", c.other);
    const ContentFingerprint b = FingerprintContent(dir / "b.xaf");
    ASSERT_TRUE(b.whole) << c.what;
    EXPECT_EQ(a.content == b.content, c.sameContent) << c.what;
    // The value and the count are judged together, so a case with `sameBulk` false is met when
    // either one differs.
    EXPECT_EQ(a.bulk == b.bulk && a.bulkElements == b.bulkElements, c.sameBulk) << c.what;
  }
}

// A file cut off, or not XML at all, is never whole: nothing may be
// concluded from its fingerprint.
TEST(ContentFingerprint, ACutOffFileIsNotWhole) {
  sorvex::job::BeginJob();
  sorvex::test::TempDir dir;
  const std::string base = File(kHeader, kMaster, kBookings);
  // The closing tags `</company></auditfile>` take 22 characters, so cutting 20 leaves just the
  // "</" of the first: the records are all there, and only the end is missing.
  for (const std::string& text : {base.substr(0, base.size() - 20), std::string("JournalCode|JournalLib\n"),
                                  std::string()}) {
    sorvex::test::WriteFile(dir / "a.xaf", text);
    EXPECT_FALSE(FingerprintContent(dir / "a.xaf").whole) << text.size();
  }
  // A file that cannot be found also gives a result that is not whole.
  EXPECT_FALSE(FingerprintContent(dir / "missing.xaf").whole);
}

}  // namespace
