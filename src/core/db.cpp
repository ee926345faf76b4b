#include "core/db.h"

#include <cstring>

#include "core/background_writes.h"
#include "core/number_text.h"
#include "core/private_files.h"
#include "core/sqlite_row_values.h"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <charconv>
#include <map>
#include <memory>
#include <mutex>

namespace sorvex::db {

namespace {

// exact_sum(x): SUM as SQLite defines it (NULLs skipped, NULL without
// values, a whole number when every value is one), but added as the decimals
// the values are stored as, so sums of amounts carry no binary tail.
// The aggregate's memory is aligned for 8 bytes only, too little for the
// 128-bit total: it holds a pointer to the state, freed when SQLite
// finalises the aggregate (also when a statement stops early).
struct ExactSumState {
  ExactSum sum;
  bool real = false;
};

void ExactSumStep(sqlite3_context* cx, int, sqlite3_value** argv) {
  const int type = sqlite3_value_numeric_type(argv[0]);
  if (type == SQLITE_NULL) return;
  auto** slot = static_cast<ExactSumState**>(sqlite3_aggregate_context(cx, sizeof(ExactSumState*)));
  if (!slot) {
    sqlite3_result_error_nomem(cx);
    return;
  }
  if (!*slot) *slot = new ExactSumState();
  ExactSumState* st = *slot;
  if (type == SQLITE_INTEGER) {
    st->sum.Add(static_cast<std::int64_t>(sqlite3_value_int64(argv[0])));
  } else {
    st->real = true;
    st->sum.Add(sqlite3_value_double(argv[0]));
  }
}

// exact_subtotal(x) adds as exact_sum does, exact_subtotals(x) and
// exact_sum_of_subtotals(x) take texts as the decimals they write (the
// totals of the first) and numbers as exact_sum does. The first two give a
// total with decimals as its exact decimal text, so a total of totals comes
// to the cent where a double would have rounded a part of it; the last one
// gives what exact_sum would have given over all the values at once.
void ExactSubtotalsStep(sqlite3_context* cx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    ExactSumStep(cx, argc, argv);
    return;
  }
  auto** slot = static_cast<ExactSumState**>(sqlite3_aggregate_context(cx, sizeof(ExactSumState*)));
  if (!slot) {
    sqlite3_result_error_nomem(cx);
    return;
  }
  if (!*slot) *slot = new ExactSumState();
  (*slot)->real = true;
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  (*slot)->sum.AddDecimal(text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(argv[0])))
                               : std::string_view());
}

// The finished state of a sum (none over no rows: the result is NULL).
std::unique_ptr<ExactSumState> TakeSum(sqlite3_context* cx) {
  auto** slot = static_cast<ExactSumState**>(sqlite3_aggregate_context(cx, 0));
  if (!slot || !*slot) return nullptr;
  std::unique_ptr<ExactSumState> st(*slot);
  *slot = nullptr;
  return st;
}

// A sum of whole numbers that fits 64 bits is given as an integer.
bool ResultWhole(sqlite3_context* cx, const std::string& text) {
  std::int64_t whole = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), whole);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  sqlite3_result_int64(cx, whole);
  return true;
}

