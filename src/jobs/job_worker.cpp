#include "jobs/job_worker.h"

#include <algorithm>
#include <exception>
#include <future>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_indexes.h"
#include "analysis/index_build.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "core/output_target.h"
#include "core/text.h"
#include "core/user_notifier.h"
#include "database/administration_identity.h"
#include "database/format_recognition.h"
#include "database/main_filter_selection.h"
#include "database/migration.h"
#include "database/ravavide.h"
#include "formats/audit_file_identity.h"
#include "formats/xml/content_fingerprint.h"
#include "formats/xml/xml_import_loop.h"
#include "jobs/administration_repeats.h"
#include "jobs/data_folder_lock.h"
#include "jobs/job_codes.h"
#include "jobs/new_working_database.h"
#include "jobs/numbered_parts.h"

namespace sorvex::jobs {

namespace ADF = DeclaratiesADF;

namespace {

void ReportFailure(std::string_view action, const std::string& message) {
  ErrorModule::AddFailureBlock(action, ADF::sADFtype.get(), ADF::sADFsoftware.get(), 0, message);
}

template <typename F>
CallResult Call(std::string_view action, const std::string& unfinished, F&& call) {
  const size_t rowsBefore = ErrorModule::Rows().size();
  ADF::bADFklaar.store(false);
  bool ok = false;
  try {
    ok = call();
  } catch (const job::Stopped&) {
    return CallResult::Stopped;
  } catch (const std::exception& e) {
    ReportFailure(action, e.what());
    return CallResult::Failed;
  }
  if (job::StopRequested()) return job::CancelRequested() ? CallResult::Stopped : CallResult::Failed;
  if (ok) return CallResult::Completed;
  // Never let a failure pass without a word in the report.
  if (ErrorModule::Rows().size() == rowsBefore) ReportFailure(action, unfinished);
  return CallResult::Failed;
}

struct ReadState {
  JobOutcome outcome;
  std::string databaseKind;
  // The new working database the read fills; it replaces the current one
  // only when the read has succeeded.
  std::optional<NewWorkingDatabase> fresh;
};

// The indexes the analyses need, built once over the loaded lines (far
// cheaper than keeping them up to date during the load), in the background
// once the data is in place and shown. The data is read in full without
// them: a failure is reported, but the read stands, and the first analysis
// builds what is missing (slower until then).
void IndexForAnalysesInBackground(const std::filesystem::path& database) {
  const std::string type = ADF::sADFtype.get();
  const std::string software = ADF::sADFsoftware.get();
  analysis::StartIndexBuild(database, [type, software](const std::vector<std::string>& failures) {
    ErrorModule::bIsError.store(true);
    ErrorModule::AddBlockHeading(kRead, type, software);
    ErrorModule::AddERRORrow(
        "De indexen voor de analyses konden niet (volledig) worden aangemaakt. De gegevens zijn wel volledig "
        "ingelezen; de eerste analyse probeert de indexen opnieuw aan te maken en kan tot dan trager zijn.");
    for (const auto& failure : failures) ErrorModule::AddERRORrow("  " + failure);
    ErrorModule::AddERRORrow("");
    ErrorModule::AddERRORrow(ErrorModule::kDashes);
  });
}

// Said after every refusal of a multi-file read: it is one unit.
constexpr const char* kNothingRead = " Er is niets ingelezen; de geladen gegevens zijn ongewijzigd.";

// The parts of one administration are read together only by the streaming
// XML readers; the flat audit file's reader takes one file.
bool ReadsPartsTogether(std::string_view code) { return !EqualsNoCase(code, kCodeADF); }

struct InputFile {
  std::filesystem::path path;
  std::string code;
  xmlimport::FileIdentity identity;
};

// The parts' content fingerprints, a few files at a time (each is one pass
// over its file).
std::vector<xmlimport::ContentFingerprint> FingerprintParts(const std::vector<std::filesystem::path>& files) {
  std::vector<xmlimport::ContentFingerprint> prints(files.size());
  const std::size_t atOnce = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
  for (std::size_t start = 0; start < files.size(); start += atOnce) {
    std::vector<std::future<xmlimport::ContentFingerprint>> running;
    for (std::size_t i = start; i < std::min(files.size(), start + atOnce); ++i)
      running.push_back(std::async(std::launch::async, xmlimport::FingerprintContent, files[i]));
    for (std::size_t k = 0; k < running.size(); ++k) prints[start + k] = running[k].get();
  }
  return prints;
}

// The files recognised and identified by their own headers, without
// reading them; "" or why a file cannot be told (not an audit file this
// build reads, or of another kind of data than the first).
std::string IdentifyFiles(RAVavide& engine, const std::vector<std::filesystem::path>& files,
                          std::vector<IdentifiedFile>& identified) {
  const std::string mainType = ADF::sADFmainType.get(), type = ADF::sADFtype.get();
  std::string problem;
  for (const auto& file : files) {
    engine.fAuditfileIN = {file};
    const std::string code = engine.GetTypeADF();
    const std::string kind = ADF::sADFmainType.get();
    if (EqualsNoCase(code, kCodeUnknown) || !RAVavide::CanRead(code)) {
      problem = "Het bestand " + file.filename().string() + " is geen auditfile die Sorvex kan lezen";
      break;
    }
    if (!identified.empty() && !EqualsNoCase(identified.front().mainType, kind)) {
      problem = "Het bestand " + file.filename().string() + " is een ander soort auditfile dan " +
                identified.front().path.filename().string();
      break;
    }
    identified.push_back({file, kind, formats::ReadAuditFileIdentity(file, code, kind)});
  }
  ADF::sADFmainType = mainType;
  ADF::sADFtype = type;
  return problem;
}

std::string NamesOf(const std::vector<std::filesystem::path>& files) {
  std::string out;
  for (std::size_t i = 0; i < files.size(); ++i)
    out += (i == 0 ? "" : i + 1 == files.size() ? " en " : ", ") + files[i].filename().string();
  return out;
}

// Whether two files are numbered members of one series (a folder, a stem,
// an ending).
bool OneSeries(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto na = ParseNumberedName(a.filename().string()), nb = ParseNumberedName(b.filename().string());
  return na && nb && a.parent_path() == b.parent_path() && na->stem == nb->stem && EqualsNoCase(na->ending, nb->ending);
}

// Parts of one administration that "Meerdere entiteiten / jaren inlezen"
// would still take as two (neither numbered in one series): that mode fails
// on them too, so it is not the advice.
bool SeparateReadTakesThem(const std::vector<IdentifiedFile>& files) {
  for (std::size_t j = 1; j < files.size(); ++j)
    for (std::size_t i = 0; i < j; ++i)
      if (PartOfTheSameAdministration(files[i], files[j]) && !OneSeries(files[i].path, files[j].path)) return false;
  return true;
}

constexpr const char* kChooseOneAdministration =
    ". Kies alleen de delen van één administratie, of lees elke administratie apart in.";

// The administrations of a read: the files of each, read in one pass (the
// parts of a split administration together).
using FileSets = std::vector<std::vector<std::filesystem::path>>;

// Recognises and checks every file of the read before anything is read, as
// a single file would be: one that cannot be read fails the whole read,
// named. The files of a set are parts of one administration, read by one
// reader in one pass. `inputs`: every file, set after set. False after the
// refusal was reported (st.outcome).
bool CheckInputs(RAVavide& engine, const FileSets& sets, const std::function<void()>& timerOn,
                 std::vector<InputFile>& inputs, ReadState& st, std::vector<std::string>& notes) {
  std::vector<std::filesystem::path> files;
  std::vector<std::size_t> firstOfSet;
  for (const auto& set : sets) {
    firstOfSet.push_back(files.size());
    files.insert(files.end(), set.begin(), set.end());
  }
  const bool several = files.size() > 1;
  // The readers set the software of what they read; a refusal names the
  // refused file's own.
  const std::string softwareBefore = ADF::sADFsoftware.get();
  std::string firstKind;
  std::size_t set = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (job::StopRequested()) return false;
    while (set + 1 < firstOfSet.size() && firstOfSet[set + 1] <= i) ++set;
    const bool firstPart = firstOfSet[set] == i;
    const bool inSet = sets[set].size() > 1;
    engine.fAuditfileIN = {files[i]};
    const std::string name = files[i].filename().string();
    const std::string code = engine.GetTypeADF();
    ADF::sADFtype = code;
    ADF::sADFsoftware = std::string();
    const auto refuse = [&](const std::string& message) {
      if (!firstKind.empty()) ADF::sADFmainType = firstKind;
      ReportFailure(kRead, message + (several ? kNothingRead : ""));
      st.outcome.end = JobEnd::Failed;
      return false;
    };
    if (EqualsNoCase(code, kCodeUnknown)) {
      // Not an unknown kind of file: tell how to make it readable.
      if (database::IsUtf16File(files[i]))
        return refuse(std::string(database::kUtf16NotRead) + " Bestand: " + name);
      if (several) return refuse("Het bestand " + name + " werd niet herkend als een auditfile.");
      // An empty or cut-off file is told as such, by its name.
      st.outcome.message = database::NotRecognisedMessage(database::RecogniseFile(files[i]), name);
      ADF::bADFklaar.store(true, std::memory_order_release);
      timerOn();
      st.outcome.end = JobEnd::Unrecognised;
      return false;
    }
    // Only an audit file that this build reads gets a new working database.
    if (!RAVavide::CanRead(code))
      return refuse("Het inlezen van dit bestandsformaat (" + code + ") wordt nog niet ondersteund." +
                    (several ? " Bestand: " + name : std::string()));
    if (i == 0) firstKind = ADF::sADFmainType.get();
    if (firstPart && inSet && !ReadsPartsTogether(code))
      return refuse("Opgedeelde auditfiles van dit soort (" + code +
                    ") kunnen niet samen worden ingelezen: alleen het eerste deel zou zijn ingelezen.");
    if (!firstPart && !EqualsNoCase(code, inputs[firstOfSet[set]].code)) {
      // One reader reads every part.
      const InputFile& first = inputs[firstOfSet[set]];
      return refuse("Het bestand " + name + " is een ander soort auditfile (" + code + ") dan het eerste deel " +
                    first.path.filename().string() + " (" + first.code +
                    "); de delen van één administratie moeten van hetzelfde soort zijn.");
    }
    if (i > 0 && !EqualsNoCase(ADF::sADFmainType.get(), firstKind)) {
      // Another kind of audit file would be read against the wrong tables.
      return refuse("Het bestand " + name + " is een ander soort auditfile (" + code + ") dan het eerste bestand.");
    }
    inputs.push_back({files[i], code, formats::ReadAuditFileIdentity(files[i], code, ADF::sADFmainType.get())});
  }
  ADF::sADFmainType = firstKind;
  ADF::sADFtype = inputs.front().code;
  // Whose data each file holds, from the files themselves: the codes the
  // readers may make up for a file without a company identifier tell nothing.
  if (several) {
    const auto identified = [&](std::size_t from, std::size_t count) {
      std::vector<IdentifiedFile> out;
      for (std::size_t k = from; k < from + count; ++k) out.push_back({inputs[k].path, firstKind, inputs[k].identity});
      return out;
    };
    const auto refused = [&](const Refusal& refusal, std::size_t offset, bool addNothingRead) {
      const InputFile& in = inputs[offset + refusal.file];
      ADF::sADFtype = in.code;
      ADF::sADFsoftware = in.identity.software;
      // A repeat's message says itself that nothing was read.
      ReportFailure(kRead, addNothingRead ? refusal.message + kNothingRead : refusal.message);
      st.outcome.end = JobEnd::Failed;
      return false;
    };
    for (std::size_t k = 0; k < sets.size(); ++k) {
      if (sets[k].size() < 2) continue;
      const auto set = identified(firstOfSet[k], sets[k].size());
      Refusal refusal =
          PartsOfOtherAdministration(set, SeparateReadTakesThem(set) ? kReadAsSeparate : kChooseOneAdministration,
                                     &notes);
      // A part twice (a copy beside the file, or one exported again) would
      // double every amount it holds.
      if (refusal.empty()) {
        const auto prints = FingerprintParts(sets[k]);
        if (job::StopRequested()) return false;
        refusal = RepeatedParts(set, prints);
      }
      if (!refusal.empty()) return refused(refusal, firstOfSet[k], true);
    }
    if (sets.size() > 1) {
      // Each administration by its first part.
      std::vector<IdentifiedFile> firsts;
      for (const std::size_t k : firstOfSet) firsts.push_back({inputs[k].path, firstKind, inputs[k].identity});
      Refusal refusal = RepeatedAdministration(firsts);
      if (!refusal.empty()) {
        refusal.file = firstOfSet[refusal.file];
        return refused(refusal, 0, false);
      }
    }
  }
  ADF::sADFsoftware = softwareBefore;
  return true;
}

// The sets of a read of several files, and what the report says of how
// they were made. Joining parts: each numbered series chosen is one
// administration (files without a number together one more; all of them
// one where at most one series was chosen). Separate administrations: the
// members of a chosen file's numbered series that are parts of its
// administration (its company and period, by their headers) are read with
// it; the others are left alone and named. A series with a part missing is
// refused, naming it. "" or the refusal.
std::string SetsOfTheRead(RAVavide& engine, const std::vector<std::filesystem::path>& files, bool parts,
                          FileSets& sets, std::vector<std::string>& notes) {
  const auto series = FindPartSeries(files);
  if (parts) {
    std::size_t numbered = 0;
    for (const auto& s : series) {
      if (!s.problem.empty()) return s.problem;
      numbered += s.numbered ? 1 : 0;
    }
    std::vector<std::filesystem::path> loose;
    for (const auto& s : series) {
      if (numbered > 1 && s.numbered)
        sets.push_back(s.files);
      else
        loose.insert(loose.end(), s.files.begin(), s.files.end());
    }
    if (!loose.empty()) sets.push_back(std::move(loose));
    // Nothing to join it with: said, since the user meant to join parts.
    for (const auto& set : sets)
      if (set.size() == 1)
        notes.push_back("Het bestand " + set.front().filename().string() +
                        " is als een volledige administratie ingelezen: er is geen ander deel van gekozen of naast "
                        "gevonden (genummerde delen heten bijvoorbeeld naam_1.xaf, naam_2.xaf).");
    return {};
  }
  for (const auto& s : series) {
    if (!s.numbered || s.files.size() < 2) {
      for (const auto& file : s.chosen) sets.push_back({file});
      continue;
    }
    std::vector<IdentifiedFile> members;
    if (const std::string problem = IdentifyFiles(engine, s.files, members); !problem.empty()) {
      // A chosen file that cannot be read is refused by the check of every
      // input, in its own words.
      if (std::find(s.chosen.begin(), s.chosen.end(), s.files[members.size()]) != s.chosen.end()) {
        for (const auto& file : s.chosen) sets.push_back({file});
        continue;
      }
      return problem + "; het is niet na te gaan of het een deel is van de administratie van " +
             s.chosen.front().filename().string() + ". Haal het uit de map of lees de delen samen in.";
    }
    // The members by administration, each led by its first part.
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < members.size(); ++i) {
      const auto own = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
        return PartOfTheSameAdministration(members[g.front()], members[i]);
      });
      if (own != groups.end())
        own->push_back(i);
      else
        groups.push_back({i});
    }
    std::vector<bool> taken(groups.size(), false);
    for (const auto& file : s.chosen) {
      const auto at = std::find(s.files.begin(), s.files.end(), file);
      // Not a member as listed: another file has its number.
      if (at == s.files.end()) {
        if (!s.problem.empty()) return s.problem;
        sets.push_back({file});
        continue;
      }
      const std::size_t index = static_cast<std::size_t>(at - s.files.begin());
      std::size_t g = 0;
      while (g < groups.size() && std::find(groups[g].begin(), groups[g].end(), index) == groups[g].end()) ++g;
      if (g == groups.size()) {
        sets.push_back({file});
        continue;
      }
      if (taken[g]) continue;
      taken[g] = true;
      std::vector<std::filesystem::path> set;
      for (const std::size_t i : groups[g]) set.push_back(s.files[i]);
      // A number missing may be a part of this administration.
      if (set.size() > 1 && !s.problem.empty()) return s.problem;
      sets.push_back(set);
    }
    // What the series holds besides the administrations chosen: named.
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (!taken[g]) continue;
      std::vector<std::filesystem::path> others;
      std::string how;
      for (std::size_t h = 0; h < groups.size(); ++h) {
        if (taken[h]) continue;
        for (const std::size_t i : groups[h]) others.push_back(s.files[i]);
        if (how.empty()) how = PartDifference(members[groups[g].front()], members[groups[h].front()]);
      }
      std::vector<std::filesystem::path> own;
      for (const std::size_t i : groups[g]) own.push_back(s.files[i]);
      if (!others.empty())
        notes.push_back((own.size() == 1 ? "Het bestand " + NamesOf(own) + " is als eigen administratie ingelezen"
                                         : "De delen " + NamesOf(own) + " zijn samen als één administratie ingelezen") +
                        "; " + NamesOf(others) + " in dezelfde nummering " + (others.size() == 1 ? "is" : "zijn") +
                        " van een andere administratie (" + how + ") en " + (others.size() == 1 ? "is" : "zijn") +
                        " niet ingelezen.");
    }
  }
  return {};
}

