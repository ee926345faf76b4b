#include "viewer/code_explanations.h"

#include <filesystem>
#include <system_error>

#include "core/db.h"
#include "core/module_state.h"
#include "core/resources.h"

namespace DeclaratiesADF {

namespace {

using sorvex::db::Connection;
using sorvex::db::OpenMode;

}  // namespace

std::string sRGSomschrijvingLoader(std::string_view code) {
  const std::filesystem::path file = sorvex::ResourceFolder() / ("RGS" + sRGSversie + ".sqlite");
  Connection c;
  try {
    c = Connection(file, OpenMode::ReadOnly);
  } catch (const sorvex::db::Error&) {
    return "Fout: kan RGS-database niet openen";
  }
  try {
    // The given code is the text and the stored code the pattern, so the
    // deepest stored prefix wins; LIKE ignores the case of ASCII letters.
    auto st = c.prepare(
        "SELECT \"Omschrijving(verkort)\" FROM RGScodes WHERE Nivo = ? AND ? LIKE Referentiecode || '%' "
        "ORDER BY LENGTH(Referentiecode) DESC LIMIT 1");
    for (int level : {3, 2}) {
      st.reset();
      st.bind(1, level).bind(2, code);
      if (st.step()) return st.getText(0);
    }
  } catch (const sorvex::db::Error& e) {
    return std::string("Databasefout: ") + e.what();
  }
  return "[Geen omschrijving gevonden voor: " + std::string(code) + "]";
}

}  // namespace DeclaratiesADF
