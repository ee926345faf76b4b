#include "app/command_line.h"

#include <array>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/file_error_text.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "core/output_target.h"
#include "core/staged_file.h"
#include "core/text.h"
#include "core/user_notifier.h"
#include "core/working_db_copy.h"
#include "database/format_recognition.h"
#include "database/migration.h"
#include "database/ravavide.h"
#include "formats/audit_file_identity.h"
#include "jobs/administration_repeats.h"
#include "jobs/data_folder_lock.h"
#include "jobs/job_codes.h"
#include "jobs/job_worker.h"
#include "jobs/new_working_database.h"

namespace sorvex::app {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;

std::string sArgumenten(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    for (const char* c = argv[i]; *c; ++c)
      if (*c != '"') text += *c;
  }
  return text;
}

CommandLine ParseCommandLine(std::string_view raw) {
  const std::string text = Trim(raw);
  CommandLine cl;
  const size_t e = FindNoCase(text, " -e ");
  const size_t o = FindNoCase(text, " -o ");
  const size_t m = FindNoCase(text, " -m ");
  size_t second = std::string::npos;
  if (e != std::string::npos && o != std::string::npos) {
    cl.form = CommandLine::Form::File;
    second = o;
  } else if (e != std::string::npos && m != std::string::npos) {
    cl.form = CommandLine::Form::Folder;
    second = m;
  } else {
    return cl;
  }
  // The markers are cut in the order input, type, output; any other order
  // leaves no well-defined type.
  if (second < e + 3) return CommandLine{};
  cl.input = Trim(std::string_view(text).substr(0, e));
  cl.outputType = second > e + 4 ? Trim(std::string_view(text).substr(e + 4, second - e - 4)) : std::string();
  cl.output = Trim(std::string_view(text).substr(second + 4));
  return cl;
}

bool IsFileToOpen(std::string_view raw) {
  const std::string text = Trim(raw);
  if (text.empty() || ParseCommandLine(text).form != CommandLine::Form::None) return false;
  std::error_code ec;
  return fs::is_regular_file(text, ec);
}

