// Every store of the editors, the anonymisation and the country fill takes
// the data-folder lock for the store only: refused with the lock's message
// while a job holds the folder, landing when it is free, and freeing it
// again on every way out.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/user_notifier.h"
#include "editors/account_editor.h"
#include "editors/journal_editor.h"
#include "editors/rgs_editor.h"
#include "editors/trial_balance_editor.h"
#include "editors/trial_balance_fixture.h"
#include "jobs/data_folder_lock.h"
#include "tools/privacy/anonymise.h"
#include "viewer/country_update.h"

namespace {

using namespace sorvex;
using test::Rows;

// What a store answered: whether it landed and everything the user was told.
struct Stored {
  bool ok = false;
  std::vector<std::string> said;
};

// An empty optional means the store landed; an error text becomes the only entry in said.
Stored FromError(const std::optional<std::string>& error) {
  return error ? Stored{false, {*error}} : Stored{true, {}};
}

// Copies the messages only. Questions stay in the recorder, where the refusal test checks them on
// their own.
Stored FromUser(bool ok, const RecordingNotifier& user) { return {ok, user.messages}; }

struct StoreCase {
  const char* name;
  // Takes the path of the database file, while the lock covers the folder around it. The lambda
  // may not keep state, because the same case runs on several fixtures.
  std::function<Stored(const std::filesystem::path& data, RecordingNotifier& user)> store;
  // Has to give exactly the before rows on a fresh fixture, or the after rows would prove nothing.
  const char* check;  // rows that show the change
  Rows before, after;
  // True when the store must fail on a database without tables. Only the anonymise case turns it
  // off, as that run still ends as done there.
  bool failsWithoutTables = true;
};

// The list is built once, on the first call, and both tests loop over the same objects. A new
// store is covered by both as soon as it has an entry here.
const std::vector<StoreCase>& Cases() {
  static const std::vector<StoreCase> cases{
      {"journal rename",
       [](const auto& data, auto&) { return FromError(editors::UpdateJournalName(data, "KAS", "A1", "2023", "Kas 2")); },
       "SELECT desc FROM Dagboek WHERE jrnID = 'KAS' AND companyIdent = 'A1' AND fiscalYear = '2023'",
       {{"Kas 'oud'"}},
       {{"Kas 2"}}},
      {"journal delete",
       [](const auto& data, auto& user) {
         // The confirm callback goes to the same recorder, so a question asked before the lock was
         // tried would show up in user.questions.
         const bool ok = editors::DeleteJournalWithTransactions(data, "BNK", "2023", "A1", user,
                                                                [&](const std::string& q) { return user.Confirm(q); });
         return FromUser(ok, user);
       },
       "SELECT (SELECT COUNT(*) FROM Dagboek WHERE jrnID = 'BNK'), (SELECT COUNT(*) FROM Transacties WHERE jrnID = "
       "'BNK'), (SELECT COUNT(*) FROM Transactieregels WHERE jrnID = 'BNK')",
       {{"1", "1", "2"}},
       {{"0", "0", "0"}}},
      {"account types",
       [](const auto& data, auto&) { return FromError(editors::WriteAccountTypes(data, "A1", "2023", {"9999"}, {"1000"})); },
       "SELECT accID, accTp FROM Grootboek WHERE companyIdent = 'A1' AND fiscalYear = '2023' AND accID IN ('1000', "
       "'9999') ORDER BY accID",
       {{"1000", "B"}, {"9999", "X"}},
       {{"1000", "P"}, {"9999", "B"}}},
      {"account name",
       [](const auto& data, auto&) { return FromError(editors::UpdateAccountName(data, "1000", "A1", "2023", "Kassa")); },
       "SELECT accDesc FROM Grootboek WHERE accID = '1000' AND companyIdent = 'A1' AND fiscalYear = '2023'",
       {{"Kas"}},
       {{"Kassa"}}},
      {"account number",
       [](const auto& data, auto& user) {
         // Every outcome other than Renumbered counts as not landed; the reason then has to come
         // from the recorder's messages.
         const auto out = editors::RenumberAccount(data, "4000", "4010", "A1", "2023", user);
         return FromUser(out == editors::RenumberOutcome::Renumbered, user);
       },
       "SELECT (SELECT group_concat(accID) FROM Grootboek WHERE accID IN ('4000', '4010')), (SELECT group_concat(accID) "
       "FROM Transactieregels WHERE accID IN ('4000', '4010'))",
       {{"4000", "4000"}},
       {{"4010", "4010"}}},
      {"rgs codes",
       [](const auto& data, auto&) {
         // The editor works without its window here, so the test sets by hand the company, the
         // year and the changed mark. LoadGrootboek comes after the selection, because it fills
         // the dataset that AddCell then edits.
         editors::RgsEditor editor(data, data.parent_path());
         editor.sSELcompanyID = "A1";
         editor.sSELyear = "2023";
         editor.LoadGrootboek();
         // Row 1 of the loaded accounts is account 1000, which is why the after rows expect 'BLIM'
         // on 1000.
         editor.grbDataset.AddCell("BLIM", 1, editors::kGrbCode);
         editor.bChanged = true;
         Stored out = FromError(editor.UpdateRGSADF());
         // Unsaved codes stay marked as unsaved.
         EXPECT_EQ(editor.bChanged, !out.ok);
         return out;
       },
       "SELECT (SELECT RGSVersion FROM Algemeen), (SELECT group_concat(accID) FROM Grootboek WHERE leadReference = "
       "'BLIM')",
       {{"<null>", "<null>"}},
       {{"RGS 3.7", "1000"}}},
      {"trial balance text",
       [](const auto& data, auto& user) {
         // Account 7 also exists for company B'2, so the check query names A1 to look at the
         // edited row only.
         return FromUser(editors::UpdateTrialBalanceRow(data, "A1", "2023", "7", editors::TrialBalanceField::AccDesc,
                                                        "Zes", user),
                         user);
       },
       "SELECT accDesc FROM Kolommenbalans WHERE accID = '7' AND companyIdent = 'A1'",
       {{"Zeven"}},
       {{"Zes"}}},
      {"trial balance delete",
       [](const auto& data, auto& user) {
         return FromUser(editors::DeleteTrialBalanceRow(data, "A1", "2023", "12", user), user);
       },
       "SELECT COUNT(*) FROM Kolommenbalans WHERE accID = '12'",
       {{"1"}},
       {{"0"}}},
      {"trial balance padding",
       [](const auto& data, auto& user) {
         // With width 4, 7 becomes 0007, 12 becomes 0012 and 123 becomes 0123, while 1234 is long
         // enough already. Since the order is textual, 7 moves from last place to first.
         return FromUser(editors::PadTrialBalanceAccounts(data, "A1", "2023", 4, user), user);
       },
       "SELECT accID FROM Kolommenbalans WHERE companyIdent = 'A1' ORDER BY accID",
       {{"12"}, {"123"}, {"1234"}, {"7"}},
       {{"0007"}, {"0012"}, {"0123"}, {"1234"}}},
      {"trial balance times 1000",
       [](const auto& data, auto& user) {
         // This store asks before it writes, so landing depends on the recorder saying yes without
         // being told to. The casts in the check drop the decimals: 10.0 reads as 10 and 10000.0
         // as 10000.
         return FromUser(editors::MultiplyTrialBalanceAmounts(data, "A1", "2023", user), user);
       },
       "SELECT CAST(AmtCurrent AS INTEGER), CAST(AmtPrevious AS INTEGER) FROM Kolommenbalans WHERE accID = '7' AND "
       "companyIdent = 'A1'",
       {{"10", "-5"}},
       {{"10000", "-5000"}}},
      {"trial balance new row",
       [](const auto& data, auto& user) {
         // The comma is a decimal sign here: "1,00" is stored as 1.0 and "2,00" as 2.0.
         return FromUser(editors::AddTrialBalanceRow(data, "A1", "2023", "99", "Nieuw", "4", "1,00", "2,00", user), user);
       },
       "SELECT accID, accDesc, CUSTOMmap1, AmtCurrent, AmtPrevious FROM Kolommenbalans WHERE accID = '99'",
       {},
       {{"99", "Nieuw", "4", "1.0", "2.0"}}},
      {"trial balance mapping",
       [](const auto& data, auto&) { return FromError(editors::SetTrialBalanceMapping(data, "A1", "2023", "12", "4.2")); },
       "SELECT CUSTOMmap1 FROM Kolommenbalans WHERE accID = '12' AND companyIdent = 'A1'",
       {{"<null>"}},
       {{"4.2"}}},
      {"anonymise",
       [](const auto& data, auto&) {
         // Only the fourth flag is on. It replaces the description by "Grootboek" and the account
         // number, and the check has no company filter, so all three rows of account 1000 must
         // change.
         const tools::AnonOutcome out = tools::Anonymise(data, {false, false, false, true, false});
         return out.end == tools::AnonEnd::Done ? Stored{true, {}} : Stored{false, {out.error}};
       },
       "SELECT accDesc FROM Grootboek WHERE accID = '1000' ORDER BY rowid",
       {{"Kas"}, {"Kas"}, {"Kas B"}},
       {{"Grootboek 1000"}, {"Grootboek 1000"}, {"Grootboek 1000"}},
       false},
      {"country fill",
       [](const auto& data, auto&) {
         // A failure is put into words by CountryUpdateReport, so the refusal test also proves
         // that the report passes the lock's message on unchanged.
         const viewer::CountryUpdateOutcome out = viewer::FillTaxRegistrationCountry(data, 0, false);
         return out.ok ? Stored{true, {}} : Stored{false, {viewer::CountryUpdateReport(out)}};
       },
       "SELECT custSupID, taxRegistrationCountry FROM Relaties ORDER BY rowid",
       {{"R1", "<null>"}},
       {{"R1", "NL"}}},
  };
  return cases;
}

// Adds the rows that the cases need on top of the trial balance: general data without an RGS
// version, a relation without a tax country, and an address that can supply one.
class StoreFixture : public test::TrialBalanceFixture {
 public:
  StoreFixture() {
    db::Connection c(data());
    c.exec("INSERT INTO Algemeen (companyIdent, fiscalYear) VALUES ('A1', '2023')");
    c.exec("INSERT INTO Relaties (custSupID, companyIdent, fiscalYear) VALUES ('R1', 'A1', '2023')");
    // The country fill takes its 'NL' from this address, the only one added for R1.
    c.exec("INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, country, companyIdent, fiscalYear) VALUES "
           "('R1', 'S', 'C', 'NL', 'A1', '2023')");
    // Everything() reads this table too, so a refused store that emptied the cache would show as a
    // difference.
    c.exec("INSERT INTO DatasetCacheJSON VALUES ('PSB', '{}')");
  }
  std::filesystem::path folder() const { return data().parent_path(); }
  Rows Check(const char* sql) const {
    db::Connection c(data(), db::OpenMode::ReadOnly);
    return test::QueryRows(c, sql);
  }
  // Strings the rows of all tables together, in a fixed table order. Two results are equal only if
  // no row in these tables was added, removed or altered in between.
  Rows Everything() const {
    Rows all;
    for (const char* table : {"Dagboek", "Transacties", "Transactieregels", "Grootboek", "Kolommenbalans", "Algemeen",
                              "Relaties", "Adressen", "DatasetCacheJSON"}) {
      Rows rows = Table(table);
      all.insert(all.end(), rows.begin(), rows.end());
    }
    return all;
  }
  // The lock is a temporary that ends with the return statement, so the probe does not keep the
  // folder itself.
  bool LockFree() const { return jobs::DataFolderLock(folder()).held(); }
};

// Repeats the lock's message word for word, with the folder path in it; a change of that text has
// to be made here as well.
std::string Busy(const std::filesystem::path& folder) {
  return "Er loopt al een andere import of conversie met de gegevensmap " + folder.string() +
         ". Wacht tot die klaar is en probeer het dan opnieuw.";
}

// Each case runs twice on one fixture: first with the lock held by a job, where nothing may
// change, then with the lock released, where the after rows must appear.
TEST(StoresUnderTheDataFolderLock, RefusedWhileAJobHoldsTheFolderAndLandingWhenFree) {
  for (const StoreCase& store : Cases()) {
    SCOPED_TRACE(store.name);
    StoreFixture f;
    ASSERT_EQ(f.Check(store.check), store.before);
    const Rows before = f.Everything();
    {
      // Lives until the closing brace. The second run has to stay outside this block, or it would
      // be refused as well.
      const jobs::DataFolderLock job(f.folder());
      ASSERT_TRUE(job.held());
      RecordingNotifier user;
      const Stored out = store.store(f.data(), user);
      EXPECT_FALSE(out.ok);
      EXPECT_EQ(out.said, std::vector<std::string>{Busy(f.folder())});
      // No question may come before the refusal: the user should not confirm something that cannot
      // be done.
      EXPECT_TRUE(user.questions.empty());
      EXPECT_EQ(f.Everything(), before);
    }
    // Once that job has ended, the same store lands and leaves the folder free.
    RecordingNotifier user;
    const Stored out = store.store(f.data(), user);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(f.Check(store.check), store.after);
    // A store that lands must also drop the cached data, which would otherwise show the old
    // values.
    EXPECT_FALSE(f.CacheKept());
    EXPECT_TRUE(f.LockFree());
  }
}

// A store that fails on the database frees the folder again.
TEST(StoresUnderTheDataFolderLock, AFailedStoreFreesTheFolder) {
  for (const StoreCase& store : Cases()) {
    SCOPED_TRACE(store.name);
    StoreFixture f;
    // The file is replaced by a database without tables. It must exist again before the store
    // runs, so that the failure comes from the missing tables and not from a missing file.
    std::filesystem::remove(f.data());
    { db::Connection empty(f.data()); }
    RecordingNotifier user;
    const Stored out = store.store(f.data(), user);
    EXPECT_EQ(out.ok, !store.failsWithoutTables);
    if (store.failsWithoutTables) {
      // An ASSERT, because back() on an empty vector is undefined.
      ASSERT_FALSE(out.said.empty());
      // Any message but the busy one shows that the store got past the lock before it failed,
      // which is the way out under test.
      EXPECT_NE(out.said.back(), Busy(f.folder()));
    }
    EXPECT_TRUE(f.LockFree());
  }
}

}  // namespace