// The main filter follows the administrations it names into the new load,
// before anything can be written from it.
void ReapplyFilterAfterRead(const std::filesystem::path& database) {
  try {
    db::Connection c(database, db::OpenMode::ReadOnly);
    database::ReapplyMainFilter(c);
  } catch (const db::Error&) {
    // Unreadable now: the window's refresh applies it.
  }
}

void ReadJob(RAVavide& engine, const std::function<void()>& timerOn, ReadState& st) {
  ADF::iUniekeCompID = 1;
  // Codes made up by an earlier read that ended early are not this read's.
  database::TakeMadeUpCodes();
  auto files = ADF::fADFfile.get();
  ADF::iADFfileCount = static_cast<std::int64_t>(files.size());
  // Every file removed from the list: nothing to read.
  if (files.empty()) return;
  const bool oneAdministration = ADF::bMultipleOpgedeeld.load();
  const bool multiple = ADF::bOPTIONmultiple.load();
  // As the streaming reader takes them: all parts of a split administration
  // in one pass (the numbered files beside a chosen part too), else one file
  // per pass.
  const bool parts = oneAdministration && multiple;
  if (oneAdministration && !DECLenFUNCTIES::bSortADFfiles.load()) SortByName(files);
  FileSets sets;
  std::vector<std::string> notes;
  if (!multiple) {
    if (oneAdministration) files.resize(1);
    for (const auto& file : files) sets.push_back({file});
  } else if (const std::string problem = SetsOfTheRead(engine, files, parts, sets, notes); !problem.empty()) {
    // The set of parts is decided here, once: the numbered neighbours of
    // every chosen part, below and above it, or a refusal naming the part
    // that is missing.
    ADF::sADFsoftware = std::string();
    ReportFailure(kRead, problem + kNothingRead);
    st.outcome.end = JobEnd::Failed;
    return;
  }
  files.clear();
  for (const auto& set : sets) files.insert(files.end(), set.begin(), set.end());
  std::vector<InputFile> inputs;
  if (!CheckInputs(engine, sets, timerOn, inputs, st, notes)) return;
  // The summary lists the files that are read, and only those.
  ADF::fADFfile = files;
  ADF::iADFfileCount = static_cast<std::int64_t>(files.size());
  // The input (index into inputs) each set starts with.
  std::vector<std::size_t> firstOfSet;
  for (std::size_t k = 0, at = 0; k < sets.size(); at += sets[k].size(), ++k) firstOfSet.push_back(at);

  // The current working database stays until the read has succeeded.
  st.fresh.emplace(engine.fDatabase);
  if (!st.fresh->refused().empty()) {
    ReportFailure(kRead, st.fresh->refused() + kNothingRead);
    st.fresh.reset();
    st.outcome.end = JobEnd::Failed;
    return;
  }
  engine.fDatabase = st.fresh->path();
  if (!engine.Deletedatabase()) {
    ReportFailure(kRead,
                  "De database kon niet verwijderd worden. Sluit het programma af en probeer opnieuw in te "
                  "lezen!");
    st.outcome.end = JobEnd::Failed;
    return;
  }
  st.databaseKind = ADF::sADFmainType.get();
  if (!engine.CreateTableSetFor(st.databaseKind)) {
    ReportFailure(kRead, "De database kon niet aangemaakt worden: " + engine.fDatabase.string());
    st.outcome.end = JobEnd::Failed;
    return;
  }

  AdministrationsRead administrations;
  for (auto& note : notes) administrations.AddNotice(std::move(note));
  const size_t passes = sets.size();
  // A company whose identifier an earlier file gives to another company gets
  // a code of the program's own on its rows (numbered files do already).
  std::vector<bool> identTaken(passes, false);
  if (passes > 1 && !ADF::bUniekeCompanyID.load()) {
    std::vector<IdentifiedFile> identified;
    for (const std::size_t k : firstOfSet) identified.push_back({inputs[k].path, st.databaseKind, inputs[k].identity});
    identTaken = IdentifiersTaken(identified);
  }
  // The readers read the files they are given as the parts of one
  // administration where the option says so: it follows each set, and is
  // the user's own again afterwards.
  struct TakenReset {
    bool opgedeeld = ADF::bMultipleOpgedeeld.load();
    ~TakenReset() {
      ADF::bOwnIdentTaken.store(false);
      ADF::bMultipleOpgedeeld.store(opgedeeld);
      database::SetIdentifiersOfTheRead({});
      database::SetCodeOfTheParts({});
    }
  } takenReset;
  {
    std::vector<std::string> idents;
    for (const auto& in : inputs) idents.push_back(in.identity.companyId);
    database::SetIdentifiersOfTheRead(std::move(idents));
  }
  size_t i = 0;
  for (; i < passes; ++i) {
    if (job::StopRequested()) return;
    const InputFile& first = inputs[firstOfSet[i]];
    engine.fAuditfileIN = sets[i];
    if (multiple) ADF::bMultipleOpgedeeld.store(sets[i].size() > 1 || (parts && passes == 1));
    const std::string name = first.path.filename().string();
    ADF::sADFtype = first.code;
    ADF::iADFfileCurrent = static_cast<std::int64_t>(i) + 1;
    ADF::bOwnIdentTaken.store(identTaken[i]);
    // Parts joined are one company under the first part's identifier.
    database::SetCodeOfTheParts(sets[i].size() > 1 && !identTaken[i] ? first.identity.companyId : std::string());
    ADF::bADFklaar.store(false);
    ADF::sADFstatus = std::string(job::kPhaseStart);
    timerOn();
    const auto r = CallReader(engine, first.code, ADF::bOPTIONaddrelationType.load(), name);
    ADF::bOwnIdentTaken.store(false);
    if (r == CallResult::Stopped) return;
    if (r == CallResult::Failed) {
      st.outcome.end = JobEnd::Failed;
      return;
    }
    if (const std::string problem = RecordReadIdentities(engine.fDatabase, st.databaseKind, first.identity);
        !problem.empty()) {
      ReportFailure(kRead, problem);
      st.outcome.end = JobEnd::Failed;
      return;
    }
    // Parts of one administration share its company and year by nature;
    // separate administrations (or several sets) are compared.
    if (!oneAdministration || passes > 1) {
      // Two companies with the same bookings: the user is asked.
      const auto readBoth = [](const std::string& question) {
        return Notifier().ConfirmAs(question, kReadBoth, kReadNeither);
      };
      if (const std::string problem = administrations.AfterFile(engine.fDatabase, first.path, readBoth);
          !problem.empty()) {
        ReportFailure(kRead, problem);
        st.outcome.end = JobEnd::Failed;
        return;
      }
    }
  }
  ADF::bMultipleOpgedeeld.store(takenReset.opgedeeld);
  ADF::iImportFileCount = oneAdministration && passes == 1 ? 0 : static_cast<std::int64_t>(i);
  if (job::StopRequested()) return;
  const size_t rowsBefore = ErrorModule::Rows().size();
  if (!engine.AddSummaryFor(st.databaseKind)) {
    if (ErrorModule::Rows().size() == rowsBefore)
      ReportFailure(kRead, "De samenvatting van de inlees-actie kon niet in de database worden opgeslagen.");
    st.outcome.end = JobEnd::Failed;
    return;
  }
  if (job::StopRequested()) return;
  engine.fDatabase = st.fresh->target();
  if (const std::string problem = st.fresh->Commit(); !problem.empty()) {
    ReportFailure(kRead, problem);
    st.outcome.end = JobEnd::Failed;
    return;
  }
  st.outcome.databaseReplaced = true;
  // Read, and said: where the program had to give a company a code of its own.
  administrations.ReportNotices(ADF::sADFtype.get(), ADF::sADFsoftware.get());
  ReapplyFilterAfterRead(engine.fDatabase);
  IndexForAnalysesInBackground(engine.fDatabase);
  if (st.outcome.end == JobEnd::Nothing) st.outcome.end = JobEnd::Completed;
}