namespace {

struct OutputType {
  std::string_view name;
  std::string_view code;  // export code of the writer; "" for the database copy
};

constexpr std::array<OutputType, 8> kOutputTypes{{
    {"ADF10", "10"},
    {"XAF20", "20"},
    {"XAF31", "31"},
    {"XAF32", "32"},
    {"EXCEL", "95"},
    {"96", "96"},
    {"CSV00", "97"},
    {"DBASE", ""},
}};

std::optional<OutputType> FindOutputType(std::string_view name) {
  for (const auto& t : kOutputTypes)
    if (EqualsNoCase(t.name, name)) return t;
  return std::nullopt;
}

// Input formats the conversion reads.
bool Convertible(std::string_view code) {
  for (auto c : {jobs::kCodeADF, jobs::kCodeXAF2, jobs::kCodeXAF3, jobs::kCodeSAFT})
    if (EqualsNoCase(code, c)) return true;
  return false;
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec1, ec2;
  const auto ca = fs::weakly_canonical(a, ec1), cb = fs::weakly_canonical(b, ec2);
  return !ec1 && !ec2 && ca == cb;
}

// Why a file of the input folder is not read: the report names every one.
std::string SkipReason(const fs::path& file) {
  if (!std::ifstream(file, std::ios::binary)) return "Het bestand kan niet gelezen worden.";
  if (database::IsUtf16File(file)) return std::string(database::kUtf16NotRead);
  const auto r = database::RecogniseFile(file);
  if (r.problem != database::HeadProblem::None) return database::NotRecognisedMessage(r, file.filename().string());
  return std::string(database::kNotRecognised);
}

// The output itself, or a temporary file of ours left beside it, lies in the
// input folder when a conversion writes there: never an input.
bool IsOutputOrItsTemporary(const fs::path& item, const fs::path& output) {
  if (SameFile(item, output)) return true;
  return StagingFileOwner(item.filename().string()) && SameFile(item.parent_path(), output.parent_path());
}

// The extension of the part files a split export of this writer makes.
std::string_view PartExtension(std::string_view code) {
  if (code == "95") return ".XLSX";
  if (code == "97") return ".CSV";
  return {};
}

int Failed(std::ostream& err, const std::string& message) {
  if (!message.empty()) err << message << "\n";
  if (ErrorModule::bIsError.load()) err << ErrorModule::ReportText();
  return kExitFailed;
}

// The conversion itself; action tells the job boundary which part ran.
int Convert(const CommandLine& cl, RAVavide& engine, std::ostream& err, std::string_view& action) {
  if (cl.form == CommandLine::Form::None || cl.input.empty() || cl.output.empty()) {
    err << kUsage << "\n";
    return kExitUsage;
  }
  const auto type = FindOutputType(cl.outputType);
  if (!type) {
    err << (cl.outputType.empty() ? std::string("Geen uitvoertype opgegeven.")
                                  : "Onbekend uitvoertype: " + cl.outputType + ".")
        << "\n"
        << kUsage << "\n";
    return kExitUsage;
  }
  const fs::path database = DECLenFUNCTIES::fappDATA / "data.sqlite";
  // The summary lists the source files by their full path.
  std::error_code absErr;
  const fs::path input = fs::absolute(cl.input, absErr), output = fs::absolute(cl.output, absErr);
  if (SameFile(output, database)) {
    err << "Het uitvoerbestand mag niet de werkdatabase zelf zijn: " << output.string() << "\n";
    return kExitUsage;
  }

  ErrorModule::ResetERROR();
  ADF::sADFtype = std::string();
  ADF::sADFsoftware = std::string();
  job::BeginJob();
  engine.fDatabase = database;
  // One job at a time per data folder, held until the conversion has ended.
  const jobs::DataFolderLock lock(database.parent_path());
  if (!lock.held()) return Failed(err, lock.problem());
  jobs::NewWorkingDatabase::RemoveLeftovers(database);
  // Every file the writer makes (part files too) is checked against these.
  std::optional<GuardedInputs> guard;
  {
    // The output is checked before anything is read.
    std::vector<fs::path> guarded{database, input};
    std::error_code listErr;
    if (cl.form == CommandLine::Form::Folder)
      for (const auto& item : fs::directory_iterator(input, listErr))
        if (!IsOutputOrItsTemporary(item.path(), output)) guarded.push_back(item.path());
    if (const std::string problem = OutputTargetProblem(output, guarded); !problem.empty())
      return Failed(err, problem);
    // In a folder only the audit files are inputs: a part of an earlier run
    // of this conversion is not one; they are checked once recognised.
    if (const auto ext = PartExtension(type->code); !ext.empty() && cl.form == CommandLine::Form::File)
      if (const std::string problem = PartFileProblem(output, ext, guarded); !problem.empty())
        return Failed(err, problem);
    guard.emplace(std::move(guarded));
  }

  const bool copyDatabase = type->code.empty();
  const std::string code(type->code);
  if (!copyDatabase && !RAVavide::CanWrite(code))
    return Failed(err, "Uitvoertype " + std::string(type->name) +
                           " wordt nog niet ondersteund: dit formaat kan nog niet worden geschreven.");

  // Recognise every input before anything happens to the working database.
  std::vector<std::pair<fs::path, std::string>> inputs;
  auto recognise = [&](const fs::path& file) {
    engine.fAuditfileIN = {file};
    return engine.GetTypeADF();
  };
  auto unsupported = [](const fs::path& file, const std::string& c) {
    return (Convertible(c) ? "Het inlezen van dit bestandsformaat (" + c + ") wordt nog niet ondersteund: "
                           : "Dit soort auditfile (" + c + ") kan niet via de opdrachtregel worden omgezet: ") +
           file.string();
  };
  auto readable = [](const std::string& c) { return Convertible(c) && RAVavide::CanRead(c); };
  std::error_code ec;
  std::vector<bool> identTaken;
  if (cl.form == CommandLine::Form::File) {
    if (!fs::is_regular_file(input, ec)) return Failed(err, "Het bestand bestaat niet: " + input.string());
    const std::string c = recognise(input);
    if (EqualsNoCase(c, jobs::kCodeUnknown) && database::IsUtf16File(input))
      return Failed(err, std::string(database::kUtf16NotRead) + " Bestand: " + input.string());
    if (EqualsNoCase(c, jobs::kCodeUnknown))
      return Failed(err, database::NotRecognisedMessage(database::RecogniseFile(input), input.string()));
    if (!readable(c)) return Failed(err, unsupported(input, c));
    inputs.emplace_back(input, c);
  } else {
    if (!fs::is_directory(input, ec)) return Failed(err, "De map bestaat niet: " + input.string());
    for (const auto& item : fs::directory_iterator(input, ec)) {
      std::error_code ignore;
      if (item.is_directory(ignore)) continue;
      if (IsOutputOrItsTemporary(item.path(), output)) continue;
      // A pipe, device or socket is never opened: opening a pipe blocks.
      if (!item.is_regular_file(ignore) && item.exists(ignore)) {
        ErrorModule::AddERRORrow("Overgeslagen: " + item.path().string() +
                                 ". Dit is geen gewoon bestand (apparaat, pipe of socket).");
        ErrorModule::bIsError = true;
        continue;
      }
      const std::string c = recognise(item.path());
      if (EqualsNoCase(c, jobs::kCodeUnknown)) {
        ErrorModule::AddERRORrow("Overgeslagen: " + item.path().string() + ". " + SkipReason(item.path()));
        ErrorModule::bIsError = true;
        continue;
      }
      if (!readable(c)) return Failed(err, unsupported(item.path(), c));
      inputs.emplace_back(item.path(), c);
    }
    if (ec) return Failed(err, "De map kan niet gelezen worden: " + input.string() + " (" + FileErrorText(ec) + ")");
    if (inputs.empty()) return Failed(err, "Geen auditfiles gevonden in de map " + input.string());
    std::vector<fs::path> read{database};
    for (const auto& item : inputs) read.push_back(item.first);
    if (const auto ext = PartExtension(type->code); !ext.empty())
      if (const std::string problem = PartFileProblem(output, ext, read); !problem.empty())
        return Failed(err, problem);
    guard.reset();
    guard.emplace(std::move(read));
    ADF::bOPTIONmultiple = true;
    ADF::bMultipleOpgedeeld = false;
    // One administration twice, by the files' own content and headers, is
    // refused before anything is read.
    std::vector<jobs::IdentifiedFile> identified;
    for (const auto& [file, c] : inputs)
      identified.push_back({file, std::string(jobs::kKindFIN), formats::ReadAuditFileIdentity(file, c, jobs::kKindFIN)});
    if (const jobs::Refusal refusal = jobs::RepeatedAdministration(identified); !refusal.empty()) {
      ErrorModule::AddFailureBlock(jobs::kRead, inputs[refusal.file].second,
                                   identified[refusal.file].identity.software, 0,
                                   refusal.message);
      return Failed(err, "Het inlezen van " + inputs[refusal.file].first.string() + " is geweigerd.");
    }
    // A company whose identifier an earlier file gives to another company
    // gets a code of the program's own on its rows.
    if (!ADF::bUniekeCompanyID.load()) identTaken = jobs::IdentifiersTaken(identified);
  }
  identTaken.resize(inputs.size(), false);
  struct TakenReset {
    ~TakenReset() {
      ADF::bOwnIdentTaken.store(false);
      database::SetIdentifiersOfTheRead({});
    }
  } takenReset;
  {
    // A code made up for one file is never another file's own identifier.
    std::vector<std::string> idents;
    for (const auto& [file, c] : inputs) idents.push_back(formats::ReadAuditFileIdentity(file, c, jobs::kKindFIN).companyId);
    database::SetIdentifiersOfTheRead(std::move(idents));
  }

  // Each file is an administration of its own, numbered from 1 as in the
  // window's job: the generated company identifiers depend on it. A failure
  // before the first read names the first file's format.
  ADF::iUniekeCompID = 1;
  database::TakeMadeUpCodes();
  ADF::iADFfileCount = static_cast<std::int64_t>(inputs.size());
  std::int64_t number = 0;
  ADF::sADFtype = inputs.front().second;

  ADF::fADFfile = std::vector<fs::path>{};
  ADF::sADFmainType = std::string(jobs::kKindFIN);
  // Read into a new database beside the working one; it takes the working
  // one's place only once everything was read.
  jobs::NewWorkingDatabase fresh(database);
  if (!fresh.refused().empty()) return Failed(err, fresh.refused());
  engine.fDatabase = fresh.path();
  if (!engine.Deletedatabase())
    return Failed(err, "De database kon niet verwijderd worden: " + fresh.path().string());
  if (!engine.CreateDatabase(false))
    return Failed(err, "De database kon niet aangemaakt worden: " + fresh.path().string());
  jobs::AdministrationsRead administrations;
  for (const auto& [file, c] : inputs) {
    ADF::fADFfile.with([&input = file](auto& f) { f.push_back(input); });  // clang 14 cannot capture a binding
    ADF::bOwnIdentTaken.store(identTaken[static_cast<std::size_t>(number)]);
    ADF::iADFfileCurrent = ++number;
    ADF::sADFtype = c;
    engine.fAuditfileIN = {file};
    const auto read = jobs::CallReader(engine, c, false, file.filename().string());
    ADF::bOwnIdentTaken.store(false);
    if (read != jobs::CallResult::Completed)
      return Failed(err, "Het inlezen van " + file.string() + " is mislukt.");
    if (const std::string problem = jobs::RecordReadIdentities(
            engine.fDatabase, std::string(jobs::kKindFIN), formats::ReadAuditFileIdentity(file, c, jobs::kKindFIN));
        !problem.empty()) {
      ErrorModule::AddFailureBlock(jobs::kRead, c, ADF::sADFsoftware.get(), 0, problem);
      return Failed(err, "Het inlezen van " + file.string() + " is mislukt.");
    }
    if (const std::string problem = administrations.AfterFile(engine.fDatabase, file); !problem.empty()) {
      ErrorModule::AddFailureBlock(jobs::kRead, c, ADF::sADFsoftware.get(), 0, problem);
      return Failed(err, "Het inlezen van " + file.string() + " is mislukt.");
    }
  }
  ADF::iImportFileCount = 0;
  if (!engine.AddGenerikData()) return Failed(err, "");
  // Read, and said: where a company got a code of the program's own.
  administrations.ReportNotices(inputs.front().second, ADF::sADFsoftware.get());

  // The output is written from the new database, which takes the working
  // one's place only after that: a failed conversion leaves the working
  // database as it was.
  action = jobs::kWrite;
  if (copyDatabase) {
    const auto copy = CopyWorkingDatabase(fresh.path(), output);
    if (copy.outcome == DbCopyResult::Outcome::NoSource)
      return Failed(err, "Er is geen werkdatabase om te kopiëren.");
    if (copy.outcome != DbCopyResult::Outcome::Copied) return Failed(err, copy.message);
  } else {
    engine.fAuditfileOUT = output;
    // A failure of the write names the writer's format, not the input's.
    ADF::sADFtype = code;
    if (jobs::CallWriter(engine, code, output.filename().string()) != jobs::CallResult::Completed)
      return Failed(err, "Het schrijven van " + output.string() + " is mislukt.");
  }
  engine.fDatabase = database;
  if (const std::string problem = fresh.Commit(); !problem.empty())
    return Failed(err, "Het uitvoerbestand is geschreven, maar de werkdatabase is niet vervangen: " + problem);
  if (ErrorModule::bIsError.load()) {
    err << ErrorModule::ReportText();
    return kExitWithErrors;
  }
  return kExitOk;
}

}  // namespace

