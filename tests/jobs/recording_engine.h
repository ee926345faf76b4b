#pragma once
// A job engine that records every call and plays a scripted reader or writer.
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/module_state.h"
#include "core/text.h"
#include "jobs/job_engine.h"

namespace sorvex::test {

class RecordingEngine : public jobs::JobEngine {
 public:
  std::vector<std::string> calls;
  std::map<std::string, std::string> codeOf;  // file name -> recognised code ("00" when absent)
  bool deleteSucceeds = true;
  std::set<jobs::WriterOp> missingWriters;
  // Plays the reader or writer; the default sets a phase and the finished flag.
  std::function<void(const std::string& what)> play = [](const std::string&) {
    DeclaratiesADF::sADFstatus = std::string("TRAN");
    DeclaratiesADF::bADFklaar = true;
  };
  std::vector<std::filesystem::path> in;
  std::filesystem::path out, database;

  void SetDatabase(const Path& f) override { database = f; }
  void SetAuditfileIN(const std::vector<Path>& f) override { in = f; }
  void SetAuditfileOUT(const Path& f) override { out = f; }

  std::string GetTypeADF() override {
    const std::string name = in.empty() ? "" : in.front().filename().string();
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
  void CreateTableSet(const std::string& kind) override { calls.push_back("CreateTableSet " + kind); }
  void AddSummary(const std::string& kind) override { calls.push_back("AddSummary " + kind); }

  void Read(jobs::ReaderOp op, bool addRelationType) override {
    static const char* names[] = {"None", "ReadADF", "ReadXAF3bf", "ReadXAS", "ReadXAA", "ReadXAR"};
    std::string c = std::string(names[static_cast<int>(op)]);
    if (op == jobs::ReaderOp::ReadADF) c += addRelationType ? "(true)" : "(false)";
    for (const auto& f : in) c += " " + f.filename().string();
    calls.push_back(c);
    play(c);
  }
  void Write(jobs::WriterOp op, const std::string& code) override {
    static const char* names[] = {"None",      "WriteADF",  "WriteXAF2",    "WriteXAF3", "WriteXAF4",
                                  "WriteODS",  "WriteXLSX", "WriteFECflat", "WriteCSV",  "WriteGDPdU"};
    std::string c = std::string(names[static_cast<int>(op)]) + " " + code;
    calls.push_back(c);
    play(c);
  }
  bool HasWriter(jobs::WriterOp op) const override { return !missingWriters.count(op); }
};

}  // namespace sorvex::test
