// Element names to tags: a name as the format writes it, in any case, with
// or without a namespace prefix, gives its tag; any other name gives the
// unknown tag. The names are chosen around the lengths where the comparison
// changes its step (3/4, 7/8, 8/9, 16/17) and the longest name the table keeps.
#include "formats/xml/name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvex::xmlimport {
namespace {

const std::string k40(40, 'q');

const NameTable<int>& Table() {
  static const NameTable<int> table({{"nr", 1},
                                     {"vat", 2},
                                     {"desc", 3},
                                     {"vatAmnt", 4},
                                     {"vatAmntTp", 5},
                                     {"trLine", 6},
                                     {"custSupID", 7},
                                     {"receivingDocRef1", 8},
                                     {"receivingDocRef12", 9},
                                     {"amnt", 10},
                                     {k40, 11}},
                                    0);
  return table;
}

TEST(NameTableTest, FindsNamesAsWrittenInAnyCaseAndAfterAPrefix) {
  struct Case {
    std::string name;
    int tag;    // by find
    int local;  // by findLocal
  };
  const std::vector<Case> cases = {
      {"nr", 1, 1},
      {"NR", 1, 1},
      {"vat", 2, 2},
      {"desc", 3, 3},
      {"Desc", 3, 3},
      {"vatAmnt", 4, 4},
      {"VATAMNT", 4, 4},
      {"vatAmntTp", 5, 5},
      {"vatAmntTP", 5, 5},
      {"trLine", 6, 6},
      {"custSupID", 7, 7},
      {"custsupid", 7, 7},
      {"receivingDocRef1", 8, 8},
      {"receivingDocRef12", 9, 9},
      {"receivingdocref12", 9, 9},
      {k40, 11, 11},
      {"x:nr", 0, 1},
      {"ns:VatAmntTp", 0, 5},
      {"a:b:desc", 0, 3},
      {":desc", 0, 3},
      {"x:" + k40, 0, 11},
      // Unknown: one byte off at either end or inside, a part of a name,
      // too long, empty, a prefix alone.
      {"nR1", 0, 0},
      {"vatAmn", 0, 0},
      {"vatAmntT", 0, 0},
      {"xatAmntTp", 0, 0},
      {"receivingDocRef2", 0, 0},
      {"receivingDocRef13", 0, 0},
      {"custSupIE", 0, 0},
      {k40 + "q", 0, 0},
      {std::string(39, 'q'), 0, 0},
      {"", 0, 0},
      {"nr:", 0, 0},
      {"x:", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Table().find(c.name), c.tag);
    EXPECT_EQ(Table().findLocal(c.name), c.local);
  }
}

}  // namespace
}  // namespace sorvex::xmlimport
