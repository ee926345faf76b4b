#pragma once
// Thin RAII wrapper over SQLite (SQLCipher). Values always enter SQL as bound
// parameters; names go through quoteIdent; quoteLiteral exists only for the
// one place that must keep a filter as SQL text.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sorvex::db {

class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

struct Null {};
inline constexpr Null null{};

// A result row copied out of a statement, so that another thread can hand it
// to a Statement of the same query (Statement::Serve). Only the value of a
// column's own type is kept; other readings of it are made as SQLite makes
// them when asked.
struct CopiedValue {
  int type = 5;                    // as sqlite3_column_type gave it (5: SQLITE_NULL)
  std::int64_t integer = 0;        // an INTEGER
  double real = 0;                 // a FLOAT
  std::uint32_t at = 0, size = 0;  // TEXT or BLOB: its bytes in the row store
};

struct CopiedRows {
  int columns = 0;
  std::vector<CopiedValue> values;  // row by row
  std::string bytes;
  std::size_t rows() const { return columns ? values.size() / static_cast<std::size_t>(columns) : 0; }
  void clear() {
    values.clear();
    bytes.clear();
  }
};

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, Null);
  Statement& bind(int index, const std::optional<std::string>& value);
  Statement& bind(int index, const std::optional<double>& value);
  Statement& bind(int index, const std::optional<std::int64_t>& value);
  int parameterIndex(const char* name) const;

  template <typename... Args>
  Statement& bindAll(const Args&... args) {
    int i = 0;
    (bind(++i, args), ...);
    return *this;
  }

  // Advances one row; false when the statement is done.
  bool step();
  // Runs to completion and resets, keeping the bindings cleared for reuse.
  void run();
  void reset();
  void clearBindings();

  int columnCount() const;
  std::string columnName(int col) const;
  int columnType(int col) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
  bool isNull(int col) const;
  std::int64_t getInt(int col) const;
  double getDouble(int col) const;
  std::string getText(int col) const;
  std::string_view getTextView(int col) const;  // valid until the next step/reset
  std::optional<std::string> getOptText(int col) const;

  sqlite3_stmt* handle() const { return stmt_; }

  // Appends the current row to `rows` (whose `columns` must be this
  // statement's column count).
  void copyRow(CopiedRows& rows) const;
  // From now on the column getters give row `row` of `rows` (copied from a
  // statement of the same query) instead of this statement's own row, until
  // Serve(nullptr), step() or reset(). Views stay valid until the next row.
  void Serve(const CopiedRows* rows, std::size_t row = 0);

 private:
  void check(int rc) const;
  const CopiedValue& served(int col) const {
    return served_->values[servedRow_ * static_cast<std::size_t>(served_->columns) + static_cast<std::size_t>(col)];
  }
  std::string_view servedText(int col) const;
  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
  const CopiedRows* served_ = nullptr;
  std::size_t servedRow_ = 0;
  // Numbers asked for as text, made once per served row.
  mutable std::vector<std::string> servedTexts_;
  mutable std::vector<std::uint64_t> servedTextRow_;
  std::uint64_t serveCount_ = 0;
};

struct ColumnInfo {
  std::string name;
  std::string type;  // declared type as written in the DDL
};

// ReadWriteOneThread: as ReadWrite, for a connection that one thread at a
// time uses (SQLite then takes no lock on every call).
enum class OpenMode { ReadWriteCreate, ReadWrite, ReadOnly, ReadWriteOneThread, ReadOnlyOneThread };

// A passphrase for openEncrypted from key material that is random already
// (an installation's own key): it is hashed once instead of stretched, since
// stretching adds nothing to a random key and costs every process a fifth of
// a second. It starts with a control character, so no passphrase a user
// sets can take this form.
std::string UnstretchedKey(std::string_view randomMaterial);

class Connection {
 public:
  Connection() = default;
  explicit Connection(const std::filesystem::path& file, OpenMode mode = OpenMode::ReadWriteCreate);
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens an encrypted database. The passphrase is stretched once per process
  // and the raw key is used afterwards, so repeated opens stay cheap; a
  // passphrase made by UnstretchedKey is not stretched at all.
  static Connection openEncrypted(const std::filesystem::path& file, std::string_view passphrase,
                                  OpenMode mode = OpenMode::ReadWriteCreate);

  // Attaches an encrypted database (opened by openEncrypted with the same
  // passphrase) under the schema name; file and key are bound parameters.
  void attachEncrypted(const std::filesystem::path& file, std::string_view schema,
                       std::string_view passphrase);

  // Encrypts the database opened by openEncrypted with another passphrase:
  // every page is rewritten in one transaction, so the file holds either
  // key whole.
  void rekeyEncrypted(std::string_view passphrase);

  bool isOpen() const { return db_ != nullptr; }
  void close();

  void exec(std::string_view sql);
  Statement prepare(std::string_view sql);

  template <typename... Args>
  void execute(std::string_view sql, const Args&... args) {
    Statement st = prepare(sql);
    st.bindAll(args...);
    st.run();
  }
  // First column of the first row, or nullopt when there is no row or it is NULL.
  template <typename... Args>
  std::optional<std::string> queryText(std::string_view sql, const Args&... args) {
    Statement st = prepare(sql);
    st.bindAll(args...);
    if (!st.step() || st.isNull(0)) return std::nullopt;
    return st.getText(0);
  }
  template <typename... Args>
  std::int64_t queryInt(std::string_view sql, const Args&... args) {
    Statement st = prepare(sql);
    st.bindAll(args...);
    if (!st.step() || st.isNull(0)) return 0;
    return st.getInt(0);
  }
  template <typename... Args>
  double queryDouble(std::string_view sql, const Args&... args) {
    Statement st = prepare(sql);
    st.bindAll(args...);
    if (!st.step() || st.isNull(0)) return 0.0;
    return st.getDouble(0);
  }

  std::int64_t lastInsertRowid() const;
  int changes() const;
  std::string errorMessage() const;

  bool tableExists(std::string_view table, std::string_view schema = "main");
  std::vector<ColumnInfo> columns(std::string_view table, std::string_view schema = "main");
  bool columnExists(std::string_view table, std::string_view column, std::string_view schema = "main");

  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// BEGIN on construction; ROLLBACK on destruction unless commit() was called.
class Transaction {
 public:
  explicit Transaction(Connection& c, bool immediate = true);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();
  void rollback();

 private:
  Connection& conn_;
  bool open_ = true;
};

std::string quoteIdent(std::string_view name);
std::string quoteLiteral(std::string_view value);

// The change counter of the database file's header, which every committed
// write moves on (in rollback-journal mode), read through SQLite's own open
// file. Call it while a read holds the file, so no write commits in
// between. Nothing in WAL mode, where the counter does not move with each
// commit, or when the header cannot be read.
std::optional<std::uint32_t> FileChangeCounter(Connection& conn);

// The generation of the working database's content: moved on by every path
// that changes its data (as it drops the result cache), not by the program's
// own bookkeeping (cached results, indexes), so a list can tell that its
// rows may have changed. Kept in the file header's user version.
std::int64_t ContentGeneration(Connection& conn);
void NextContentGeneration(Connection& conn);

}  // namespace sorvex::db
