#include "core/module_state.h"

#include <gtest/gtest.h>

TEST(ModuleState, FilterUpdateBuildsBothFragments) {
  using namespace DeclaratiesADF;
  const std::string E = "companyIdent IN ('A' , 'B')", Y = "fiscalYear IN ('2024')";
  struct Case { std::string e, y, main, andf; };
  const std::vector<Case> cases = {
      {"", "", "", ""},
      {E, "", " WHERE Transactieregels." + E, " AND  Transactieregels." + E},
      {"", Y, " WHERE Transactieregels." + Y, " AND  Transactieregels." + Y},
      {E, Y, " WHERE Transactieregels." + E + " AND Transactieregels." + Y,
       " AND  Transactieregels." + E + " AND Transactieregels." + Y},
  };
  for (const auto& k : cases) {
    sFILTERentity = k.e;
    sFILTERyear = k.y;
    FilterUPDATE();
    FilterUPDATE();
    EXPECT_EQ(sMainFilter, k.main);
    EXPECT_EQ(sMAINFilterAND, k.andf);
  }
  sFILTERentity.clear();
  sFILTERyear.clear();
  FilterUPDATE();
}

TEST(ModuleState, InConditionQuotesValues) {
  EXPECT_EQ(DeclaratiesADF::BuildInCondition("companyIdent", {"A", "O'B"}),
            "companyIdent IN ('A' , 'O''B')");
}

TEST(ModuleState, InitialValues) {
  EXPECT_EQ(DeclaratiesADF::ISplitSET.load(), 1000000);
  EXPECT_EQ(DeclaratiesADF::sADFmainType.get(), "FIN");
  EXPECT_TRUE(DeclaratiesADF::bMultipleOpgedeeld);
  EXPECT_TRUE(DECLenFUNCTIES::bComprimeren);
}
