#include "core/dataset_cache.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <stdexcept>

#include "core/db.h"
#include "core/module_state.h"
#include "core/text.h"

namespace DatasetCACHE {

namespace {

using sorvex::db::Connection;
using sorvex::db::Error;

constexpr const char* kTableDefinition =
    "CREATE TABLE IF NOT EXISTS DatasetCacheJSON (cacheName TEXT PRIMARY KEY, sourceFile TEXT, companyIdent TEXT, "
    "fiscalYear TEXT, createdAt TEXT, progversie TEXT, jsonData TEXT)";

// What a current entry was made from; kept beside the entries so the
// table of the entries keeps its own layout.
constexpr const char* kKeyTableDefinition =
    "CREATE TABLE IF NOT EXISTS DatasetCacheKey (cacheName TEXT PRIMARY KEY, inputs TEXT NOT NULL, "
    "stamp TEXT NOT NULL, note TEXT)";

bool refused(const std::string& name) { return sorvex::TrimView(name).empty(); }

// The change counter from the file's own header, read through SQLite's open
// file: opening the file a second time and closing it would drop the locks
// SQLite holds on it. Called while a transaction holds a lock, so no other
// connection commits in between. In WAL mode the counter does not move with
// every commit: no counter then.
std::optional<std::uint32_t> counterOf(Connection& conn) { return sorvex::db::FileChangeCounter(conn); }

// The counter under a read lock of its own.
std::optional<std::uint32_t> currentCounter(Connection& conn) {
  sorvex::db::Transaction tx(conn, false);
  conn.queryInt("SELECT count(*) FROM sqlite_schema");  // takes the read lock
  auto counter = counterOf(conn);
  tx.commit();
  return counter;
}

// The moment of the content an entry is stored at: the file (device and
// inode) and its change counter. A copy made through SQLite (a parked copy,
// a backup) starts its counter again at 1, so the counter alone could
// reach an old entry's number with other content; the copy is another file.
struct Moment {
  std::string file;
  std::uint32_t counter = 0;
  std::string text() const { return file + ":" + std::to_string(counter); }
};

std::optional<Moment> momentOf(Connection& conn) {
  const char* name = sqlite3_db_filename(conn.handle(), "main");
  struct stat st {};
  // stat, not open: closing another descriptor of the file would drop
  // SQLite's locks on it.
  if (!name || !*name || ::stat(name, &st) != 0) return std::nullopt;
  const auto counter = counterOf(conn);
  if (!counter) return std::nullopt;
  return Moment{std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino), *counter};
}

// The working database, never created here: a cache without one is useless.
std::optional<Connection> openWorkingDatabase() {
  if (DECLenFUNCTIES::fappDATA.empty()) return std::nullopt;
  try {
    return Connection(DECLenFUNCTIES::fappDATA / "data.sqlite", sorvex::db::OpenMode::ReadWrite);
  } catch (const Error&) {
    return std::nullopt;
  }
}

// A cell or tag as stored: a string, or a number written as JSON writes it.
bool asText(const nlohmann::json& v, std::string& out) {
  if (v.is_string()) {
    out = v.get_ref<const std::string&>();
    return true;
  }
  if (v.is_number()) {
    out = v.dump();
    return true;
  }
  return false;
}

bool asWhole(const nlohmann::json& v, std::int64_t& out) {
  if (v.is_number_integer()) {
    out = v.get<std::int64_t>();
    return true;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!(d > -9.0e18 && d < 9.0e18) || d != static_cast<double>(static_cast<std::int64_t>(d))) return false;
    out = static_cast<std::int64_t>(d);
    return true;
  }
  return false;
}

}  // namespace

std::string DatasetToJSON(const Dataset& t) {
  const auto cells = static_cast<std::size_t>(t.rowcount * t.colcount);
  if (t.rowcount < 0 || t.colcount < 0 || t.CellCount() < cells)
    throw std::out_of_range("the last row of the table is incomplete");
  nlohmann::ordered_json j;
  j["rowcount"] = t.rowcount;
  j["colcount"] = t.colcount;
  j["bRowtag"] = t.bRowtag;
  auto& columns = j["columns"] = nlohmann::ordered_json::array();
  for (std::int64_t c = 1; c <= t.colcount; ++c)
    columns.push_back({{"name", t.GetHead(c)}, {"type", t.GetType(c)}});
  auto& data = j["data"] = nlohmann::ordered_json::array();
  for (std::int64_t r = 0; r < t.rowcount; ++r) {
    auto row = nlohmann::ordered_json::array();
    for (std::int64_t c = 0; c < t.colcount; ++c)
      row.push_back(std::string(t.CellAt(static_cast<std::size_t>(r * t.colcount + c))));
    data.push_back(std::move(row));
  }
  auto& tags = j["rowtags"] = nlohmann::ordered_json::array();
  if (t.bRowtag)
    for (std::string_view tag : t.sRowtag) tags.push_back(std::string(tag));
  // Kept only where there are any, so the other tables' text stays as it was.
  if (!t.emptied.empty()) {
    auto& emptied = j["emptied"] = nlohmann::ordered_json::array();
    for (const auto& e : t.emptied)
      emptied.push_back({{"codes", std::vector<std::string>(e.codes.begin(), e.codes.end())},
                         {"head", e.head},
                         {"reason", e.reason}});
  }
  try {
    return j.dump();
  } catch (const nlohmann::json::exception& e) {
    throw std::invalid_argument(e.what());
  }
}

