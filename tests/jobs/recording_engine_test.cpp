#include "jobs/recording_engine.h"

#include <gtest/gtest.h>

#include "database/format_registry.h"

namespace {

namespace database = sorvex::database;

// What the registry held before a recording engine must be back when it ends,
// also for codes it replaced twice; a stub left behind would call into a
// destroyed engine.
TEST(RecordingEngineTest, PutsBackTheRegistryAsItFoundIt) {
  std::vector<std::string> calls;
  database::ScopedReader reader("20", [&](RAVavide&, const database::ReadRequest&) {
    calls.push_back("reader 20");
    return true;
  });
  database::ScopedWriter writer("ods", [&](RAVavide&, std::string_view) {
    calls.push_back("writer ods");
    return true;
  });
  {
    sorvex::test::RecordingEngine engine;
    engine.RemoveReader("20");
    engine.RemoveWriter("ods");
    EXPECT_FALSE(database::FormatRegistry::Instance().Reader("20"));
    EXPECT_FALSE(database::FormatRegistry::Instance().Writer("ods"));
  }
  RAVavide e;
  const auto readFn = database::FormatRegistry::Instance().Reader("20");
  const auto writeFn = database::FormatRegistry::Instance().Writer("ods");
  ASSERT_TRUE(readFn);
  ASSERT_TRUE(writeFn);
  readFn(e, database::ReadRequest{});
  writeFn(e, "ods");
  EXPECT_EQ(calls, (std::vector<std::string>{"reader 20", "writer ods"}));
}

}  // namespace
