#include "core/file_error_text.h"

#include <cerrno>

namespace sorvex {

std::string FileErrorText(const std::error_code& ec) {
  if (ec.category() != std::generic_category() && ec.category() != std::system_category())
    return "onbekende fout (" + std::to_string(ec.value()) + ")";
  switch (ec.value()) {
    case ENOSPC:
    case EDQUOT: return "de schijf is vol";
    case EACCES:
    case EPERM: return "geen toegang (onvoldoende rechten)";
    case ENOENT: return "het bestand of de map bestaat niet";
    case EROFS: return "de schijf kan alleen gelezen worden";
    case EIO: return "lees- of schrijffout op de schijf";
    case EEXIST: return "er bestaat al een bestand met die naam";
    case EISDIR: return "er staat een map met die naam";
    case ENOTDIR: return "een deel van het pad is geen map";
    case EBUSY:
    case ETXTBSY: return "het bestand is in gebruik";
    case EXDEV: return "het bestand kan niet naar een andere schijf worden verplaatst";
    case ENAMETOOLONG: return "de bestandsnaam is te lang";
    case EMFILE:
    case ENFILE: return "er zijn te veel bestanden geopend";
    default: return "systeemfout " + std::to_string(ec.value());
  }
}

}  // namespace sorvex