std::shared_ptr<Dataset> DatasetFromJSON(std::string_view json) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception&) {
    return nullptr;
  }
  if (!j.is_object()) return nullptr;
  const auto columns = j.find("columns"), data = j.find("data"), rowcount = j.find("rowcount");
  if (columns == j.end() || data == j.end() || rowcount == j.end()) return nullptr;
  if (!columns->is_array() || !data->is_array()) return nullptr;

  auto t = std::make_shared<Dataset>();
  for (const auto& col : *columns) {
    if (!col.is_object()) return nullptr;
    const auto name = col.find("name"), type = col.find("type");
    std::int64_t typeCode = 0;
    if (name == col.end() || !name->is_string() || type == col.end() || !asWhole(*type, typeCode)) return nullptr;
    t->AddHead(name->get<std::string>(), typeCode);
  }
  std::string text;
  for (const auto& row : *data) {
    if (!row.is_array()) return nullptr;
    for (const auto& cell : row) {
      if (!asText(cell, text)) return nullptr;
      t->sData.push_back(text);
    }
  }
  if (const auto tags = j.find("rowtags"); tags != j.end()) {
    if (!tags->is_array()) return nullptr;
    for (const auto& tag : *tags) {
      if (!asText(tag, text)) return nullptr;
      t->sRowtag.push_back(text);
    }
  }
  if (const auto emptied = j.find("emptied"); emptied != j.end()) {
    if (!emptied->is_array()) return nullptr;
    for (const auto& e : *emptied) {
      const auto codes = e.find("codes"), head = e.find("head"), reason = e.find("reason");
      if (!e.is_object() || codes == e.end() || !codes->is_array() || head == e.end() || !head->is_string() ||
          reason == e.end() || !reason->is_string())
        return nullptr;
      Dataset::EmptiedAmounts kept{{}, head->get<std::string>(), reason->get<std::string>()};
      for (const auto& code : *codes) {
        if (!code.is_string()) return nullptr;
        kept.codes.insert(code.get<std::string>());
      }
      t->emptied.push_back(std::move(kept));
    }
  }
  if (!asWhole(*rowcount, t->rowcount) || t->rowcount < 0) return nullptr;
  if (const auto flag = j.find("bRowtag"); flag != j.end()) {
    if (!flag->is_boolean()) return nullptr;
    t->bRowtag = flag->get<bool>();
  } else {
    t->bRowtag = !t->sRowtag.empty();
  }

  // The stored row count is used as it is, so it must describe the cells
  // exactly; otherwise a viewer would read past the end of the table.
  const auto cells = static_cast<std::int64_t>(t->sData.size());
  if (t->colcount == 0 ? (t->rowcount != 0 || cells != 0)
                       : (t->rowcount > cells || t->rowcount * t->colcount != cells))
    return nullptr;
  if ((t->bRowtag || !t->sRowtag.empty()) && static_cast<std::int64_t>(t->sRowtag.size()) != t->rowcount)
    return nullptr;
  return t;
}

bool DatasetCacheJSONExists(const std::string& name) {
  if (refused(name)) return false;
  auto conn = openWorkingDatabase();
  if (!conn) return false;
  try {
    auto st = conn->prepare("SELECT 1 FROM DatasetCacheJSON WHERE cacheName = ?");
    st.bind(1, name);
    return st.step();
  } catch (const Error&) {
    return false;
  }
}

std::shared_ptr<Dataset> LoadDatasetFromCacheAsJSON(const std::string& name) {
  if (refused(name)) return nullptr;
  auto conn = openWorkingDatabase();
  if (!conn) return nullptr;
  std::string json;
  try {
    auto st = conn->prepare("SELECT jsonData FROM DatasetCacheJSON WHERE cacheName = ?");
    st.bind(1, name);
    if (!st.step()) return nullptr;
    json = st.getText(0);
  } catch (const Error&) {
    return nullptr;
  }
  conn->close();
  if (sorvex::TrimView(json).empty()) return nullptr;
  return DatasetFromJSON(json);
}

