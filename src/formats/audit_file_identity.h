#pragma once
// The identity of an audit file of any format this build reads (company,
// period, software), from the file's own header, before it is read.
#include <filesystem>
#include <string_view>

#include "formats/xml/file_identity.h"

namespace sorvex::formats {

// `code`: the recognised format code; `mainType`: FIN, SAL, POS or RIT.
xmlimport::FileIdentity ReadAuditFileIdentity(const std::filesystem::path& file, std::string_view code,
                                              std::string_view mainType);

}  // namespace sorvex::formats
