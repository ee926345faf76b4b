/*
 * Composes a mailto link from three texts and supplies the address for error reports. Create
 * reduces the texts to ASCII before escaping, and SupportAddress reads the setting on each call.
 */
#include "core/mailto_link.h"

#include "core/settings_store.h"
#include "core/text.h"
#include "core/text_utilities.h"

std::string MaitoLink::Create() const {
  using DECLenFUNCTIES::sCleanUFT8;
  return "mailto:" + sCleanUFT8(email) + "?SUBJECT=" + sHTMLproof(sCleanUFT8(subject)) +
         "&BODY=" + sHTMLproof(sCleanUFT8(body));
}

std::string MaitoLink::sHTMLproof(std::string_view text) {
  // One pass gives what replacing the characters one after the other gives,
  // since "%" (the first of them) is escaped first there too.
  std::string out;
  // Only a starting size: 100 characters reserve 150, room for 25 escapes at two extra bytes each,
  // and the string grows beyond that.
  out.reserve(text.size() * 3 / 2);
  for (char c : text) {
    switch (c) {
      case '%': out += "%25"; break;
      case ';': out += "%3B"; break;
      case '/': out += "%2F"; break;
      case '?': out += "%3F"; break;
      case ':': out += "%3A"; break;
      case '@': out += "%40"; break;
      case '=': out += "%3D"; break;
      // Left bare, an ampersand in the subject would start a new link field.
      case '&': out += "%26"; break;
      case ' ': out += "%20"; break;
      case '\r': out += "%0D"; break;
      case '"': out += "%22"; break;
      case '#': out += "%23"; break;
      case '|': out += "%7C"; break;
      case '\\': out += "%5C"; break;
      case '~': out += "%7E"; break;
      case '\n': out += "%0A"; break;
      default: out += c;
    }
  }
  return out;
}

namespace DECLenFUNCTIES {

std::string SupportAddress() {
  std::string address = sorvex::Trim(sGetALGEMEEN(kSupportAddressSetting));
  // Trimmed first, so a setting of only blanks also gives the default.
  return address.empty() ? kDefaultSupportAddress : address;
}

}  // namespace DECLenFUNCTIES