void ExactSubtotalFinal(sqlite3_context* cx) {
  const auto st = TakeSum(cx);
  if (!st) return sqlite3_result_null(cx);
  const std::string text = st->sum.Text();
  if (!st->real && ResultWhole(cx, text)) return;
  sqlite3_result_text(cx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void ExactSumFinal(sqlite3_context* cx) {
  const auto st = TakeSum(cx);
  if (!st) return sqlite3_result_null(cx);
  if (!st->real && ResultWhole(cx, st->sum.Text())) return;
  sqlite3_result_double(cx, st->sum.Value());
}

// exact_total(x) adds as exact_sum does and gives the same number, except
// where that number, read back as text (15 significant digits), would lose
// cents (123456789012345.67): that total comes as its exact decimal text,
// so a shown or saved result keeps every cent.
void ExactTotalFinal(sqlite3_context* cx) {
  const auto st = TakeSum(cx);
  if (!st) return sqlite3_result_null(cx);
  const std::string text = st->sum.Text();
  if (!st->real && ResultWhole(cx, text)) return;
  if (BeyondSpreadsheetDigits(text)) {
    sqlite3_result_text(cx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return;
  }
  sqlite3_result_double(cx, st->sum.ValueOfText(text));
}

[[noreturn]] void throwError(sqlite3* db, int rc) {
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw Error(rc, msg);
}

int openFlags(OpenMode mode) {
  // URI names only so that ATTACH can take "file:...?mode=ro"; a plain path
  // never starts with "file:", so it opens as before.
  switch (mode) {
    case OpenMode::ReadOnly: return SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_URI;
    case OpenMode::ReadWrite: return SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_URI;
    case OpenMode::ReadWriteOneThread: return SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    case OpenMode::ReadOnlyOneThread: return SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    case OpenMode::ReadWriteCreate:
    default: return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_URI;
  }
}

// A fixed application salt: the stretched key only has to be the same in
// every process that opens the settings database.
constexpr unsigned char kKeySalt[] = "Sorvex settings database key";
constexpr int kKeyIterations = 256000;

constexpr std::string_view kUnstretchedMark = "\x01unstretched:";
constexpr unsigned char kUnstretchedLabel[] = "Sorvex installation settings key\n";

std::string hexOf(const unsigned char* bytes, std::size_t n) {
  static const char* hex = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += hex[bytes[i] >> 4];
    text += hex[bytes[i] & 15];
  }
  return text;
}

std::string rawKeyFor(std::string_view passphrase) {
  if (passphrase.substr(0, kUnstretchedMark.size()) == kUnstretchedMark)
    return "x'" + std::string(passphrase.substr(kUnstretchedMark.size())) + "'";
  static std::mutex mu;
  static std::map<std::string, std::string, std::less<>> cache;
  std::lock_guard lock(mu);
  if (auto it = cache.find(passphrase); it != cache.end()) return it->second;
  unsigned char key[32];
  if (PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()), kKeySalt,
                        sizeof(kKeySalt) - 1, kKeyIterations, EVP_sha512(), sizeof(key), key) != 1) {
    throw Error(SQLITE_ERROR, "key derivation failed");
  }
  std::string text = "x'" + hexOf(key, sizeof key) + "'";
  cache.emplace(std::string(passphrase), text);
  return text;
}

}  // namespace

std::string UnstretchedKey(std::string_view randomMaterial) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 &&
                  EVP_DigestUpdate(ctx, kUnstretchedLabel, sizeof(kUnstretchedLabel) - 1) == 1 &&
                  EVP_DigestUpdate(ctx, randomMaterial.data(), randomMaterial.size()) == 1 &&
                  EVP_DigestFinal_ex(ctx, digest, &length) == 1 && length == 32;
  EVP_MD_CTX_free(ctx);
  if (!ok) throw Error(SQLITE_ERROR, "key derivation failed");
  return std::string(kUnstretchedMark) + hexOf(digest, length);
}

// ---- Statement ----

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) throwError(db, rc);
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& o) noexcept : stmt_(o.stmt_), db_(o.db_) {
  o.stmt_ = nullptr;
  o.served_ = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = o.stmt_;
    db_ = o.db_;
    served_ = nullptr;
    o.stmt_ = nullptr;
    o.served_ = nullptr;
  }
  return *this;
}

void Statement::check(int rc) const {
  if (rc != SQLITE_OK) throwError(db_, rc);
}