int CommandlineExecute(const CommandLine& cl, RAVavide& engine, std::ostream& err) {
  std::string_view action = jobs::kRead;
  try {
    return Convert(cl, engine, err, action);
  } catch (const std::exception& e) {
    // A failure no reader or writer caught (a full disk under the working
    // database, say) ends the conversion here, once, with its report.
    const auto* dbError = dynamic_cast<const db::Error*>(&e);
    ErrorModule::AddFailureBlock(action, ADF::sADFtype.get(), ADF::sADFsoftware.get(),
                                 dbError ? dbError->code() : 0, e.what());
    return Failed(err, std::string("De omzetting is afgebroken: ") + e.what());
  }
}

namespace {

// Start-up messages go where the conversion's own messages go.
class StreamNotifier : public UserNotifier {
 public:
  explicit StreamNotifier(std::ostream& out) : out_(out) {}
  void Message(const std::string& text) override { out_ << text << "\n"; }
  bool Confirm(const std::string& question) override {
    out_ << question << " (nee)\n";
    return false;
  }

 private:
  std::ostream& out_;
};

// A lone text without options or markers: meant as a file to open.
bool NamesAFile(const std::string& text) {
  if (text.empty() || text.front() == '-') return false;
  const std::string padded = " " + text + " ";
  for (const char* marker : {" -e ", " -o ", " -m "})
    if (FindNoCase(padded, marker) != std::string::npos) return false;
  return true;
}

}  // namespace

int RunCommandLine(std::string_view text, std::ostream& err) {
  const CommandLine cl = ParseCommandLine(text);
  if (cl.form == CommandLine::Form::None) {
    const std::string lone = Trim(text);
    std::error_code ec;
    if (NamesAFile(lone) && !fs::exists(lone, ec)) {
      err << "Het bestand bestaat niet: " << lone << "\n";
      return kExitFailed;
    }
    err << kUsage << "\n";
    return kExitUsage;
  }
  StreamNotifier notifier(err);
  jobs::SetDataFolderHolderName("Sorvex op de opdrachtregel");
  Startup start;
  try {
    start = PrepareProgram(ExecutableFolder(), notifier);
  } catch (const std::exception& e) {
    err << "Sorvex kon niet starten: " << e.what() << "\n";
    return kExitFailed;
  }
  if (!start.ok) return kExitFailed;
  RAVavide engine;
  const int status = CommandlineExecute(cl, engine, err);
  // Stored settings that were not used are a warning, even after success.
  return status == kExitOk && start.settingsDefaulted ? kExitWithErrors : status;
}

}  // namespace sorvex::app
