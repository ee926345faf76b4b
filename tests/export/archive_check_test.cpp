// The in-process checks the export tests rely on must reject what they are there to catch.
#include <zip.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/xml_check.h"
#include "support/zip_check.h"

namespace sorvex::test {
namespace {

namespace fs = std::filesystem;

// Two entries, the first stored (its bytes sit in the file as written), the second compressed.
void WriteArchive(const fs::path& file) {
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  static const std::string first = "eerste regel";
  static const std::string second(5000, 'x');
  zip_int64_t i = zip_file_add(z, "a.txt", zip_source_buffer(z, first.data(), first.size(), 0), 0);
  ASSERT_EQ(i, 0);
  zip_set_file_compression(z, 0, ZIP_CM_STORE, 0);
  ASSERT_EQ(zip_file_add(z, "b.txt", zip_source_buffer(z, second.data(), second.size(), 0), 0), 1);
  ASSERT_EQ(zip_close(z), 0);
}

TEST(ArchiveCheck, FindsDamageThatUnzipWouldReport) {
  struct Case {
    const char* name;
    void (*damage)(std::string& bytes);
    bool ok;
  };
  // Local header of the first entry: 30 bytes and the name "a.txt", then its stored data.
  const Case cases[] = {
      {"intact", [](std::string&) {}, true},
      {"changed byte in stored data", [](std::string& b) { b[30 + 5 + 3] ^= 0x20; }, false},
      {"cut short", [](std::string& b) { b.resize(b.size() / 2); }, false},
      {"not an archive", [](std::string& b) { b = "PK geen archief"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir / "t.zip";
    WriteArchive(file);
    std::string bytes = ReadFile(file);
    ASSERT_EQ(bytes.substr(30, 5), "a.txt");
    c.damage(bytes);
    WriteFile(file, bytes);
    EXPECT_EQ(ZipIntegrityErrors(file).empty(), c.ok) << ZipIntegrityErrors(file);
  }
}

TEST(ArchiveCheck, DtdValidation) {
  TempDir dir;
  WriteFile(dir / "t.dtd", "<!ELEMENT a (b+)>\n<!ELEMENT b (#PCDATA)>\n<!ATTLIST b n CDATA #REQUIRED>\n");
  struct Case {
    const char* name;
    const char* xml;
    bool ok;
  };
  const Case cases[] = {
      {"valid", "<a><b n='1'>x</b><b n='2'/></a>", true},
      {"missing attribute", "<a><b>x</b></a>", false},
      {"unknown element", "<a><b n='1'/><c/></a>", false},
      {"empty root", "<a/>", false},
      {"not well-formed", "<a><b n='1'></a>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "t.xml", c.xml);
    EXPECT_EQ(XmlDtdErrors(dir / "t.xml", dir / "t.dtd").empty(), c.ok) << XmlDtdErrors(dir / "t.xml", dir / "t.dtd");
  }
  WriteFile(dir / "t.xml", "<a><b n='1'/></a>");
  EXPECT_NE(XmlDtdErrors(dir / "t.xml", dir / "missing.dtd"), "");
}

}  // namespace
}  // namespace sorvex::test