Statement& Statement::bind(int i, std::int64_t v) {
  check(sqlite3_bind_int64(stmt_, i, v));
  return *this;
}
Statement& Statement::bind(int i, double v) {
  check(sqlite3_bind_double(stmt_, i, v));
  return *this;
}
Statement& Statement::bind(int i, std::string_view v) {
  check(sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}
Statement& Statement::bind(int i, Null) {
  check(sqlite3_bind_null(stmt_, i));
  return *this;
}
Statement& Statement::bind(int i, const std::optional<std::string>& v) {
  return v ? bind(i, std::string_view(*v)) : bind(i, null);
}
Statement& Statement::bind(int i, const std::optional<double>& v) {
  return v ? bind(i, *v) : bind(i, null);
}
Statement& Statement::bind(int i, const std::optional<std::int64_t>& v) {
  return v ? bind(i, *v) : bind(i, null);
}
int Statement::parameterIndex(const char* name) const {
  return sqlite3_bind_parameter_index(stmt_, name);
}

bool Statement::step() {
  served_ = nullptr;
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  std::string msg = sqlite3_errmsg(db_);
  sqlite3_reset(stmt_);
  throw Error(rc, msg);
}

void Statement::run() {
  while (step()) {
  }
  reset();
  clearBindings();
}

void Statement::reset() {
  served_ = nullptr;
  sqlite3_reset(stmt_);
}
void Statement::clearBindings() { sqlite3_clear_bindings(stmt_); }

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }
std::string Statement::columnName(int c) const {
  const char* n = sqlite3_column_name(stmt_, c);
  return n ? n : "";
}
int Statement::columnType(int c) const { return served_ ? served(c).type : sqlite3_column_type(stmt_, c); }
bool Statement::isNull(int c) const { return columnType(c) == SQLITE_NULL; }

namespace {

// Another reading of a copied value, made by SQLite itself from the value
// bound to a query of its own, so that it is the one the original column
// would have given.
class Conversions {
 public:
  Conversions() {
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "SELECT ?1", -1, &stmt_, nullptr) != SQLITE_OK)
      throw Error(SQLITE_NOMEM, "SQLite kon geen waarde omzetten");
  }
  ~Conversions() {
    sqlite3_finalize(stmt_);
    sqlite3_close(db_);
  }
  Conversions(const Conversions&) = delete;
  Conversions& operator=(const Conversions&) = delete;

  // `read` takes the statement's only column.
  template <class Read>
  auto of(const CopiedValue& v, const char* bytes, Read read) {
    sqlite3_reset(stmt_);
    switch (v.type) {
      case SQLITE_INTEGER: sqlite3_bind_int64(stmt_, 1, v.integer); break;
      case SQLITE_FLOAT: sqlite3_bind_double(stmt_, 1, v.real); break;
      case SQLITE_TEXT: sqlite3_bind_text64(stmt_, 1, bytes + v.at, v.size, SQLITE_STATIC, SQLITE_UTF8); break;
      case SQLITE_BLOB: sqlite3_bind_blob64(stmt_, 1, bytes + v.at, v.size, SQLITE_STATIC); break;
      default: sqlite3_bind_null(stmt_, 1);
    }
    sqlite3_step(stmt_);
    auto result = read(stmt_);
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    return result;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

Conversions& ThreadConversions() {
  thread_local Conversions c;
  return c;
}

}  // namespace

std::int64_t Statement::getInt(int c) const {
  if (!served_) return sqlite3_column_int64(stmt_, c);
  const CopiedValue& v = served(c);
  if (v.type == SQLITE_INTEGER) return v.integer;
  if (v.type == SQLITE_NULL) return 0;
  return ThreadConversions().of(v, served_->bytes.data(), [](sqlite3_stmt* s) { return sqlite3_column_int64(s, 0); });
}

double Statement::getDouble(int c) const {
  if (!served_) return sqlite3_column_double(stmt_, c);
  const CopiedValue& v = served(c);
  if (v.type == SQLITE_FLOAT) return v.real;
  if (v.type == SQLITE_NULL) return 0.0;
  return ThreadConversions().of(v, served_->bytes.data(), [](sqlite3_stmt* s) { return sqlite3_column_double(s, 0); });
}

