// The key file of the settings lost: the settings database cannot be read,
// and with it the key the privacy checks keep their hashes under. Both
// privacy tools say what happened and what the user can do; nothing is
// changed until the user starts a new key, the settings file is never
// touched, and the checks of earlier runs lapse. Once the old key file is
// back, what was remembered under the new key is still read.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/db.h"
#include "core/settings_store.h"
#include "core/user_notifier.h"
#include "support/data_folder_scope.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"
#include "tools/privacy/anonymise.h"
#include "tools/privacy/check_keys.h"
#include "tools/privacy/citizen_number_check.h"
#include "tools/privacy/citizen_number_run.h"
#include "tools/privacy/lost_key.h"
#include "tools/privacy/names_left.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvex;
using namespace sorvex::tools;

struct LostSettings {
  LostSettings() { DECLenFUNCTIES::bSettingsUnavailable = true; }
  ~LostSettings() { DECLenFUNCTIES::bSettingsUnavailable = false; }
};

struct OwnKeyScope {
  explicit OwnKeyScope(const fs::path& file) { SetOwnCheckKeyFile(file); }
  ~OwnKeyScope() { SetOwnCheckKeyFile({}); }
};

unsigned LostKeyMode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 0777) : 0u;
}

TEST(LostKeyFile, ThePrivacyToolsSayWhatHappenedAndStartANewKeyOnlyOnTheUsersWord) {
  test::SettingsFixture settings;
  test::TempDir dir;
  test::DataFolderScope folder(dir.path());
  const fs::path ownKey = settings.folder() / "config" / "Sorvex" / "controle.sleutel";
  OwnKeyScope own(ownKey);
  const fs::path data = dir / "data.sqlite";
  {
    db::Connection c(data);
    c.exec("CREATE TABLE Algemeen (companyName TEXT)");
    c.exec("CREATE TABLE Transacties (nr TEXT, desc TEXT)");
    c.exec("INSERT INTO Algemeen VALUES ('Jansen Makelaars B.V.')");
    c.exec("INSERT INTO Transacties VALUES ('1', 'Factuur Jansen Makelaars')");
  }
  // A first run under the settings' key remembers the name.
  ASSERT_EQ(Anonymise(data, AnonChoice{true, false, false, false, false}).end, AnonEnd::NamesLeft);
  EXPECT_EQ(CheckKeyNeedOf(data, PrivacyCheck::Names), CheckKeyNeed::Ready);
  const std::string settingsBytes = test::ReadFile(settings.file());

  std::string remembered;
  {
    LostSettings lost;
    // Both tools: said what happened and what can be done.
    for (const PrivacyCheck check : {PrivacyCheck::Names, PrivacyCheck::CitizenNumbers}) {
      ASSERT_EQ(CheckKeyNeedOf(data, check), CheckKeyNeed::SettingsUnreadable);
      const std::string q = CheckKeyQuestion(CheckKeyNeed::SettingsUnreadable, check);
      for (const char* part : {"instellingen.sleutel", "nieuwe sleutel", "eerdere keren", "blijven bewaard",
                               check == PrivacyCheck::Names ? "Anonimiseren" : "BSN nummers verwijderen"})
        EXPECT_NE(q.find(part), std::string::npos) << part << "\n" << q;
    }
    // Declined: nothing changes, and the removal of numbers does not start.
    RecordingNotifier no;
    no.answer = false;
    EXPECT_FALSE(MakeCheckKeyReady(data, PrivacyCheck::Names, no));
    EXPECT_EQ(RunCitizenNumberRemoval(data, no, "Doorgaan?", "Succesvol"), CitizenRunEnd::Declined);
    ASSERT_EQ(no.questions.size(), 2u);
    EXPECT_FALSE(fs::exists(ownKey));
    EXPECT_EQ(db::Connection(data, db::OpenMode::ReadOnly).queryInt("SELECT count(*) FROM Naamcontrole") > 0, true);

    // Started: a key file of its own, for the user alone; the earlier check,
    // which cannot be read, lapses; the settings file is left as it was.
    RecordingNotifier yes;
    EXPECT_TRUE(MakeCheckKeyReady(data, PrivacyCheck::Names, yes));
    ASSERT_EQ(yes.questions.size(), 1u);
    EXPECT_TRUE(yes.messages.empty());
    EXPECT_EQ(LostKeyMode(ownKey), 0600u);
    EXPECT_EQ(LostKeyMode(ownKey.parent_path()), 0700u);
    EXPECT_EQ(CheckKeyNeedOf(data, PrivacyCheck::Names), CheckKeyNeed::Ready);
    // The earlier name is no longer looked for; a new client's is, under
    // the new key.
    db::Connection(data).exec("UPDATE Algemeen SET companyName = 'Bakker Brood B.V.'");
    const AnonOutcome out = Anonymise(data, AnonChoice{true, true, true, true, true});
    EXPECT_EQ(out.end, AnonEnd::Done) << AnonMessage(out);
    {
      db::Connection c(data);
      c.exec("INSERT INTO Transacties VALUES ('2', 'Nota Bakker Brood en Jansen Makelaars')");
    }
    EXPECT_EQ(NamesLeftIn(data).placeCount, 1u);
  }
  EXPECT_EQ(test::ReadFile(settings.file()), settingsBytes);
  // The old key file back: the settings open, and what the new key
  // remembered is still read.
  EXPECT_EQ(CheckKeyNeedOf(data, PrivacyCheck::Names), CheckKeyNeed::Ready);
  EXPECT_EQ(NamesLeftIn(data).placeCount, 1u);
  // Remembered under a key that is neither here while the settings open
  // (another settings database): the earlier check holds and is said not
  // to be readable here; no new key is offered.
  fs::remove(ownKey);
  EXPECT_EQ(CheckKeyNeedOf(data, PrivacyCheck::Names), CheckKeyNeed::Ready);
  EXPECT_THROW(NamesLeftIn(data), std::runtime_error);
  // Lost again, with a new key started: the earlier check that cannot be
  // read lapses only on the user's word.
  LostSettings lostAgain;
  ASSERT_EQ(StartOwnCheckKey(), "");
  EXPECT_EQ(CheckKeyNeedOf(data, PrivacyCheck::Names), CheckKeyNeed::EarlierUnreadable);
  RecordingNotifier no;
  no.answer = false;
  EXPECT_FALSE(MakeCheckKeyReady(data, PrivacyCheck::Names, no));
  EXPECT_EQ(CheckKeyNeedOf(data, PrivacyCheck::Names), CheckKeyNeed::EarlierUnreadable);
  RecordingNotifier again;
  EXPECT_TRUE(MakeCheckKeyReady(data, PrivacyCheck::Names, again));
  ASSERT_EQ(again.questions.size(), 1u);
  EXPECT_NE(again.questions[0].find("niet worden gelezen"), std::string::npos) << again.questions[0];
  EXPECT_EQ(CheckKeyNeedOf(data, PrivacyCheck::Names), CheckKeyNeed::Ready);
  EXPECT_EQ(NamesLeftIn(data).placeCount, 0u);
}

}  // namespace
