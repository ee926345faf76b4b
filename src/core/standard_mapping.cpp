/*
 * Parses a semicolon-separated mapping file and stores its rows as one group in the settings
 * database. The import first looks for the group, then reads the whole file into memory, and only
 * then opens a transaction for the group row and its mappings. Problems with the file are thrown
 * as messages for the user.
 */
#include "core/standard_mapping.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/resources.h"
#include "core/settings_store.h"
#include "core/text.h"

namespace DECLenFUNCTIES {

namespace {

// Empty pieces are kept so that positions stay fixed: "4;;Omzet" gives "4", "" and "Omzet", and a
// line without ";" gives one field.
std::vector<std::string> splitTrimmed(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t p = line.find(';', start);
    fields.push_back(sorvex::Trim(line.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start)));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return fields;
}

}  // namespace

// Counts the dots plus one: "1.2.3" gives "3", and a number without dots gives "1".
std::string MappingLevel(std::string_view number) {
  return std::to_string(std::count(number.begin(), number.end(), '.') + 1);
}

std::vector<StandardMapping> ReadStandardMappingFile(const std::filesystem::path& mappingFile) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(mappingFile, ec))
    throw std::runtime_error("mappingCW.csv niet gevonden in Resources-folder.");
  std::ifstream in(mappingFile, std::ios::binary);
  if (!in) throw std::runtime_error("mappingCW.csv kan niet geopend worden: " + mappingFile.string());
  std::vector<StandardMapping> out;
  std::string line;
  for (std::int64_t count = 1; std::getline(in, line); ++count) {
    if (count == 1) continue;  // the header, whatever it holds
    const std::string_view trimmed = sorvex::TrimView(line);
    if (trimmed.empty()) continue;
    const auto fields = splitTrimmed(trimmed);
    // Lines with fewer than three fields or without a number are skipped silently; fields after
    // the third are ignored.
    if (fields.size() < 3 || fields[0].empty()) continue;
    // The file has the description second and the kind third, the reverse of the struct:
    // "1.2;Kas;B" becomes number "1.2", kind "B", description "Kas", level "2".
    out.push_back({fields[0], fields[2], fields[1], MappingLevel(fields[0])});
  }
  // getline() stops at the end of the file and on a read error alike; this tells them apart, so a
  // partial list is not returned.
  if (in.bad()) throw std::runtime_error("mappingCW.csv kan niet gelezen worden: " + mappingFile.string());
  return out;
}

void InsertStandardMappingGroup(sorvex::db::Connection& con, const std::vector<StandardMapping>& mappings) {
  con.execute("INSERT INTO Mappinggroep (Mappinggroep, Standaard, versie) VALUES (?, ?, ?)", kStandardMappingGroup,
              "", "1.00");
  auto insert = con.prepare(
      "INSERT INTO Mappings (Mappingnr, BP, Omschrijving, Niveau, Mappinggroep) VALUES (?, ?, ?, ?, ?)");
  for (const auto& m : mappings) {
    insert.bindAll(m.number, m.kind, m.description, m.level, kStandardMappingGroup);
    insert.run();
  }
}

void ImportCasewareWPMappingIfNeeded(const std::filesystem::path& mappingFile) {
  sorvex::db::Connection con = OpenSettingsDatabase();
  // The group row alone decides, even when it has no mappings. That is why the row and its
  // mappings are committed together below.
  if (con.queryText("SELECT 1 FROM Mappinggroep WHERE Mappinggroep = ? LIMIT 1", kStandardMappingGroup)) return;
  // Read whole before anything is written: a bad file leaves no half group.
  const auto mappings = ReadStandardMappingFile(mappingFile);
  sorvex::db::Transaction tx(con);
  InsertStandardMappingGroup(con, mappings);
  tx.commit();
}

void ImportCasewareWPMappingIfNeeded() {
  ImportCasewareWPMappingIfNeeded(sorvex::ResourceFolder() / "mappingCW.csv");
}

}  // namespace DECLenFUNCTIES
