#pragma once
// Repairs references of transaction and subledger lines to relations,
// journals and accounts that the master tables lack: each missing id gets a
// placeholder row whose name says it was missing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::db {
class Connection;
}

namespace sorvex::database {

// Placeholder rows inserted by each of the five checks, in their order:
// relations from lines, relations from subledger lines, journals from lines,
// journals from subledger lines, accounts from lines.
using CheckCounts = std::array<std::int64_t, 5>;

// The relation, journal and account ids that the transaction lines of one
// import reference, each with the line's year and company, gathered while
// the lines are stored: the checks then look at these few instead of
// scanning every line again. Past `limit` distinct references it gives up
// (memory stays small) and the checks scan the lines.
class LineReferences {
 public:
  enum class Kind : char { Relation = 'R', Journal = 'J', Account = 'A' };
  struct Entry {
    Kind kind;
    std::string id, year, company;  // a NULL year or company as the empty text
  };
  static constexpr std::size_t kDefaultLimit = 200'000;

  explicit LineReferences(std::size_t limit = kDefaultLimit) : limit_(limit) {}
  // One stored line; nullopt is a NULL column.
  void add(std::optional<std::string_view> custSupID, std::optional<std::string_view> jrnID,
           std::optional<std::string_view> accID, std::optional<std::string_view> year,
           std::optional<std::string_view> company);
  bool complete() const { return !overflowed_; }
  // Lines added.
  std::int64_t lineCount() const { return lineCount_; }
  // In the order first met.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  void addOne(Kind kind, std::string_view id, std::string_view year, std::string_view company);

  std::size_t limit_;
  bool overflowed_ = false;
  std::int64_t lineCount_ = 0;
  std::vector<Entry> entries_;
  // An open-addressing set over the entries: the hash of each entry, and
  // slots holding an entry's position + 1 (0 is free).
  std::vector<std::uint64_t> hashes_;
  std::vector<std::uint32_t> slots_;
  std::array<std::uint32_t, 3> last_{};  // per kind, the entry met last (+ 1)
};

// Runs the five checks in one transaction on the connection. Throws
// db::Error (the transaction is then rolled back and nothing is inserted).
// With complete `lines`, gathered from every line the database holds, the
// transaction lines are not scanned.
CheckCounts RunConsistencyChecks(db::Connection& conn, const LineReferences* lines = nullptr);

// Appends the job header and one block per check that inserted rows; sets
// ErrorModule::bIsError when it writes anything.
void ReportConsistencyChecks(const CheckCounts& counts, std::string_view adfType, std::string_view software);

}  // namespace sorvex::database
