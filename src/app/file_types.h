#pragma once
// The audit-file type the main window accepts when files are dropped on it
// (and which the desktop file and MIME package register with the desktop).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace AuditfileFTgroup {

struct FileType {
  std::string Name;
  std::string Extensions;  // ";"-separated as written, dots optional
  std::string UniformTypeIdentifier;
  std::string MacType;
  std::string MacCreator;
  std::string MIMEType;
  std::string Conformance;
  bool Imported = false;

  // The extensions without dots, in lower case ("xaf", "adf", "xaa").
  std::vector<std::string> ExtensionList() const;
  // True when the file's extension is one of the type's (any case).
  bool Matches(const std::filesystem::path& file) const;
  // The name, which is the type's text form.
  const std::string& Text() const { return Name; }
};

// The one member of the group.
const FileType& Auditfile();
// All members of the group, in the order they were added.
const std::vector<FileType>& pAllFileTypes();
// The names of all members, joined by ";": "text/ADF".
std::string All();

}  // namespace AuditfileFTgroup
