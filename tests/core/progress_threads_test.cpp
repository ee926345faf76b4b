// One job worker writing the job's progress while the window's timer polls
// it: run under the thread sanitizer (make tsan) this must report no race.
#include <gtest/gtest.h>

#include <thread>

#include "core/error_report.h"
#include "core/module_state.h"

namespace ADF = DeclaratiesADF;

TEST(ProgressThreads, WorkerWritesWhileTimerPolls) {
  constexpr std::int64_t kTotal = 20000;
  ADF::bADFklaar.store(false);
  ADF::iADFcurrent = 0;
  ADF::iADFtotal = 0;
  ADF::sADFstatus = "";
  ADF::Dshare = nullptr;
  ErrorModule::ResetERROR();

  std::thread worker([] {
    ADF::sADFstatus = "START";
    ADF::iADFtotal.store(kTotal, std::memory_order_relaxed);
    for (std::int64_t i = 1; i <= kTotal; ++i) {
      ADF::iADFcurrent.store(i, std::memory_order_relaxed);
      if (i == kTotal / 2) ADF::sADFstatus = "TRAN";
      if (i % 5000 == 0) ADF::iADFfileCurrent.store(i / 5000, std::memory_order_relaxed);
    }
    ErrorModule::AddERRORrow("READ, ADFTYPE : 30");
    ErrorModule::bIsError = true;
    auto result = std::make_shared<Dataset>();
    result->AddHead("n", kTypeWhole);
    result->AddRow({std::to_string(kTotal)});
    ADF::Dshare = result;
    ADF::sADFstatus = "FINISH";
    ADF::bADFklaar.store(true, std::memory_order_release);
  });

  // The polling timer: reads everything it shows on every tick.
  std::int64_t lastSeen = 0, ticks = 0;
  bool monotonic = true;
  for (;;) {
    const bool done = ADF::bADFklaar.load(std::memory_order_acquire);
    const std::int64_t cur = ADF::iADFcurrent.load(std::memory_order_relaxed);
    const std::int64_t tot = ADF::iADFtotal.load(std::memory_order_relaxed);
    const std::string status = ADF::sADFstatus.get();
    monotonic &= cur >= lastSeen && cur <= kTotal && (tot == 0 || tot == kTotal);
    lastSeen = cur;
    ++ticks;
    if (done) break;
    std::this_thread::yield();
  }
  worker.join();

  EXPECT_TRUE(monotonic);
  EXPECT_GT(ticks, 0);
  // Everything written before the flag is visible once the flag is seen.
  EXPECT_EQ(ADF::iADFcurrent.load(), kTotal);
  EXPECT_EQ(ADF::sADFstatus.get(), "FINISH");
  EXPECT_TRUE(ErrorModule::bIsError);
  EXPECT_EQ(ErrorModule::Rows().back(), "READ, ADFTYPE : 30");
  auto shared = ADF::Dshare.get();
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->GetCell(1, 1), std::to_string(kTotal));
  ADF::Dshare = nullptr;
  ADF::bADFklaar.store(false);
}
