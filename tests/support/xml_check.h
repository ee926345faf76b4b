#pragma once
// Checks of written XML through libxml2: well-formedness, validation against
// an XML schema or a DTD, and element texts as a reader sees them.
#include <filesystem>
#include <string>
#include <vector>

namespace sorvex::test {

// "" when the file is well-formed XML, otherwise the parser's messages.
std::string XmlWellFormedErrors(const std::filesystem::path& file);
// "" when the file is valid against the schema, otherwise the messages.
std::string XmlSchemaErrors(const std::filesystem::path& file, const std::filesystem::path& schema);
// "" when the file is valid against this DTD (whatever DOCTYPE the file names), otherwise the messages.
std::string XmlDtdErrors(const std::filesystem::path& file, const std::filesystem::path& dtd);
// The text content (UTF-8, as a parser decodes it) of every element with
// this local name, in document order.
std::vector<std::string> XmlElementTexts(const std::filesystem::path& file, const std::string& localName);

}  // namespace sorvex::test
