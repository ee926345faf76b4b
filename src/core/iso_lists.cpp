/*
 * Reads code tables from SQLite files into process-wide parallel lists and finds names in them by
 * a linear scan. The Open functions choose the file in the resources folder, and the Load
 * functions choose the table, sort column and target lists. Loading must come before lookups,
 * which otherwise give an empty name. Loading appends, so a second load doubles the entries.
 */
#include "core/iso_lists.h"

#include <system_error>

#include "core/db.h"
#include "core/resources.h"
#include "core/text.h"

namespace ISOloader {

namespace {

void load(const std::filesystem::path& file, std::string_view table, std::string_view sortColumn,
          std::vector<std::string>& names, std::vector<std::string>& codes) {
  std::error_code ec;
  // With the error_code form a missing or unreachable path ends here quietly instead of throwing.
  if (!std::filesystem::is_regular_file(file, ec)) return;
  sorvex::db::Connection con;
  try {
    con = sorvex::db::Connection(file, sorvex::db::OpenMode::ReadOnly);
    // A file that is no database only shows on the first read.
    con.queryInt("SELECT count(*) FROM sqlite_master");
  } catch (const sorvex::db::Error&) {
    return;
  }
  // Name and code are the first two columns, whatever they are called.
  auto st = con.prepare("SELECT * FROM " + sorvex::db::quoteIdent(table) + " ORDER BY " +
                        sorvex::db::quoteIdent(sortColumn));
  // Outside the try block, so a missing table or column reaches the caller as an error.
  while (st.step()) {
    names.push_back(st.getText(0));
    codes.push_back(st.getText(1));
  }
}

std::string lookup(const std::vector<std::string>& names, const std::vector<std::string>& codes,
                   std::string_view code) {
  // The first match wins, and the shorter list sets the bound so that names[i] exists.
  for (size_t i = 0; i < codes.size() && i < names.size(); ++i)
    if (sorvex::EqualsNoCase(codes[i], code)) return names[i];
  return {};
}

}  // namespace

void LoadCountryList(const std::filesystem::path& file) { load(file, "ISO landen", "iso", sLANDISONAME, sLANDISOCODE); }

void LoadCurrencyList(const std::filesystem::path& file) {
  load(file, "isovaluta", "CURcode", sCURISONAME, sCURISOCODE);
}

void OpenISOcountryList() { LoadCountryList(sorvex::ResourceFolder() / "countryiso.db"); }
void OpenISOcurrencyList() { LoadCurrencyList(sorvex::ResourceFolder() / "curiso.db"); }

std::string sISOcountryNAME(std::string_view code) { return lookup(sLANDISONAME, sLANDISOCODE, code); }
std::string sISOcurNAME(std::string_view code) { return lookup(sCURISONAME, sCURISOCODE, code); }

}  // namespace ISOloader