bool SaveDatasetToCacheAsJSON(const Dataset* table, const std::string& name, const std::string& sourceFile,
                              const std::string& companyIdent, const std::string& fiscalYear) {
  if (!table || refused(name)) return false;
  auto conn = openWorkingDatabase();
  if (!conn) return false;
  try {
    conn->exec(kTableDefinition);
    const std::string json = DatasetToJSON(*table);
    conn->execute("DELETE FROM DatasetCacheJSON WHERE cacheName = ?", name);
    conn->execute(
        "INSERT INTO DatasetCacheJSON (cacheName, sourceFile, companyIdent, fiscalYear, createdAt, progversie, "
        "jsonData) VALUES (?, ?, ?, ?, datetime('now'), ?, ?)",
        name, sourceFile, companyIdent, fiscalYear, DECLenFUNCTIES::sProgvers, json);
    return true;
  } catch (const Error&) {
    return false;
  } catch (const std::logic_error&) {  // incomplete last row, text that is not UTF-8
    return false;
  }
}

std::optional<std::uint32_t> DatabaseChangeCounter(const std::filesystem::path& database) {
  try {
    Connection conn(database, sorvex::db::OpenMode::ReadOnly);
    return currentCounter(conn);
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::shared_ptr<Dataset> LoadCurrentDataset(const std::filesystem::path& database, const std::string& report,
                                            const std::string& inputs, std::string* note) {
  if (refused(report)) return nullptr;
  std::string json;
  try {
    Connection conn(database, sorvex::db::OpenMode::ReadOnly);
    sorvex::db::Transaction tx(conn, false);
    auto st = conn.prepare(
        "SELECT k.inputs, k.stamp, j.jsonData, k.note FROM DatasetCacheKey k JOIN DatasetCacheJSON j "
        "ON j.cacheName = k.cacheName WHERE k.cacheName = ?");
    st.bind(1, report);
    if (!st.step() || st.isNull(0) || st.isNull(1)) return nullptr;
    const std::string storedInputs = st.getText(0), stamp = st.getText(1);
    json = st.getText(2);
    const std::string storedNote = st.isNull(3) ? std::string() : st.getText(3);
    st.reset();
    // Read after the entry, under the same lock: the entry and the counter
    // are of one moment.
    const auto now = momentOf(conn);
    if (!now || storedInputs != inputs || stamp != now->text()) return nullptr;
    tx.commit();
    if (note) *note = storedNote;
  } catch (const Error&) {
    return nullptr;
  }
  if (sorvex::TrimView(json).empty()) return nullptr;
  return DatasetFromJSON(json);
}

bool SaveCurrentDataset(const std::filesystem::path& database, const Dataset* table, const std::string& report,
                        const std::string& inputs, const std::string& note) {
  if (!table || refused(report)) return false;
  std::string json;
  try {
    json = DatasetToJSON(*table);
  } catch (const std::logic_error&) {  // incomplete last row, text that is not UTF-8
    return false;
  }
  Moment next;
  std::optional<Connection> conn;
  try {
    conn.emplace(database, sorvex::db::OpenMode::ReadWrite);
    sorvex::db::Transaction tx(*conn, true);
    conn->exec(kTableDefinition);
    conn->exec(kKeyTableDefinition);
    const auto now = momentOf(*conn);
    if (!now) return false;
    // This commit moves the counter by one: the entries that are current
    // now stay current with it, the others keep their older moment.
    next = Moment{now->file, now->counter + 1};
    conn->execute("UPDATE DatasetCacheKey SET stamp = ? WHERE stamp = ?", next.text(), now->text());
    conn->execute("DELETE FROM DatasetCacheJSON WHERE cacheName = ?", report);
    conn->execute(
        "INSERT INTO DatasetCacheJSON (cacheName, sourceFile, companyIdent, fiscalYear, createdAt, progversie, "
        "jsonData) VALUES (?, '', '', '', datetime('now'), ?, ?)",
        report, DECLenFUNCTIES::sProgvers, json);
    conn->execute("INSERT OR REPLACE INTO DatasetCacheKey (cacheName, inputs, stamp, note) VALUES (?, ?, ?, ?)",
                  report, inputs, next.text(), note);
    tx.commit();
  } catch (const Error&) {
    return false;
  }
  // Confirmed, not assumed: a counter that moved otherwise (another commit
  // in between, a mode that counts differently) serves no entry.
  std::optional<Moment> after;
  try {
    sorvex::db::Transaction tx(*conn, false);
    conn->queryInt("SELECT count(*) FROM sqlite_schema");  // takes the read lock
    after = momentOf(*conn);
    tx.commit();
  } catch (const Error&) {
  }
  if (after && after->text() == next.text()) return true;
  try {
    conn->exec("DELETE FROM DatasetCacheKey");
  } catch (const Error&) {
  }
  return false;
}

bool DatasetCacheDelete() {
  auto conn = openWorkingDatabase();
  if (!conn) return false;
  // The data changed: a list open on it sees the next generation.
  try {
    sorvex::db::NextContentGeneration(*conn);
  } catch (const Error&) {
  }
  try {
    conn->exec("DROP TABLE DatasetCacheJSON");
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace DatasetCACHE
