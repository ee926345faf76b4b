#pragma once
// Shared ground of the XML import tests: a fresh working database per test,
// the job options back at their defaults, a clean error report, and small
// helpers to write audit files and read rows back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "database/table_sets.h"
#include "formats/audit_file_import.h"
#include "support/joined_rows.h"
#include "support/temp_dir.h"

namespace sorvex::test {

class XmlImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace DeclaratiesADF;
    bOPTIONmultiple = false;
    bMultipleOpgedeeld = true;
    bDeleteSpecial = false;
    bUniekeCompanyID = false;
    bCheckRelaties = true;
    bPeriode = true;
    sADFsoftware = std::string();
    sADFstatus = std::string();
    job::BeginJob();
    ErrorModule::ResetERROR();
    headerRows_ = ErrorModule::Rows().size();
  }

  std::filesystem::path database() const { return dir_ / "data.sqlite"; }

  // Starts again on an empty working database.
  void newDatabase() const { std::filesystem::remove(database()); }

  std::filesystem::path write(const std::string& name, const std::string& bytes) const {
    const auto file = dir_ / name;
    WriteFile(file, bytes);
    return file;
  }

  xmlimport::XmlImportResult importFiles(const std::vector<std::filesystem::path>& files) {
    formats::AuditFileImport req;
    req.database = database();
    req.files = files;
    return formats::ImportAuditFiles(req);
  }

  xmlimport::XmlImportResult import(const std::string& xml, const std::string& name = "audit.xaf") {
    return importFiles({write(name, xml)});
  }
  // The files read as the format of `code`, without recognising it.
  xmlimport::XmlImportResult importAs(const std::string& code, const std::vector<std::filesystem::path>& files) {
    formats::AuditFileImport req;
    req.database = database();
    req.files = files;
    req.formatCode = code;
    return formats::ImportAuditFiles(req);
  }

  // Rows of a query, columns joined by "|", NULL shown as "~".
  std::vector<std::string> rows(const std::string& sql) const { return JoinedRows(database(), sql); }
  // Rows of a payroll, point-of-sale or trip table read in one run, which
  // end with the administration number the run gave them (1): without it.
  std::vector<std::string> storedRows(const std::string& sql) const {
    std::vector<std::string> out;
    for (auto r : rows(sql)) {
      EXPECT_TRUE(r.size() >= 2 && r.compare(r.size() - 2, 2, "|1") == 0) << sql << ": " << r;
      if (r.size() >= 2 && r.compare(r.size() - 2, 2, "|1") == 0) r.resize(r.size() - 2);
      out.push_back(std::move(r));
    }
    return out;
  }
  std::string one(const std::string& sql) const {
    const auto r = rows(sql);
    return r.empty() ? "<no row>" : r.front();
  }
  // Every row of every table of the set, prefixed with its table's name.
  std::vector<std::string> dumpSet(database::TableSetKind kind) const {
    std::vector<std::string> out;
    for (const auto& t : database::TableSet(kind))
      for (const auto& r : rows("SELECT * FROM " + db::quoteIdent(t.name) + " ORDER BY rowid"))
        out.push_back(std::string(t.name) + ": " + r);
    return out;
  }
  std::vector<std::string> dump() const { return dumpSet(database::TableSetKind::Financial); }
  std::int64_t count(const std::string& table) const {
    db::Connection c(database(), db::OpenMode::ReadOnly);
    return c.queryInt("SELECT count(*) FROM " + db::quoteIdent(table));
  }

  // The report rows the import added after the report's own heading.
  std::vector<std::string> reportRows() const {
    auto all = ErrorModule::Rows();
    return {all.begin() + static_cast<std::ptrdiff_t>(headerRows_), all.end()};
  }

  TempDir dir_;
  std::size_t headerRows_ = 0;
};

// An XAF 3.2 file: the header and a company whose sections are `body`.
inline std::string Xaf32(const std::string& body, const std::string& companyIdent = "C1",
                         const std::string& fiscalYear = "2023") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<auditfile xmlns=\"http://www.auditfiles.nl/XAF/3.2\">\n"
         "<header><fiscalYear>" + fiscalYear + "</fiscalYear><startDate>" + fiscalYear +
         "-01-01</startDate><endDate>" + fiscalYear +
         "-12-31</endDate><curCode>EUR</curCode><dateCreated>2024-02-01</dateCreated>"
         "<softwareDesc>Boekhouder</softwareDesc><softwareVersion>7.1</softwareVersion></header>\n"
         "<company><companyIdent>" + companyIdent + "</companyIdent><companyName>Test BV</companyName>"
         "<taxRegistrationCountry>NL</taxRegistrationCountry><taxRegIdent>NL001B01</taxRegIdent>\n" +
         body + "\n</company>\n</auditfile>\n";
}

// A journal with one transaction per entry of `transactions` (each already
// holding its elements and lines).
inline std::string Journal(const std::string& jrnID, const std::string& inner) {
  return "<transactions><linesCount>0</linesCount><totalDebit>0</totalDebit><totalCredit>0</totalCredit>"
         "<journal><jrnID>" + jrnID + "</jrnID><desc>Memoriaal</desc><jrnTp>M</jrnTp>" + inner +
         "</journal></transactions>";
}

}  // namespace sorvex::test
