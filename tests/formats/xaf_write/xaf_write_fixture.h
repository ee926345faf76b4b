#pragma once
// Shared ground of the tests that change a small working database, write it
// with one of the XAF writers ("20", "31", "32", "40") and check the file
// against that version's official schema.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "formats/xaf2/xaf2_writer.h"
#include "formats/xaf3/xaf3_writer.h"
#include "formats/xaf4/xaf4_writer.h"
#include "formats/xml/import_fixture.h"
#include "support/test_data.h"

namespace sorvex::test {

class XafWriteTest : public XmlImportTest {
 protected:
  // Writes the working database to out.xml with `writer`; `what` names the
  // case when the write fails.
  std::filesystem::path writeWith(const std::string& writer, std::string_view what) {
    const std::filesystem::path out = dir_ / "out.xml";
    ErrorModule::ResetERROR();
    job::BeginJob();
    bool ok = false;
    if (writer == "20") ok = xaf2::WriteXAF2(database(), out);
    if (writer == "31" || writer == "32") ok = xaf3::WriteXAF3(database(), out, writer);
    if (writer == "40") ok = xaf4::WriteXAF4(database(), out, writer);
    EXPECT_TRUE(ok) << what << "\n" << ErrorModule::ReportText();
    return out;
  }
  static std::filesystem::path schema(const std::string& writer) {
    if (writer == "20") return TestData("xaf20/clair2-auditfile.xsd");
    if (writer == "31") return TestData("xaf31/AuditfileFinancieelVersie3.1.xsd");
    if (writer == "32") return TestData("xaf32/XmlAuditfileFinancieel3.2.xsd");
    return TestData("xaf40/XmlAuditfileFinancieel4.0.xsd");
  }
};

}  // namespace sorvex::test
