#pragma once
// An engine object that records every call: recognition, deletion, table
// sets and summaries are overridden, and every reader and writer of the
// format registry is replaced by a recording stub for the life of the object.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/module_state.h"
#include "core/text.h"
#include "database/format_registry.h"
#include "database/ravavide.h"

namespace sorvex::test {

// What a file holds: the table set's name when it is a database the
// recording engine made, else its bytes.
inline std::string MadeBy(const std::filesystem::path& file) {
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (bytes.rfind("SQLite format 3", 0) != 0) return bytes;
  db::Connection c(file, db::OpenMode::ReadOnly);
  return c.queryText("SELECT call FROM made_by").value_or("");
}

class RecordingEngine : public RAVavide {
 public:
  std::vector<std::string> calls;
  std::map<std::string, std::string> codeOf;  // file name -> recognised code ("00" when absent)
  bool deleteSucceeds = true;
  bool createSucceeds = true;
  bool summarySucceeds = true;
  // Plays the reader or writer (named as in the calls); returns its result.
  // The default sets a phase and the finished flag and succeeds.
  std::function<bool(const std::string& what)> play = [](const std::string&) {
    DeclaratiesADF::sADFstatus = std::string("TRAN");
    DeclaratiesADF::bADFklaar = true;
    return true;
  };

  // Registrations are undone newest first: a later one for the same code
  // puts back the earlier one, which must still be in place.
  ~RecordingEngine() override {
    while (!scoped_.empty()) scoped_.pop_back();
  }

  RecordingEngine() {
    const std::vector<std::pair<const char*, const char*>> readers = {
        {"10", "ReadADF"}, {"20", "ReadXAF3bf"}, {"30", "ReadXAF3bf"}, {"40", "ReadXAF3bf"},
        {"saft", "ReadXAF3bf"}, {"fecxml", "ReadXAF3bf"}, {"XAS", "ReadXAS"}, {"XAA", "ReadXAA"},
        {"XAR", "ReadXAR"}};
    for (const auto& [code, name] : readers) {
      std::string n = name;
      scoped_.push_back(std::make_shared<database::ScopedReader>(
          code, [this, n](RAVavide& e, const database::ReadRequest& rq) {
            std::string c = n;
            if (n == "ReadADF") c += rq.addRelationType ? "(true)" : "(false)";
            for (const auto& f : e.fAuditfileIN) c += " " + f.filename().string();
            calls.push_back(c);
            return play(c);
          }));
    }
    const std::vector<std::pair<const char*, const char*>> writers = {
        {"10", "WriteADF"}, {"20", "WriteXAF2"}, {"31", "WriteXAF3"}, {"32", "WriteXAF3"},
        {"40", "WriteXAF4"}, {"ods", "WriteODS"}, {"xlsx", "WriteXLSX"}, {"96", "WriteFECflat"},
        {"97", "WriteCSV"}, {"98", "WriteGDPdU"}};
    for (const auto& [key, name] : writers) {
      std::string n = name;
      scoped_.push_back(
          std::make_shared<database::ScopedWriter>(key, [this, n](RAVavide&, std::string_view code) {
            const std::string c = n + " " + std::string(code);
            calls.push_back(c);
            return play(c);
          }));
    }
  }

  // Takes a reader out of this build for the life of the object.
  void RemoveReader(const char* code) {
    scoped_.push_back(std::make_shared<database::ScopedReader>(code, nullptr));
  }
  // Takes a writer out of this build for the life of the object.
  void RemoveWriter(const char* key) {
    scoped_.push_back(std::make_shared<database::ScopedWriter>(key, nullptr));
  }

  std::string GetTypeADF() override {
    const std::string name = fAuditfileIN.empty() ? "" : fAuditfileIN.front().filename().string();
    calls.push_back("GetTypeADF " + name);
    auto it = codeOf.find(name);
    const std::string code = it == codeOf.end() ? "00" : it->second;
    if (code == "00") return code;
    DeclaratiesADF::sADFmainType = std::string(EqualsNoCase(code, "XAS")   ? "SAL"
                                               : EqualsNoCase(code, "XAA") ? "POS"
                                               : EqualsNoCase(code, "XAR") ? "RIT"
                                                                           : "FIN");
    return code;
  }
  bool Deletedatabase() override {
    calls.push_back("Deletedatabase");
    return deleteSucceeds;
  }
  bool CreateDatabase(bool) override { return Create("CreateTableSet FIN"); }
  bool CreateDatabaseXAS() override { return Create("CreateTableSet SAL"); }
  bool CreateDatabaseXAA() override { return Create("CreateTableSet POS"); }
  bool CreateDatabaseXAR() override { return Create("CreateTableSet RIT"); }
  bool AddGenerikData() override { return Record("AddSummary FIN") && summarySucceeds; }
  bool AddGenerikDataXAS() override { return Record("AddSummary SAL") && summarySucceeds; }
  bool AddGenerikDataPOS() override { return Record("AddSummary POS") && summarySucceeds; }
  bool AddGenerikDataRIT() override { return Record("AddSummary RIT") && summarySucceeds; }

 private:
  bool Record(const std::string& c) {
    calls.push_back(c);
    return true;
  }
  // The table set leaves a database behind, as the real one does, where its
  // folder exists; its one table names the set (see MadeBy).
  bool Create(const std::string& c) {
    calls.push_back(c);
    if (!createSucceeds) return false;
    std::error_code ec;
    if (std::filesystem::is_directory(fDatabase.parent_path(), ec)) {
      db::Connection made(fDatabase, db::OpenMode::ReadWriteCreate);
      made.exec("CREATE TABLE made_by (call TEXT)");
      made.execute("INSERT INTO made_by VALUES (?)", c);
    }
    return true;
  }
  std::vector<std::shared_ptr<void>> scoped_;
};

// Job descriptors of a read job and of a write job.
inline void DescribeRead(std::vector<std::filesystem::path> files, bool oneAdministration) {
  DeclaratiesADF::sADFactie = std::string("READ");
  DeclaratiesADF::fADFfile = std::move(files);
  DeclaratiesADF::bMultipleOpgedeeld = oneAdministration;
}
inline void DescribeWrite(const std::string& exportCode, const std::filesystem::path& target) {
  DeclaratiesADF::sADFactie = std::string("WRITE");
  DeclaratiesADF::sADFtype = exportCode;
  DeclaratiesADF::fADFfile = std::vector<std::filesystem::path>{target};
}

}  // namespace sorvex::test
