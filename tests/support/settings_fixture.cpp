/*
 * Swaps the process-wide settings path, key and XDG_CONFIG_HOME for ones of its own; as these are
 * global, fixtures that overlap must end in reverse order.
 */
#include "support/settings_fixture.h"

#include <cstdlib>
#include <stdexcept>

#include "app/settings_database.h"
#include "core/db.h"
#include "core/module_state.h"
#include "core/user_notifier.h"

namespace sorvex::test {

SettingsFixture::SettingsFixture(bool create, std::string key)
    : key_(key.empty() ? db::UnstretchedKey("TestKey0123456789A") : std::move(key)), oldFile_(DECLenFUNCTIES::DBfolderALG), oldKey_(DECLenFUNCTIES::sALGkey) {
  DECLenFUNCTIES::DBfolderALG = file();
  DECLenFUNCTIES::sALGkey = key_;
  // Copied at once, since setenv may invalidate the pointer; it stays empty when the variable was
  // not set, so that the destructor unsets it again.
  if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfigHome_ = old;
  ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  if (create) {
    RecordingNotifier quiet;
    if (!app::PrepareSettingsDatabase(file(), key_, quiet).opened)
      throw std::runtime_error("settings database fixture not created");
  }
}

SettingsFixture::~SettingsFixture() {
  DECLenFUNCTIES::DBfolderALG = oldFile_;
  DECLenFUNCTIES::sALGkey = oldKey_;
  if (oldConfigHome_)
    ::setenv("XDG_CONFIG_HOME", oldConfigHome_->c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace sorvex::test
