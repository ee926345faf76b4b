#include <gtest/gtest.h>

#include <algorithm>

#include "database/table_sets.h"
#include "support/ledger_fixture.h"

using namespace sorvex;
using namespace sorvex::test;

namespace {

std::vector<std::pair<std::string, std::string>> Card(const Dataset& ds) {
  std::vector<std::pair<std::string, std::string>> out;
  for (std::int64_t r = 1; r <= ds.rowcount; ++r) out.emplace_back(ds.GetCell(r, 1), ds.GetCell(r, 2));
  return out;
}

}  // namespace

TEST(RelationCard, LabelsAndValuesOfTheCurrentRows) {
  LedgerFixture f;
  LedgerFixture::SetFilter({"B'2"}, {"2024"});  // the card ignores the filter
  const Dataset ds = f.Analyse().DSrelationDetails("D001");
  ASSERT_EQ(ds.sHead, (std::vector<std::string>{"Element", "Inhoud"}));
  EXPECT_EQ(ds.stype, (std::vector<std::int64_t>{kTypeText, kTypeText}));
  EXPECT_FALSE(ds.bRowtag);
  using P = std::pair<std::string, std::string>;
  const std::vector<P> expected = {
      // The first current relation row; a telephone of blanks counts, a NULL fax does not.
      {"custSupName", "Klant"}, {"custSupTp", "C"}, {"contact", "Jan"}, {"telephone", "   "},
      {"website", "www.klant.nl"},
      // Street, postal and the lower-case street of the next year; the
      // historical address is left out.
      {"STREETstreetname", "Dorpsstraat"}, {"STREETnumber", "1"}, {"STREETcity", "Utrecht"},
      {"STREETpostalCode", "3511AA"}, {"STREETcountry", "NL"},
      {"POSTALstreetname", "Postbus"}, {"POSTALnumber", "12"}, {"POSTALcity", "Utrecht"},
      {"POSTALpostalCode", "3500AA"}, {"POSTALcountry", "NL"},
      {"STREETstreetname", "Nieuwstraat"}, {"STREETnumber", "2"}, {"STREETcity", "Zeist"},
      {"STREETpostalCode", "3700AA"}, {"STREETcountry", "NL"},
      // Filled, empty, filled: the empty one uses up its number.
      {"bankAccNr01", "NL11"}, {"bankAccNr03", "NL33"}};
  // Relation rows first and bank rows last; the addresses in between come
  // in the order the database returns them.
  auto card = Card(ds);
  ASSERT_EQ(card.size(), expected.size());
  EXPECT_EQ(std::vector<P>(card.begin(), card.begin() + 5), std::vector<P>(expected.begin(), expected.begin() + 5));
  EXPECT_EQ(std::vector<P>(card.end() - 2, card.end()), std::vector<P>(expected.end() - 2, expected.end()));
  std::vector<P> got(card.begin() + 5, card.end() - 2), want(expected.begin() + 5, expected.end() - 2);
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
}

TEST(RelationCard, UnknownOrHistoricalRelations) {
  LedgerFixture f;
  for (const std::string id : {"NOPE", "OLD1", "D001' OR '1'='1"}) {
    const Dataset ds = f.Analyse().DSrelationDetails(id);
    EXPECT_EQ(ds.colcount, 2) << id;
    EXPECT_EQ(ds.rowcount, 0) << id;
  }
}

TEST(RelationCard, ARejectedStatementReachesTheCaller) {
  TempDir dir;
  const auto file = dir / "data.sqlite";
  ASSERT_EQ(database::CreateTableSet(file, database::TableSetKind::Payroll), database::CreateOutcome::Complete);
  ADFanalyse a;
  a.fDatabase = file;
  EXPECT_THROW(a.DSrelationDetails("D001"), db::Error);
}
