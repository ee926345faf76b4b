/*
 * Builds the texts that accompany the GDPdU table files and packs everything into one archive. The
 * caller first fills in the paths, the filter and a Tables entry per file; maakGDPU then makes the
 * DTD, the general-info table and the index, and adds them to the archive with the six files. The
 * general table registers itself in Tables, which the index is generated from, so it has to be
 * built before the index. FieldText and AppendField define how a field is written, for this table
 * and for the files the export writes itself.
 */
#include "export/gdpdu_package.h"

#include <cctype>
#include <ctime>

#include "core/db.h"
#include "core/encoding.h"
#include "core/stored_date.h"
#include "database/administration_identity.h"
#include "database/engine_text.h"
#include "export/zip_archive.h"

namespace sorvex::gdpdu {

namespace fs = std::filesystem;

namespace {

// Positions in kGeneralColumns: the year comes first.
constexpr int kGeneralIdent = 7;
// Each entry holds column name, description and type letter, and its position serves the SELECT,
// the header line and the index alike. Moving companyIdent from position 7 means changing
// kGeneralIdent, and fiscalYear must stay at 0, where the identifier lookup reads it.
constexpr const char* kGeneralColumns[][3] = {
    {"fiscalYear", "Wirtschaftsjahr", "S"},
    {"startDate", "", "D"},
    {"endDate", "", "D"},
    {"curCode", "W\xC3\xA4hrung", "S"},
    {"dateCreated", "", "D"},
    {"softwareDesc", "Buchhaltungssoftware / ERP", "S"},
    {"softwareVersion", "", "S"},
    {"companyIdent", "Verwaltungsnummer", "S"},
    {"companyName", "", "S"},
    {"taxRegistrationCountry", "", "S"},
    {"taxRegIdent", "", "S"},
};

void line(std::string& out, int blanks, std::string_view text) {
  out.append(static_cast<std::size_t>(blanks), ' ');
  out += text;
  out += "\r\n";
}

// The content goes in as it is, so text from the database or the table descriptions has to be
// escaped by the caller.
std::string element(std::string_view name, std::string_view content) {
  return "<" + std::string(name) + ">" + std::string(content) + "</" + std::string(name) + ">";
}

// Accepts either case of the type, but `letter` itself must be a capital. An empty or longer type
// matches nothing.
bool typeIs(std::string_view type, char letter) {
  return type.size() == 1 && std::toupper(static_cast<unsigned char>(type[0])) == letter;
}

std::string localStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &t);
  return buf;
}

}  // namespace

std::string GDPdUreadwrite::escapeXMLdata(std::string_view text) { return sorvex::escapeXMLdata(text); }
std::string GDPdUreadwrite::sCSVcleanDATA(std::string_view text) { return sorvex::sCSVcleanDATA(text); }
std::string GDPdUreadwrite::MakeValidUTF8(std::string_view text) { return sorvex::MakeValidUTF8(text); }

// Text that is not valid UTF-8 is read as Windows-1252 before cleaning: a lone byte E4 becomes the
// pair C3 A4. The journal-line writer also builds its keys with this, so that numbers which turn
// equal once written are recognised as equal.
std::string FieldText(std::string_view value) {
  return IsValidUtf8(value) ? sorvex::sCSVcleanDATA(value)
                            : sorvex::sCSVcleanDATA(sorvex::MakeValidUTF8(value, TextEncoding::Windows1252));
}

// Adds the quotes but no separator, which is left to the caller; an empty value gives two quotes.
// The result is true when the value had to be converted, so that callers can count it.
bool AppendField(std::string& line, std::string_view value) {
  line += '"';
  line += FieldText(value);
  line += '"';
  return !IsValidUtf8(value);
}

// Gives a header line and at most one data row; with no matching administration only the header
// remains. The filter is glued straight onto the table name, so a filter that is not empty must
// bring its own leading space. The counters and lists of changed values are added to, not reset,
// and the caller reports them afterwards.
std::string GDPdUreadwrite::GDPDUmaalGeneralTable() {
  db::Connection conn(fDatabase, db::OpenMode::ReadOnly);
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < std::size(kGeneralColumns); ++i) sql += (i ? ", " : "") + std::string(kGeneralColumns[i][0]);
  sql += " FROM Algemeen" + generalWhere + " ORDER BY rowid LIMIT 1";
  auto st = conn.prepare(sql);

  // Data starts at record 2, because record 1 holds the column names; the index passes this on as
  // the start of the range.
  GDPdUtableSET table{std::string(kGeneralInfoName), "General info", 2, {}};
  std::string out, values;
  for (std::size_t i = 0; i < std::size(kGeneralColumns); ++i) {
    table.Columns.push_back({kGeneralColumns[i][0], kGeneralColumns[i][1], kGeneralColumns[i][2]});
    if (i) out += ';';
    AppendField(out, kGeneralColumns[i][0]);
  }
  out += "\r\n";
  if (st.step()) {
    for (int i = 0; i < static_cast<int>(std::size(kGeneralColumns)); ++i) {
      if (i) out += ';';
      std::string_view value = st.isNull(i) ? std::string_view() : st.getTextView(i);
      // Never the program's own code for a company without an identifier.
      std::string own;
      if (i == kGeneralIdent) {
        own = sorvex::database::OwnCompanyIdent(conn, value, st.isNull(0) ? std::string_view() : st.getTextView(0));
        value = own;
      }
      // The index declares the column a date: its day, as the line table
      // writes its dates.
      std::string day;
      // An unreadable date leaves `day` empty, so the field is written empty, and the stored text
      // is kept in `field` for the report. `day` is declared outside this block because `value`
      // still points into it when the field is appended.
      if (kGeneralColumns[i][2][0] == 'D' && !value.empty()) {
        const std::pair<std::string, std::string> field{kGeneralColumns[i][0], std::string(value)};
        if (const auto date = ReadStoredDate(value)) {
          if (StoredTimeDropped(value)) generalTimesDropped.push_back(field);
          day = IsoDateText(*date);
        } else {
          generalNoDates.push_back(field);
        }
        value = day;
      }
      // Counted before AppendField cleans the value, and after date handling: an unreadable date
      // containing a semicolon counts as a missing date, not as a cleaned text.
      if (value.find_first_of(";\"") != std::string_view::npos) ++cleanedGeneralValues;
      if (AppendField(out, value)) ++convertedGeneralValues;
    }
  }
  Tables.push_back(std::move(table));
  return out;
}

