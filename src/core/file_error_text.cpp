/*
 * Turns errno values into fixed Dutch phrases that a caller can put after a colon. The error_code
 * form looks at the category first and passes the number on to the int form only when it is an
 * errno value. Both fall back to the same wording with the number in it.
 */
#include "core/file_error_text.h"

#include <cerrno>

namespace sorvex {

std::string FileErrorText(int errorNumber) {
  switch (errorNumber) {
    case ENAMETOOLONG: return "de naam van het bestand of de map is te lang";
    case EFBIG: return "het bestand wordt groter dan toegestaan (grens voor de bestandsgrootte bereikt)";
    case ENOSPC: return "de schijf is vol";
    case EDQUOT: return "de schijfruimte die voor deze gebruiker is toegestaan, is op";
    case EACCES: return "geen toegang: onvoldoende rechten";
    case EPERM: return "deze bewerking is niet toegestaan";
    case EROFS: return "de schijf is alleen-lezen";
    case ENOENT: return "het bestand of de map bestaat niet";
    case EEXIST: return "er bestaat al een bestand met die naam";
    case EISDIR: return "er staat een map onder die naam";
    case ENOTDIR: return "een deel van het pad is geen map";
    case EIO: return "lees- of schrijffout van de schijf";
    case ELOOP: return "het pad bevat te veel doorverwijzingen (symbolische koppelingen)";
    // The limit of this process and that of the whole system share one text.
    case EMFILE:
    case ENFILE: return "er zijn te veel bestanden tegelijk geopend";
    case ENOMEM: return "onvoldoende geheugen";
    case EBUSY:
    case ETXTBSY: return "het bestand is in gebruik";
    case EXDEV: return "het bestand kan niet naar een andere schijf verplaatst worden";
    case EBADF: return "het bestand is niet (meer) geopend";
    case EINVAL: return "ongeldige waarde voor het systeem";
    default: break;
  }
  // Keeps an unlisted number traceable: ENOTEMPTY, 39 on Linux, gives "systeemfout nummer 39".
  return "systeemfout nummer " + std::to_string(errorNumber);
}

std::string FileErrorText(const std::error_code& ec) {
  // Other categories number their errors independently, so a 28 there need not be ENOSPC as it is
  // on Linux.
  if (ec.category() == std::system_category() || ec.category() == std::generic_category())
    return FileErrorText(ec.value());
  return "systeemfout nummer " + std::to_string(ec.value());
}

}  // namespace sorvex
