// The public sample files with blanks around every id and every reference
// to one read into the same rows as the files themselves: one trimming rule
// for ids and references alike, in every XML reader (and with the readers
// in segments, when run so).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "database/table_sets.h"
#include "formats/xml/import_fixture.h"
#include "support/test_data.h"

namespace sorvex::test {
namespace {

// Ids and references by their element names: the local name ends in "ID",
// or names a basic by its own word (XAF 4.0), a VAT code (SAF-T) or a key
// of the payroll (its employees, periods and wage components). Texts
// that end in "ID" but hold no id stay as they are: the source of a
// transaction, the software, a line number, a document reference.
bool IsIdElement(std::string_view name) {
  if (const auto colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  for (const std::string_view text : {"sourceID", "SourceID", "SoftwareID", "ProductID", "productID", "RecordID",
                                      "recordID", "SourceDocumentID", "documentID", "userID"})
    if (name == text) return false;
  for (const std::string_view word : {"cost", "product", "project", "TaxCode", "trNr", "SofiNr", "Persnr", "NumIV",
                                      "Prdnr", "LnOverPrdnr", "IdLncmp", "IdGrPrLn"})
    if (name == word) return true;
  return name.size() > 2 && name.substr(name.size() - 2) == "ID";
}

// The file with " " before and a tab after the text of every id element; the
// number of elements padded in `padded`.
std::string PadIds(const std::string& xml, int& padded) {
  std::string out;
  out.reserve(xml.size() + xml.size() / 8);
  padded = 0;
  std::size_t at = 0;
  while (at < xml.size()) {
    const std::size_t open = xml.find('<', at);
    if (open == std::string::npos) break;
    const std::size_t close = xml.find('>', open);
    if (close == std::string::npos) break;
    const std::string_view name(xml.data() + open + 1, close - open - 1);
    const std::size_t textEnd = xml.find('<', close);
    const bool simple = !name.empty() && name.find_first_of(" /?!\t\r\n") == std::string_view::npos;
    if (simple && textEnd != std::string::npos && textEnd > close + 1 && IsIdElement(name) &&
        xml.compare(textEnd, name.size() + 3, "</" + std::string(name) + ">") == 0) {
      out.append(xml, at, close + 1 - at);
      out += ' ';
      out.append(xml, close + 1, textEnd - close - 1);
      out += '\t';
      at = textEnd;
      ++padded;
      continue;
    }
    out.append(xml, at, close + 1 - at);
    at = close + 1;
  }
  out.append(xml, at, std::string::npos);
  return out;
}

class PaddedSampleIds : public XmlImportTest {
 protected:
  xmlimport::XmlImportOutcome read(const std::string& code, const std::string& xml) {
    return importAs(code, {write("sample.xml", xml)}).outcome;
  }
};

TEST_F(PaddedSampleIds, ReadIntoTheSameRowsAsTheFile) {
  using K = database::TableSetKind;
  const std::filesystem::path payroll = std::filesystem::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml";
  const struct {
    const char* code;
    std::filesystem::path file;
    K tables;
  } samples[] = {{"20", TestData("xaf20/banana_auditFile_xaf20.xml"), K::Financial},
                 {"30", TestData("xaf31/rxaf_osFinancials.xaf"), K::Financial},
                 {"30", TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml"), K::Financial},
                 {"30", TestData("xaf32/rxaf_ExactOnline.xaf"), K::Financial},
                 {"40", TestData("xaf40/pyxaf_example_2024.xaf"), K::Financial},
                 {"saft", TestData("saft-no/ExampleFile_SAF-T_Financial_999999999_20161125213512.xml"), K::Financial},
                 {"XAA", TestData("xaa/XmlAuditfileAfrekensystemen3.2_example.xml"), K::PointOfSale},
                 {"XAR", TestData("xar/XmlAuditfileEnvelopeRrs1.2_example.xml"), K::Trips},
                 {"XAS", payroll, K::Payroll}};
  for (const auto& [code, file, tables] : samples) {
    SCOPED_TRACE(file.string());
    SORVEX_NEED_TEST_DATA(file);
    const std::string xml = ReadFile(file);
    // Both under one name, so the rows' file names agree.
    SetUp();
    newDatabase();
    ASSERT_EQ(read(code, xml), xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    const auto plain = dumpSet(tables);
    int padded = 0;
    const std::string paddedXml = PadIds(xml, padded);
    EXPECT_GT(padded, 10);
    SetUp();
    newDatabase();
    ASSERT_EQ(read(code, paddedXml), xmlimport::XmlImportOutcome::Finished) << ErrorModule::ReportText();
    EXPECT_EQ(dumpSet(tables), plain);
  }
}

}  // namespace
}  // namespace sorvex::test
