#include "formats/audit_file_identity.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "core/text.h"
#include "database/migration.h"
#include "database/format_registry.h"
#include "formats/clair/clair_layout.h"
#include "formats/clair/clair_encoding.h"
#include "formats/clair/clair_text.h"

namespace sorvex::formats {

namespace {

// The flat file's header is its first line.
xmlimport::FileIdentity FlatIdentity(const std::filesystem::path& file) {
  xmlimport::FileIdentity out;
  std::ifstream in(file, std::ios::binary);
  // Far more than a header's 274 characters, even in UTF-8.
  std::string first(2048, '\0');
  in.read(first.data(), static_cast<std::streamsize>(first.size()));
  first.resize(static_cast<std::size_t>(in.gcount()));
  first.resize(std::min(first.find_first_of("\r\n"), first.size()));
  // Its encoding as its own bytes show it (the reader decides from the whole
  // file; a header rarely holds more than the company's name outside ASCII).
  if (first.rfind("\xEF\xBB\xBF", 0) == 0) first.erase(0, 3);
  clair::EncodingEvidence evidence;
  evidence.line(first, 1);
  const clair::FlatLine line(first, clair::LineEncoding(first, evidence.decide()));
  namespace H = clair::header;
  out.companyId = line.field(H::kCompanyIdent);
  out.companyName = line.field(H::kCompanyName);
  out.period = line.field(H::kFiscalYear);
  out.software = line.field(H::kSoftware);
  return out;
}

}  // namespace

xmlimport::FileIdentity ReadAuditFileIdentity(const std::filesystem::path& file, std::string_view code,
                                              std::string_view mainType) {
  if (EqualsNoCase(code, database::readcode::kADF)) return FlatIdentity(file);
  return xmlimport::ReadFileIdentity(file, mainType);
}

}  // namespace sorvex::formats
