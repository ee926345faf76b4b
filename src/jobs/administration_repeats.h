#pragma once
// The companies and years that the files of one read bring. Separate
// administrations that share a company and a fiscal year would be stored as
// one: every line of both in one trial balance, each amount counted twice
// over; parts of two administrations would put one company's lines under the
// other's name. Such a read is refused with both files named: before anything
// is read by what the files themselves say (a file without a company
// identifier by its company's name), and after each file by the general
// information rows (Algemeen) it added.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xml/content_fingerprint.h"
#include "formats/xml/file_identity.h"

namespace sorvex::jobs {

// A file chosen for a read, with what its own header says it holds.
struct IdentifiedFile {
  std::filesystem::path path;
  std::string mainType;  // FIN, SAL, POS, RIT
  xmlimport::FileIdentity identity;
};

// Why a read is refused, and the file (index into the list) it is about.
struct Refusal {
  std::string message;  // empty: nothing refused
  std::size_t file = 0;
  bool empty() const { return message.empty(); }
};

// Parts of one administration: nothing when every part is of the first
// part's company and period as far as the files tell, else the refusal
// naming the first part that is not and the first part.
// `advice`: what the message says after "Alleen delen van één administratie
// worden samengevoegd" (it ends the sentence). `notes`: where parts spell
// the company's name otherwise under one identifier and period, what the
// report says of it once the read succeeded.
inline constexpr const char* kReadAsSeparate =
    "; lees aparte administraties in met \"Meerdere entiteiten / jaren inlezen\".";
Refusal PartsOfOtherAdministration(const std::vector<IdentifiedFile>& parts,
                                   std::string_view advice = kReadAsSeparate,
                                   std::vector<std::string>* notes = nullptr);

// How `part` differs from `first` in company or period, as the refusal of
// parts names it ("" where it may be a part of the same administration).
std::string PartDifference(const IdentifiedFile& first, const IdentifiedFile& part);
bool PartOfTheSameAdministration(const IdentifiedFile& first, const IdentifiedFile& part);

// Separate administrations: nothing when no two files are one
// administration, else the refusal naming both. Two files are one when their
// bytes are the same, or when they are of one kind and period and of one
// company: the same identifier however written, or (where a file has none)
// the same name. `advice` ends the message of one company and period.
inline constexpr const char* kReadAsParts =
    " Zijn het delen van één administratie, lees dan alleen deze bestanden samen in met \"Opgedeelde auditfiles "
    "samenvoegen\"; anders elk bestand apart.";
Refusal RepeatedAdministration(const std::vector<IdentifiedFile>& files, std::string_view advice = kReadAsParts);

// Separate administrations: per file, whether an earlier file of the list
// gives the same company identifier for the same period but another company
// name. Such a file's rows need a code of the program's own beside the
// other's, which keeps the identifier.
std::vector<bool> IdentifiersTaken(const std::vector<IdentifiedFile>& files);

// Parts of one administration that are the same part twice: the same
// bytes, the same content apart from the header (`prints`, one per part, in
// the order of `parts`), or the same bookings. Nothing, or the refusal naming
// both parts (the later one as `file`).
Refusal RepeatedParts(const std::vector<IdentifiedFile>& parts,
                      const std::vector<xmlimport::ContentFingerprint>& prints);

// Whether the two files hold the same bytes.
bool SameContent(const std::filesystem::path& a, const std::filesystem::path& b);

// Records the identity of what a read just added to `database`, with the
// company as the read file's own header names it (made once, here). "" or
// the failure, to be reported.
std::string RecordReadIdentities(const std::filesystem::path& database, const std::string& kind,
                                 const xmlimport::FileIdentity& header);

// The answer of the question of AdministrationsRead::AfterFile that reads
// both files, and its other answer.
inline constexpr const char* kReadBoth = "Beide inlezen";
inline constexpr const char* kReadNeither = "Niet inlezen";

class AdministrationsRead {
 public:
  // Call after `file` was read into `database` (files in the order read).
  // Returns the message naming the company, the year and both files when the
  // file brought a company and year again, by the identities recorded for
  // the administrations it read, else "". A database without recorded
  // identities has nothing to compare.
  // The same bookings in two files are refused too where the headers name
  // one company (the same identifier after normalising, the same name, or
  // no company at all); where they name two that differ in both,
  // `readBoth` is asked (with the question naming both files and what they
  // share) and both are read when it says yes. Without it they are refused.
  std::string AfterFile(const std::filesystem::path& database, const std::filesystem::path& file,
                        const std::function<bool(const std::string& question)>& readBoth = {});

  // What the report says of the files read so far that were not refused:
  // two companies that share an identifier.
  const std::vector<std::string>& Notices() const { return notices_; }
  // A notice of the read's own (which files were read together, or alone).
  void AddNotice(std::string notice) { notices_.push_back(std::move(notice)); }
  // Adds them to the error report as a block of warnings (nothing when none).
  void ReportNotices(std::string_view adfType, std::string_view software) const;

 private:
  struct Seen {
    std::string company, name, year;
    std::filesystem::path file;
    std::string key, kind, days, print, own;
  };
  std::vector<Seen> seen_;
  std::vector<std::string> notices_;
  std::int64_t lastRow_ = 0;  // the rows up to here belong to files already seen
};

}  // namespace sorvex::jobs