void WriteJob(RAVavide& engine, const std::function<void()>& timerOn, JobOutcome& outcome) {
  const auto files = ADF::fADFfile.get();
  const std::string code = ADF::sADFtype.get();
  timerOn();
  if (files.empty()) {
    ReportFailure(kWrite, "Geen uitvoerbestand gekozen.");
    outcome.end = JobEnd::Failed;
    return;
  }
  // Refused before the writer opens anything: a folder, a device, a
  // database of the program, a file the loaded administrations were read
  // from, a read-only file, a name too long, a folder that is not there.
  if (const std::string problem = OutputTargetProblem(files.front(), {engine.fDatabase}); !problem.empty()) {
    ReportFailure(kWrite, problem);
    outcome.end = JobEnd::Failed;
    return;
  }
  engine.fAuditfileOUT = files.front();
  if (WriterStartsWithStartPhase(code)) ADF::sADFstatus = std::string(job::kPhaseStart);
  const auto r = CallWriter(engine, code, files.front().filename().string());
  if (r != CallResult::Stopped) outcome.end = r == CallResult::Completed ? JobEnd::Completed : JobEnd::Failed;
}

}  // namespace

CallResult CallReader(RAVavide& engine, const std::string& readCode, bool addRelationType,
                      const std::string& fileName) {
  return Call(kRead, "Het inlezen van " + fileName + " is niet voltooid.",
              [&] { return engine.ReadFormat(readCode, addRelationType); });
}

