#pragma once
// The GDPdU data-access archive: the document type definition, a table of
// the administration's general information, the six table files of the
// export and index.xml, which describes every table and column for the
// auditor's import tool. The archive is built under a temporary name and
// renamed over the chosen file only when complete.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::gdpdu {

struct GDPdUcolumn {
  std::string Name;
  std::string Description;  // empty: none in the index
  std::string ColumnType;   // "S" text, "N" number, "D" date yyyy-mm-dd
};

struct GDPdUtableSET {
  std::string TableFileName;
  std::string Name;
  std::int64_t StartDATA = 2;
  std::vector<GDPdUcolumn> Columns;
};

inline constexpr std::string_view kDtdName = "gdpdu-01-08-2002.dtd";
inline constexpr std::string_view kGeneralInfoName = "generalinfo.csv";

class GDPdUreadwrite {
 public:
  std::filesystem::path fGDPDUoutFILE;
  std::filesystem::path fDatabase;
  // " WHERE ..." on the header table: the administration whose details the
  // general table and the index's supplier name give (the first one that
  // the main filter selects); "" the first one loaded.
  std::string generalWhere;
  std::filesystem::path fGrootboek, fRelaties, fPostal, fStreet, fDagboek, fTransacties;
  std::vector<GDPdUtableSET> Tables;
  // Values of the general table that were no valid UTF-8 and were converted.
  std::int64_t convertedGeneralValues = 0;
  // Values of the general table holding ";" or a double quote (not written).
  std::int64_t cleanedGeneralValues = 0;
  // Dates of the general table (the index says date) written as their day,
  // by column and stored value; and those that are no date, left out.
  std::vector<std::pair<std::string, std::string>> generalTimesDropped, generalNoDates;

  // Writes the archive. Throws archive::Error when it cannot be created or
  // completed, db::Error when the working database cannot be read.
  void maakGDPU();

  std::string GDPDUmaakDTDfile() const;
  // generalinfo.csv from the first header row of the working database;
  // appends its descriptor to Tables. Throws db::Error.
  std::string GDPDUmaalGeneralTable();
  // index.xml from Tables and the company name. Throws db::Error.
  std::string GDPDUmaakIndexXML() const;

  static std::string escapeXMLdata(std::string_view text);
  static std::string sCSVcleanDATA(std::string_view text);
  static std::string MakeValidUTF8(std::string_view text);
};

// One field of a table file: cleaned of double quotes and ";" and put
// between double quotes; bytes that are no UTF-8 are read as windows-1252
// (the index declares UTF-8). True when the value had to be converted so.
bool AppendField(std::string& line, std::string_view value);
// The value as AppendField writes it, without the quotes around it.
std::string FieldText(std::string_view value);

}  // namespace sorvex::gdpdu
