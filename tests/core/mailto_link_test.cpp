/*
 * Checks how a mailto link is built from address, subject and body, and where the support address
 * comes from.
 */
#include "core/mailto_link.h"

#include <gtest/gtest.h>

#include "core/settings_store.h"
#include "support/settings_fixture.h"

TEST(MaitoLink, Escaping) {
  // A percent sign is always escaped, so text that was escaped before changes again: %3B becomes
  // %253B. Escape a text once only.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"50% a&b", "50%25%20a%26b"},
      {"%;/?:@=& \r\"#|\\~\n", "%25%3B%2F%3F%3A%40%3D%26%20%0D%22%23%7C%5C%7E%0A"},
      {"%3B", "%253B"},
      {"abc-_.!*'()<>[]{}", "abc-_.!*'()<>[]{}"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(MaitoLink::sHTMLproof(in), out) << in;
}

TEST(MaitoLink, CreateCleansEscapesAndKeepsTheAddress) {
  MaitoLink m;
  m.email = "help.desk@example.org";
  m.subject = "Error: Analyse";
  // The é is dropped, the tab stays, and the line break becomes %0D%0A.
  m.body = "Café\tfout\r\nregel 2";
  EXPECT_EQ(m.Create(),
            "mailto:help.desk@example.org?SUBJECT=Error%3A%20Analyse&BODY=Caf\tfout%0D%0Aregel%202");
}

TEST(MaitoLink, SupportAddressIsASettingWithADefault) {
  sorvex::test::SettingsFixture settings;
  EXPECT_EQ(DECLenFUNCTIES::SupportAddress(), DECLenFUNCTIES::kDefaultSupportAddress);
  // The spaces around the address must be gone when it is read back.
  DECLenFUNCTIES::SetALGEMEEN(DECLenFUNCTIES::kSupportAddressSetting, " fouten@example.org ");
  EXPECT_EQ(DECLenFUNCTIES::SupportAddress(), "fouten@example.org");
}
