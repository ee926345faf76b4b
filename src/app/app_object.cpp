/*
 * Records an incoming document's path in the shared module state; an empty path, a folder or a
 * failed status query is refused without throwing.
 */
#include "app/app_object.h"

#include <system_error>

#include "core/module_state.h"

namespace sorvex::app {

bool HandOverDocument(const std::filesystem::path& file) {
  if (file.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  DECLenFUNCTIES::bOpenAppWithFile = true;
  DECLenFUNCTIES::fOpenAppdirect = file;
  return true;
}

}  // namespace sorvex::app
