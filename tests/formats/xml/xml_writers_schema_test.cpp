// Every readable public sample through every XML writer: the written file is
// valid against its version's official schema, unchanged, or the run ended
// with warnings that name each element the schema rejects.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include <cctype>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "formats/xaf2/xaf2_writer.h"
#include "formats/xaf3/xaf3_writer.h"
#include "formats/xaf4/xaf4_writer.h"
#include "support/sample_import.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/xml_check.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// One output format: a label for the test name, the schema's path within the test data, and a
// function that returns false when writing fails.
struct Writer {
  const char* name;
  const char* schema;
  bool (*write)(const fs::path& db, const fs::path& out);
};

// Tests refer to these entries by index, so the range in the instantiation below has to cover
// exactly this table. The lambdas capture nothing, which lets them convert to the plain function
// pointer in Writer.
const Writer kWriters[] = {
    {"XAF20", "xaf20/clair2-auditfile.xsd", [](const fs::path& d, const fs::path& o) { return xaf2::WriteXAF2(d, o); }},
    {"XAF31", "xaf31/AuditfileFinancieelVersie3.1.xsd",
     [](const fs::path& d, const fs::path& o) { return xaf3::WriteXAF3(d, o, "31"); }},
    {"XAF32", "xaf32/XmlAuditfileFinancieel3.2.xsd",
     [](const fs::path& d, const fs::path& o) { return xaf3::WriteXAF3(d, o, "32"); }},
    {"XAF40", "xaf40/XmlAuditfileFinancieel4.0.xsd",
     [](const fs::path& d, const fs::path& o) { return xaf4::WriteXAF4(d, o, "40"); }},
};

// "" stands for an empty working database (no file read).
const char* kInputs[] = {
    "xaf20/banana_auditFile_xaf20.xml",
    "xaf31/rxaf_osFinancials.xaf",
    "xaf32/XmlAuditfileFinancieel3.2_test.xml",
    "xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml",
    "xaf32/rxaf_ExactOnline.xaf",
    "xaf40/pyxaf_example_2024.xaf",
    "saft-no/ExampleFile_SAF-T_Financial_999999999_20161125213512.xml",
    "clair/synthetic_CLAIR1.00.00.adf",
    "",
};

// The local names of the elements the schema's messages name.
std::set<std::string> rejectedElements(const std::string& errors) {
  std::set<std::string> names;
  // Skips an optional namespace in braces and captures the local name: "Element '{urn:x}amnt'"
  // gives amnt. The set keeps a name once however many messages repeat it.
  const std::regex element(R"(Element '(?:\{[^}]*\})?([A-Za-z_][\w.-]*)')");
  for (std::sregex_iterator it(errors.begin(), errors.end(), element), end; it != end; ++it)
    names.insert((*it)[1].str());
  return names;
}

// The parameter is an input path, where "" means the emptied database, and an index into kWriters.
class XmlWritersSchema : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(XmlWritersSchema, ValidOrEveryRejectedElementNamedInTheReport) {
  const std::string input = std::get<0>(GetParam());
  const Writer& writer = kWriters[std::get<1>(GetParam())];
  const fs::path schema = TestData(writer.schema);
  SORVEX_NEED_TEST_DATA(schema);
  TempDir dir;
  const fs::path db = dir / "data.sqlite";
  if (!input.empty()) {
    SORVEX_NEED_TEST_DATA(TestData(input));
    ASSERT_TRUE(ReadSampleInto(TestData(input), db)) << ErrorModule::ReportText();
  } else {
    // An empty working database: the tables of a read without a line.
    ASSERT_TRUE(ReadSampleInto(TestData(kInputs[1]), db));
    // Deleting rows leaves the tables themselves in place for the writer. The connection closes at
    // the end of this branch, before the writer opens the same database.
    db::Connection c(db, db::OpenMode::ReadWrite);
    for (const char* t : {"Transactieregels", "Grootboek", "Relaties", "Adressen", "Dagboek", "Perioden",
                          "BTWcodes", "Algemeen"})
      c.exec(std::string("DELETE FROM ") + t);
  }
  // Clears what the import reported, so that the warnings examined below can only come from the
  // writer.
  ErrorModule::ResetERROR();
  job::BeginJob();
  const fs::path out = dir / "written.xml";
  ASSERT_TRUE(writer.write(db, out)) << ErrorModule::ReportText();
  const std::string errors = XmlSchemaErrors(out, schema);
  // A valid file passes whether or not the writer gave warnings; the report matters only for an
  // invalid one.
  if (errors.empty()) return;
  const std::string report = ErrorModule::ReportText();
  ASSERT_TRUE(ErrorModule::bIsError.load()) << "written without warnings but invalid:\n" << errors;
  for (const auto& name : rejectedElements(errors))
    EXPECT_NE(report.find(name), std::string::npos) << "not named in the report: " << name << "\n" << errors;
}

// GoogleTest accepts only letters, digits and underscores here and needs unique names.
// "xaf32/rxaf_ExactOnline.xaf" with the first writer becomes XAF20_xaf32_rxaf_ExactOnline_xaf, and
// the empty input gives XAF20_empty.
std::string caseName(const ::testing::TestParamInfo<XmlWritersSchema::ParamType>& info) {
  std::string input = std::get<0>(info.param);
  if (input.empty()) input = "empty";
  std::string name = std::string(kWriters[std::get<1>(info.param)].name) + "_" + input;
  // The cast matters because isalnum is undefined for negative values, which a plain char may
  // hold.
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

// Nine inputs times four writers make 36 cases.
INSTANTIATE_TEST_SUITE_P(SamplesTimesWriters, XmlWritersSchema,
                         ::testing::Combine(::testing::ValuesIn(kInputs), ::testing::Range(0, 4)), caseName);

}  // namespace
}  // namespace sorvex::test
