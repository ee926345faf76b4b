#include "viewer/code_explanations.h"

#include <filesystem>
#include <system_error>

#include "core/db.h"
#include "core/module_state.h"
#include "core/resources.h"
#include "core/text.h"

namespace DeclaratiesADF {

namespace {

using sorvex::db::Connection;
using sorvex::db::OpenMode;

constexpr const char* kPayrollFile = "XASuitleg.sqlite";

std::string FirstText(sorvex::db::Statement& st) {
  if (!st.step()) return {};
  return st.getText(0);
}

}  // namespace

std::string sXASinfo(std::string_view tag, std::string_view value) {
  const std::filesystem::path file = sorvex::ResourceFolder() / kPayrollFile;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  try {
    Connection c(file, OpenMode::ReadOnly);
    if (sorvex::EqualsNoCase(tag, "nat")) {
      auto st = c.prepare("SELECT Omschrijving FROM XASnat WHERE Code = ?");
      st.bind(1, value);
      return FirstText(st);
    }
    if (sorvex::EqualsNoCase(tag, "CAOCd")) {
      auto st = c.prepare("SELECT CAOnm FROM CAOcdLIJST WHERE CaoNR = ?");
      st.bind(1, value);
      return FirstText(st);
    }
    auto st = c.prepare("SELECT Toelichting FROM uitleg WHERE Tag = ? AND Antwoord = ?");
    st.bind(1, tag).bind(2, value);
    return FirstText(st);
  } catch (const std::exception&) {
    // An explanation is a nicety: a missing table or a damaged file leaves
    // the tooltip and the explanation column empty.
    return {};
  }
}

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
