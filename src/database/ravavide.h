#pragma once
// The import and export engine object: one per job or request. The caller
// points it at the working database and the input or output files, calls one
// operation (or the fixed sequence of a job) and drops it. It holds no
// connection between operations.
//
// Readers and writers live in their format folders and are found by format
// code in the FormatRegistry; a code without an entry fails with a "not
// supported yet" block in the error report. Operations return true when they
// finished without failure; what went wrong is in the error report.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::database {
class LineReferences;
}

class RAVavide {
 public:
  using Path = std::filesystem::path;

  Path fDatabase;                   // the working database file
  std::vector<Path> fAuditfileIN;   // input files of a read (element 0 for single-file work)
  Path fAuditfileOUT;               // output file of a writer
  std::string sXMLtag;              // emptied by the streaming readers; read by nobody
  bool bMultiple = false;           // true while a read takes every input file in turn
  bool bUSAdateADF = false;         // flat audit file: dates were written month first
  std::string sReadYear;
  std::string sReadCompID;

  RAVavide() = default;
  virtual ~RAVavide() = default;
  RAVavide(const RAVavide&) = delete;
  RAVavide& operator=(const RAVavide&) = delete;

  // Table sets: create the tables of the set that fDatabase lacks. True when
  // the whole set exists afterwards. A failing drop of the risk table or a
  // failure while listing the tables throws db::Error to the job boundary.
  virtual bool CreateDatabase(bool dropRisk);
  virtual bool CreateDatabaseXAS();
  virtual bool CreateDatabaseXAA();
  virtual bool CreateDatabaseXAR();

  // Format code of fAuditfileIN[0] ("00" when not recognised); on a hit sets
  // DeclaratiesADF::sADFmainType, otherwise leaves it as it was.
  virtual std::string GetTypeADF();

  // Removes fDatabase (a missing file is fine). False, after telling the
  // user, when it could not be removed or fDatabase was never set: the caller
  // must not import on top of the old data then.
  virtual bool Deletedatabase();

  // Readers.
  virtual bool ReadADF(bool addRelationType);
  virtual bool ReadXAF3bf();  // XML financial formats, by DeclaratiesADF::sADFtype
  virtual bool ReadXAS();
  virtual bool ReadXAA();
  virtual bool ReadXAR();

  // Writers.
  virtual bool WriteADF();
  virtual bool WriteXAF2();
  virtual bool WriteODS();
  virtual bool WriteXAF3(const std::string& code);  // "31" or "32"
  virtual bool WriteFECflat();
  virtual bool WriteXLSX();
  virtual bool WriteCSV();
  virtual bool WriteGDPdU();
  virtual bool WriteXAF4(const std::string& code);  // "40"

  // Import summary in Generiek, one per main kind.
  virtual bool AddGenerikData();
  virtual bool AddGenerikDataXAS();
  virtual bool AddGenerikDataPOS();
  virtual bool AddGenerikDataRIT();

  // Placeholder rows for relations, journals and accounts that lines
  // reference but the master tables lack; a report block per kind of repair.
  // Database failures are reported, never thrown. `lines`: the references
  // an import gathered from every line it stored, so the lines need not be
  // scanned again.
  virtual bool Checks(const sorvex::database::LineReferences* lines = nullptr);

  virtual std::string MakeValidUTF8(std::string_view text);

  // The job's dispatch by code and kind, shared by the job runner and the
  // command line. Codes and kinds are compared without regard to case.
  bool CreateTableSetFor(std::string_view mainType);        // FIN, SAL, POS, RIT
  bool ReadFormat(std::string_view code, bool addRelationType);
  bool WriteFormat(std::string_view code);                   // 95 follows the ODS option
  bool AddSummaryFor(std::string_view mainType);
  // Whether this build has a reader for the reading code, or a writer for
  // the writing code (95 by the ODS option), so callers can refuse a job
  // before touching the working database or the output.
  static bool CanRead(std::string_view code);
  static bool CanWrite(std::string_view code);

 protected:
  bool RunReader(std::string_view code, bool addRelationType);
  bool RunWriter(std::string_view key, std::string_view code);
};
