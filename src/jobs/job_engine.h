#pragma once
// The engine operations a job drives, one object per job. The job worker and
// the command line call these; the program binds them to RAVavide, the tests
// to recording stubs.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "jobs/job_codes.h"

namespace sorvex::jobs {

class JobEngine {
 public:
  using Path = std::filesystem::path;
  virtual ~JobEngine() = default;

  virtual void SetDatabase(const Path& file) = 0;                    // fDatabase
  virtual void SetAuditfileIN(const std::vector<Path>& files) = 0;  // fAuditfileIN
  virtual void SetAuditfileOUT(const Path& file) = 0;               // fAuditfileOUT

  // Format code of the first input file; sets DeclaratiesADF::sADFmainType.
  virtual std::string GetTypeADF() = 0;
  // Removes the working database file; false when it could not be removed.
  virtual bool Deletedatabase() = 0;
  // Creates the missing tables of the table set of a main kind.
  virtual void CreateTableSet(const std::string& mainKind) = 0;
  // Writes the import summary of a main kind.
  virtual void AddSummary(const std::string& mainKind) = 0;

  virtual void Read(ReaderOp op, bool addRelationType) = 0;
  // exportCode is handed to the XAF writers ("31", "32", "40").
  virtual void Write(WriterOp op, const std::string& exportCode) = 0;
  // Whether this build has the writer at all (writers arrive one by one).
  virtual bool HasWriter(WriterOp op) const = 0;
};

// The engine object of the program (RAVavide).
std::unique_ptr<JobEngine> MakeJobEngine();

}  // namespace sorvex::jobs