std::string_view Statement::servedText(int c) const {
  const CopiedValue& v = served(c);
  switch (v.type) {
    case SQLITE_NULL: return {};
    case SQLITE_TEXT:
    case SQLITE_BLOB: return std::string_view(served_->bytes).substr(v.at, v.size);
    default: break;
  }
  const auto i = static_cast<std::size_t>(c);
  if (servedTexts_.size() <= i) {
    servedTexts_.resize(i + 1);
    servedTextRow_.resize(i + 1, 0);
  }
  if (servedTextRow_[i] != serveCount_) {
    servedTexts_[i] = ThreadConversions().of(v, served_->bytes.data(), [](sqlite3_stmt* s) {
      const unsigned char* t = sqlite3_column_text(s, 0);
      return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(s, 0)))
               : std::string();
    });
    servedTextRow_[i] = serveCount_;
  }
  return servedTexts_[i];
}

std::string_view Statement::getTextView(int c) const {
  if (served_) return servedText(c);
  const unsigned char* t = sqlite3_column_text(stmt_, c);
  if (!t) return {};
  return {reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, c))};
}
std::string Statement::getText(int c) const { return std::string(getTextView(c)); }
std::optional<std::string> Statement::getOptText(int c) const {
  if (isNull(c)) return std::nullopt;
  return getText(c);
}

void Statement::copyRow(CopiedRows& rows) const {
  // The row in one call into SQLite, then its bytes copied here.
  thread_local std::vector<svx_row_value> row;
  row.resize(static_cast<std::size_t>(rows.columns));
  svx_row_values(stmt_, rows.columns, row.data());
  for (const svx_row_value& r : row) {
    CopiedValue v;
    v.type = r.type;
    switch (r.type) {
      case SQLITE_INTEGER: v.integer = r.integer; break;
      case SQLITE_FLOAT: v.real = r.real; break;
      case SQLITE_TEXT:
      case SQLITE_BLOB:
        v.size = static_cast<std::uint32_t>(r.size);
        v.at = static_cast<std::uint32_t>(rows.bytes.size());
        if (r.bytes) rows.bytes.append(static_cast<const char*>(r.bytes), v.size);
        break;
      default: break;
    }
    rows.values.push_back(v);
  }
}

void Statement::Serve(const CopiedRows* rows, std::size_t row) {
  served_ = rows;
  servedRow_ = row;
  ++serveCount_;
}

// ---- Connection ----

namespace {

struct Gate {
  std::mutex mu;
  BackgroundWriteGate gate;
};

Gate& TheGate() {
  static Gate g;
  return g;
}

}  // namespace

void SetBackgroundWriteGate(BackgroundWriteGate gate) {
  Gate& g = TheGate();
  std::lock_guard lock(g.mu);
  g.gate = std::move(gate);
}

void WaitForBackgroundWrites(const std::filesystem::path& file) {
  BackgroundWriteGate gate;
  {
    Gate& g = TheGate();
    std::lock_guard lock(g.mu);
    gate = g.gate;
  }
  // Called outside the lock: the wait may last as long as the work.
  if (gate) gate(file);
}

std::string UserCause(const Error& e) {
  // SQLite's messages are English; the user gets what the code means, and
  // the message only where it names the table or value that was refused.
  switch (e.code() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "de database is in gebruik door een andere bewerking; probeer het zo dadelijk opnieuw";
    case SQLITE_READONLY: return "de database kan niet worden beschreven (alleen lezen)";
    case SQLITE_INTERRUPT: return "de bewerking is afgebroken";
    case SQLITE_IOERR: return "het lezen of schrijven van het databasebestand op de schijf is mislukt";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "het databasebestand is beschadigd of is geen database";
    case SQLITE_FULL: return "de schijf is vol";
    case SQLITE_CANTOPEN: return "het databasebestand kan niet worden geopend";
    case SQLITE_PERM:
    case SQLITE_AUTH: return "er is geen toegang tot het databasebestand";
    case SQLITE_NOMEM: return "er is onvoldoende geheugen";
    case SQLITE_CONSTRAINT: return std::string("een waarde is door de database geweigerd (") + e.what() + ")";
    default: return std::string("de database gaf een fout (") + e.what() + ")";
  }
}