CallResult CallWriter(RAVavide& engine, const std::string& exportCode, const std::string& fileName) {
  return Call(kWrite, "Het wegschrijven naar " + fileName + " is niet voltooid.",
              [&] { return engine.WriteFormat(exportCode); });
}

void SortByName(std::vector<std::filesystem::path>& files) {
  std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return ToLowerUtf8(a.filename().string()) < ToLowerUtf8(b.filename().string());
  });
}

JobOutcome RunJob(RAVavide& engine, const std::function<void()>& switchTimerOn) {
  ReadState st;
  const std::string action = ADF::sADFactie.get();
  const bool reading = EqualsNoCase(action, kRead);
  std::optional<DataFolderLock> lock;
  try {
    engine.fDatabase = ADF::fADFdb.get();
    if (reading || EqualsNoCase(action, kWrite)) {
      // One job at a time per data folder, held until the job has ended.
      lock.emplace(engine.fDatabase.parent_path());
      if (!lock->held()) {
        ReportFailure(reading ? kRead : kWrite, lock->problem());
        st.outcome.end = JobEnd::Failed;
      } else if (reading) {
        // The build of the database being replaced must not outlive it.
        analysis::StopIndexBuild();
        NewWorkingDatabase::RemoveLeftovers(engine.fDatabase);
        ReadJob(engine, switchTimerOn, st);
      } else {
        WriteJob(engine, switchTimerOn, st.outcome);
      }
    }
  } catch (const job::Stopped&) {
    // Handled below like a request seen between two calls.
  } catch (const std::exception& e) {
    ReportFailure(reading ? kRead : kWrite, e.what());
    st.outcome.end = JobEnd::Failed;
  } catch (...) {
    ReportFailure(reading ? kRead : kWrite, "Onbekende fout.");
    st.outcome.end = JobEnd::Failed;
  }
  // A request that arrives after the job has completed changes nothing.
  if (st.outcome.end == JobEnd::Nothing) {
    if (job::CancelRequested())
      st.outcome.end = JobEnd::Cancelled;
    else if (job::AbortRequested())
      st.outcome.end = JobEnd::Failed;
  }
  if (st.fresh && !st.outcome.databaseReplaced) {
    // A failed or cancelled import leaves the working database as it was.
    st.fresh->Discard();
    engine.fDatabase = st.fresh->target();
  }
  st.fresh.reset();
  lock.reset();
  ADF::bADFklaar.store(true, std::memory_order_release);
  // Every end, also one before the first reader or writer, reaches the
  // window through its timer.
  switchTimerOn();
  return st.outcome;
}

}  // namespace sorvex::jobs
