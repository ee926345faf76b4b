/*
 * Looks up one explanation per call in a read-only SQLite file from the resources folder. The tag
 * picks the table, the value is bound as the key, and FirstText turns the statement into the
 * answer. A missing file, an unknown code and a failed query all come back as the same empty text.
 */
#include "core/payroll_explanations.h"

#include <filesystem>
#include <system_error>

#include "core/db.h"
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
  // The error_code form does not throw on a failed check, which matters because this stands
  // outside the try block.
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
    // A value of "**" gets no special handling: it is matched against Antwoord like any other.
    auto st = c.prepare("SELECT Toelichting FROM uitleg WHERE Tag = ? AND Antwoord = ?");
    st.bind(1, tag).bind(2, value);
    return FirstText(st);
  } catch (const std::exception&) {
    // An explanation is a nicety: a missing table or a damaged file leaves
    // the tooltip and the explanation column empty.
    return {};
  }
}

}  // namespace DeclaratiesADF