std::string UserCause(const std::exception& e) {
  if (const auto* failure = dynamic_cast<const Error*>(&e)) return UserCause(*failure);
  return e.what();
}

Connection::Connection(const std::filesystem::path& file, OpenMode mode) {
  // Never beside background work that writes the same file.
  if (mode != OpenMode::ReadOnly && mode != OpenMode::ReadOnlyOneThread) WaitForBackgroundWrites(file);
  // A database the program makes holds client data or settings: for the
  // user alone, whatever the umask. Its journal and log take its mode.
  if (mode == OpenMode::ReadWriteCreate) {
    const std::string name = file.string();
    if (!name.empty() && name != ":memory:" && name.rfind("file:", 0) != 0) CreatePrivateFile(file);
  }
  int rc = sqlite3_open_v2(file.string().c_str(), &db_, openFlags(mode), nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error(rc, msg + ": " + file.string());
  }
  sqlite3_extended_result_codes(db_, 0);
  sqlite3_busy_timeout(db_, 5000);
  sqlite3_create_function_v2(db_, "exact_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                             ExactSumStep, ExactSumFinal, nullptr);
  sqlite3_create_function_v2(db_, "exact_subtotal", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                             ExactSumStep, ExactSubtotalFinal, nullptr);
  sqlite3_create_function_v2(db_, "exact_subtotals", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                             ExactSubtotalsStep, ExactSubtotalFinal, nullptr);
  sqlite3_create_function_v2(db_, "exact_total", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                             ExactSumStep, ExactTotalFinal, nullptr);
  sqlite3_create_function_v2(db_, "exact_sum_of_subtotals", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                             nullptr, ExactSubtotalsStep, ExactSumFinal, nullptr);
}

Connection Connection::openEncrypted(const std::filesystem::path& file, std::string_view passphrase,
                                     OpenMode mode) {
  Connection c(file, mode);
  std::string key = rawKeyFor(passphrase);
  int rc = sqlite3_key_v2(c.db_, "main", key.data(), static_cast<int>(key.size()));
  if (rc != SQLITE_OK) throwError(c.db_, rc);
  // A wrong key only shows on the first read.
  c.queryInt("SELECT count(*) FROM sqlite_master");
  return c;
}

void Connection::attachEncrypted(const std::filesystem::path& file, std::string_view schema,
                                 std::string_view passphrase) {
  Statement st = prepare("ATTACH DATABASE ? AS " + quoteIdent(schema) + " KEY ?");
  st.bind(1, file.string());
  st.bind(2, rawKeyFor(passphrase));
  st.run();
  // As with openEncrypted, a wrong key only shows on the first read; then
  // the useless attachment is dropped again.
  try {
    queryInt("SELECT count(*) FROM " + quoteIdent(schema) + ".sqlite_master");
  } catch (const Error&) {
    try {
      exec("DETACH DATABASE " + quoteIdent(schema));
    } catch (const Error&) {
    }
    throw;
  }
}

void Connection::rekeyEncrypted(std::string_view passphrase) {
  const std::string key = rawKeyFor(passphrase);
  const int rc = sqlite3_rekey_v2(db_, "main", key.data(), static_cast<int>(key.size()));
  if (rc != SQLITE_OK) throwError(db_, rc);
}

Connection::~Connection() { close(); }

Connection::Connection(Connection&& o) noexcept : db_(o.db_) { o.db_ = nullptr; }

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    close();
    db_ = o.db_;
    o.db_ = nullptr;
  }
  return *this;
}