// Describes the tables in the order they were added to Tables, so that list must be complete by
// now.
std::string GDPdUreadwrite::GDPDUmaakIndexXML() const {
  db::Connection conn(fDatabase, db::OpenMode::ReadOnly);
  // The first administration (of the filter) names the supplier; an empty header table
  // gives an empty name.
  const std::string company =
      conn.queryText("SELECT companyName FROM Algemeen" + generalWhere + " ORDER BY rowid LIMIT 1").value_or("");

  std::string out;
  line(out, 0, R"(<?xml version="1.0" encoding="UTF-8"?>)");
  line(out, 0, R"(<!DOCTYPE DataSet SYSTEM "gdpdu-01-08-2002.dtd">)");
  line(out, 0, "<DataSet>");
  line(out, 2, "<Version>1.0</Version>");
  line(out, 2, "<DataSupplier>");
  line(out, 4, element("Name", escapeXMLdata(company)));
  line(out, 4, "<Location>,</Location>");
  // The literal is split after \xBC because a hex escape takes in every hex digit that follows,
  // and the "be" of the next word would become part of it.
  line(out, 4, "<Comment>Datentr\xC3\xA4ger\xC3\xBC" "berlassung nach GDPdU, generiert am " + localStamp() + "</Comment>");
  line(out, 2, "</DataSupplier>");
  line(out, 2, "<Media>");
  line(out, 4, "<Name>Sorvex</Name>");
  for (const auto& t : Tables) {
    line(out, 4, "<Table>");
    line(out, 6, element("URL", escapeXMLdata(t.TableFileName)));
    line(out, 6, element("Name", escapeXMLdata(t.Name)));
    // The files are UTF-8; without this the reader takes them as ANSI.
    line(out, 6, "<UTF8/>");
    line(out, 6, "<Range>");
    line(out, 8, element("From", std::to_string(t.StartDATA)));
    line(out, 6, "</Range>");
    line(out, 6, "<VariableLength>");
    // Separator and quote must match what the table files contain: the semicolon their writers put
    // between fields and the quotes from AppendField.
    line(out, 8, "<ColumnDelimiter>;</ColumnDelimiter>");
    line(out, 8, "<TextEncapsulator>\"</TextEncapsulator>");
    for (const auto& c : t.Columns) {
      line(out, 8, "<VariableColumn>");
      line(out, 10, element("Name", escapeXMLdata(c.Name)));
      if (!c.Description.empty()) line(out, 10, element("Description", escapeXMLdata(c.Description)));
      // A type other than S, N or D leaves the column without a type element.
      if (typeIs(c.ColumnType, 'S')) {
        line(out, 10, "<AlphaNumeric/>");
      } else if (typeIs(c.ColumnType, 'N')) {
        line(out, 10, "<Numeric/>");
      } else if (typeIs(c.ColumnType, 'D')) {
        line(out, 10, "<Date>");
        // Has to agree with the form IsoDateText gives the dates in the files.
        line(out, 16, "<Format>YYYY-MM-DD</Format>");
        line(out, 10, "</Date>");
      }
      line(out, 8, "</VariableColumn>");
    }
    line(out, 6, "</VariableLength>");
    line(out, 4, "</Table>");
  }
  line(out, 2, "</Media>");
  line(out, 0, "</DataSet>");
  return out;
}

void GDPdUreadwrite::maakGDPU() {
  using archive::Storage;
  // Every text is built before the archive is begun, so a database that
  // cannot be read leaves no archive behind.
  const std::string dtd = GDPDUmaakDTDfile();
  // Must come before the index: this call adds the general table to Tables, and an index built
  // earlier would not list it.
  const std::string general = GDPDUmaalGeneralTable();
  const std::string index = GDPDUmaakIndexXML();
  archive::ZipWriter zip(fGDPDUoutFILE);
  zip.AddText(std::string(kDtdName), dtd, Storage::Deflated);
  zip.AddText(std::string(kGeneralInfoName), general, Storage::Deflated);
  // Entries carry the bare file name, without the temporary folder, which is how the index refers
  // to them in URL. All six files must be complete on disk before this runs.
  for (const fs::path* f : {&fGrootboek, &fRelaties, &fPostal, &fStreet, &fDagboek, &fTransacties})
    zip.AddFile(f->filename().string(), *f, Storage::Deflated);
  zip.AddText("index.xml", index, Storage::Deflated);
  zip.Commit();
}

}  // namespace sorvex::gdpdu
