#pragma once
// A mail message as a mailto link, and the address error reports go to.
#include <string>
#include <string_view>

// One mail message; Create gives the link that starts it in the user's mail
// program.
class MaitoLink {
 public:
  std::string email;
  std::string subject;
  std::string body;

  virtual ~MaitoLink() = default;
  // "mailto:" + address + "?SUBJECT=" + subject + "&BODY=" + body, each
  // reduced to ASCII; subject and body escaped, the address not.
  virtual std::string Create() const;
  // Percent-escapes the characters that would end or alter a link part.
  static std::string sHTMLproof(std::string_view text);
};

namespace DECLenFUNCTIES {

// The setting with the support address for error reports, and the address
// used while the setting is empty.
inline constexpr const char* kSupportAddressSetting = "SupportEmail";
inline constexpr const char* kDefaultSupportAddress = "support@varnoko.example";

std::string SupportAddress();

}  // namespace DECLenFUNCTIES