void Connection::close() {
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

void Connection::exec(std::string_view sql) {
  std::string s(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw Error(rc, msg);
  }
}

Statement Connection::prepare(std::string_view sql) { return Statement(db_, sql); }

std::int64_t Connection::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
int Connection::changes() const { return sqlite3_changes(db_); }
std::string Connection::errorMessage() const { return db_ ? sqlite3_errmsg(db_) : ""; }

bool Connection::tableExists(std::string_view table, std::string_view schema) {
  std::string sql = "SELECT 1 FROM " + quoteIdent(schema) +
                    ".sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE";
  Statement st = prepare(sql);
  st.bind(1, table);
  return st.step();
}

std::vector<ColumnInfo> Connection::columns(std::string_view table, std::string_view schema) {
  std::vector<ColumnInfo> out;
  Statement st = prepare("SELECT name, type FROM pragma_table_info(?, ?)");
  st.bindAll(table, schema);
  while (st.step()) out.push_back({st.getText(0), st.getText(1)});
  return out;
}

bool Connection::columnExists(std::string_view table, std::string_view column, std::string_view schema) {
  Statement st = prepare("SELECT 1 FROM pragma_table_info(?, ?) WHERE name = ? COLLATE NOCASE");
  st.bindAll(table, schema, column);
  return st.step();
}

// ---- Transaction ----

Transaction::Transaction(Connection& c, bool immediate) : conn_(c) {
  conn_.exec(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

// After a full disk or an I/O error SQLite may have rolled the transaction
// back on its own. A ROLLBACK then fails with "cannot rollback - no
// transaction is active", which would hide the error that matters.
namespace {
bool TransactionActive(const Connection& c) { return c.handle() && sqlite3_get_autocommit(c.handle()) == 0; }
}  // namespace

Transaction::~Transaction() {
  if (open_ && TransactionActive(conn_)) {
    try {
      conn_.exec("ROLLBACK");
    } catch (...) {
    }
  }
}

void Transaction::commit() {
  try {
    conn_.exec("COMMIT");
  } catch (...) {
    if (!TransactionActive(conn_)) open_ = false;
    throw;
  }
  open_ = false;
}

void Transaction::rollback() {
  if (!open_) return;
  open_ = false;
  if (TransactionActive(conn_)) conn_.exec("ROLLBACK");
}

// ---- quoting ----

std::string quoteIdent(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string quoteLiteral(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace sorvex::db

namespace sorvex::db {

bool IsBusy(const Error& e) {
  const int code = e.code() & 0xff;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

void SetBusyTimeout(Connection& c, int milliseconds) {
  if (c.isOpen()) sqlite3_busy_timeout(c.handle(), milliseconds);
}

std::optional<std::uint32_t> FileChangeCounter(Connection& conn) {
  const std::optional<std::string> mode = conn.queryText("PRAGMA journal_mode");
  if (mode && (*mode == "wal" || *mode == "WAL")) return std::nullopt;
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      !file->pMethods)
    return std::nullopt;
  unsigned char head[100];
  if (file->pMethods->xRead(file, head, sizeof head, 0) != SQLITE_OK) return std::nullopt;
  if (std::memcmp(head, "SQLite format 3", 16) != 0) return std::nullopt;
  return (std::uint32_t{head[24]} << 24) | (std::uint32_t{head[25]} << 16) | (std::uint32_t{head[26]} << 8) |
         std::uint32_t{head[27]};
}

std::int64_t ContentGeneration(Connection& conn) { return conn.queryInt("PRAGMA user_version"); }

void NextContentGeneration(Connection& conn) {
  const std::int64_t next = (ContentGeneration(conn) + 1) & 0x7fffffff;
  conn.exec("PRAGMA user_version = " + std::to_string(next));
}

}  // namespace sorvex::db
