#pragma once
// Shared ground of the payroll import tests: XAS files written in the test
// or kept under tests/data, imported into a fresh working database.
#include <filesystem>
#include <string>
#include <vector>

#include "formats/audit_file_import.h"
#include "formats/xml/import_fixture.h"

namespace sorvex::test {

inline constexpr const char* kXas2025Namespace =
    "http://www.odb.belastingdienst.nl/Belastingdienst/SDM/0.2/structures/AuditfileSalaris-Versie2025_1.0";

// A payroll file whose root holds `body`.
// A whole file tells whose payroll it holds: an empty general block is put
// in front when the body has neither it nor the employer's.
inline std::string Xas(const std::string& body, const std::string& root = "auditfile") {
  const bool whose = body.find("<BrAlg") != std::string::npos || body.find("<Inhpl") != std::string::npos ||
                     body.find("<bralg") != std::string::npos || body.find("<INHPL") != std::string::npos;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " xmlns=\"" + kXas2025Namespace + "\">\n" +
         (whose ? "" : "<BrAlg></BrAlg>") + body + "\n</" + root + ">\n";
}

// An employee with one income relation whose content is `relation`.
inline std::string Employee(const std::string& sofi, const std::string& pers, const std::string& relation) {
  return "<Wrknmr><SofiNr>" + sofi + "</SofiNr><Persnr>" + pers + "</Persnr><InkVrhVst><NumIV>1</NumIV>" + relation +
         "</InkVrhVst></Wrknmr>";
}

class PayrollImportTest : public XmlImportTest {
 protected:
  xmlimport::XmlImportResult importXas(const std::string& xml, const std::string& name = "loon.xml") {
    return importAs("XAS", {write(name, xml)});
  }
  static std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(SORVEX_TEST_FIXTURES) / "formats" / name;
  }
};

}  // namespace sorvex::test
