// A double-clicked licence plate is looked up off the window thread against
// a local HTTPS service that answers only when the test lets it: the viewer
// shows that it waits, keeps handling events, and opens the answer on top;
// a viewer closed while it waits drops the answer without harm.
#include "viewer/ui/vehicle_lookup_runner.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "analysis/vehicle_lookup.h"
#include "core/module_state.h"
#include "core/user_notifier.h"
#include "support/dataset_lines.h"
#include "support/local_https_server.h"
#include "viewer/drill_windows.h"
#include "viewer/payroll_trip_analyses.h"
#include "viewer/ui/adf_window_details.h"
#include "viewer/ui/drill_down_wiring.h"
#include "viewer_test_support.h"

using sorvex::test::HandOver;
using sorvex::test::LocalHttpsServer;
using sorvex::test::MakeResult;
using sorvex::test::WhenViewerOpens;
using sorvex::ui::ADFWindowDetails;
using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace {

// The real lookup, pointed at the local service and its certificate.
class LocalService : public sorvex::viewer::PayrollTripAnalyses {
 public:
  // Copies the address and the certificate's path, so the service keeps no reference to a server
  // that lives only as long as a test or one pass of its loop.
  explicit LocalService(const LocalHttpsServer& server)
      : address_(server.address("")), certificate_(server.certificate().string()) {}
  // Builds a new lookup for each call, so calls on another thread share no lookup object. The
  // timeout of 20 seconds ends well within the 60 seconds that ProcessUntil allows.
  VehicleLookupResult FetchKenteken(const std::string& plate) override {
    VehicleLookup v;
    v.serviceAddress = address_;
    v.caFile = certificate_;
    v.timeout = std::chrono::milliseconds(20000);
    return v.Fetch(plate);
  }

 private:
  std::string address_, certificate_;
};

// Notes each message and whether it came on the window thread.
class ThreadNotingNotifier : public sorvex::UserNotifier {
 public:
  std::vector<std::string> messages;
  // Is set but never cleared, so a single message from another thread stays visible to the test.
  bool offThread = false;
  void Message(const std::string& text) override {
    if (QThread::currentThread() != qApp->thread()) offThread = true;
    messages.push_back(text);
  }
  bool Confirm(const std::string&) override { return false; }
};

// Stands in for the real opener: it counts the requests to show a viewer and opens none.
class ViewerCount : public sorvex::viewer::DrillWindows {
 public:
  int opened = 0;
  void ShowResultViewer() override { ++opened; }
};

// Handles the window thread's events until `done` holds; false when it
// never does (a guard against hanging, not a measure of speed).
bool ProcessUntil(const std::function<bool()>& done) {
  // The condition is tested before the guard, so a condition that holds at the last moment still
  // counts. Events run inside this loop, including those that open a modal viewer, and the short
  // sleep leaves time to the lookup's thread.
  QDeadlineTimer guard(60000);
  while (!done()) {
    if (guard.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

class VehicleLookupRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclaratiesADF::sADFmainType = std::string("RIT");
    notifier_ = std::make_shared<ThreadNotingNotifier>();
    sorvex::SetNotifier(notifier_);
  }
  void TearDown() override {
    // Lookups must have ended before the service and notifier they use are taken away. Events they
    // queued are then handled while the test's notifier is still in place. The drill-down windows
    // are installed anew because a test may have replaced them.
    ASSERT_TRUE(ProcessUntil([] { return sorvex::ui::VehicleLookupsRunning() == 0; }));
    QCoreApplication::processEvents();
    sorvex::viewer::SetPayrollTripAnalyses(nullptr);
    sorvex::SetNotifier(nullptr);
    sorvex::ui::InstallDrillDownWindows();
  }
  // The window is shown and its events handled first, since the position of a cell is only known
  // once the list is laid out. A plain click precedes the double one, as with a real mouse.
  static void DoubleClick(ADFWindowDetails& v, int row, int col) {
    v.show();
    QCoreApplication::processEvents();
    QWidget* port = v.LBdetails()->viewport();
    const QPoint at = v.LBdetails()->visualRect(v.LBdetails()->model()->index(row, col)).center();
    QTest::mouseClick(port, Qt::LeftButton, {}, at);
    QTest::mouseDClick(port, Qt::LeftButton, {}, at);
  }
  static void ShowPlates() {
    HandOver(MakeResult({{"vehicleRegistrationNr", 1}, {"vehicleName", 1}}, {{"ab-12-cd", "Bus"}, {"zz-99", "Auto"}}),
             "Voertuigen");
  }
  // A label that exists but is hidden counts as no notice, so this returns null both before and
  // after the wait.
  static QLabel* BusyNotice(const ADFWindowDetails& v) {
    for (QLabel* l : v.findChildren<QLabel*>())
      if (l->isVisible() && l->text() == "Kentekengegevens worden opgehaald...") return l;
    return nullptr;
  }
  std::shared_ptr<ThreadNotingNotifier> notifier_;
};

}  // namespace

TEST_F(VehicleLookupRunner, WindowStaysResponsiveWhileTheServiceIsSlow) {
  LocalHttpsServer server(200, R"([{"kenteken":"AB12CD","merk":"VOLVO","massa":1500},{"kenteken":"X"}])");
  // Holding must start before the double-click; otherwise the answer could arrive before the busy
  // state is checked.
  server.hold();
  sorvex::viewer::SetPayrollTripAnalyses(std::make_shared<LocalService>(server));
  ShowPlates();
  ADFWindowDetails v;
  DoubleClick(v, 0, 0);

  // The double-click has returned while the request waits for its reply.
  ASSERT_TRUE(ProcessUntil([&] { return !server.lastRequest().empty(); }));
  // The plate goes out in capitals with its dashes kept: ab-12-cd becomes AB-12-CD. The title of
  // the answer, checked below, keeps the spelling of the cell.
  EXPECT_THAT(server.lastRequest(), StartsWith("GET /resource/m9d7-ebf2.json?kenteken=AB-12-CD HTTP/1.1"));
  EXPECT_TRUE(sorvex::ui::VehicleLookupBusy(v));
  EXPECT_NE(BusyNotice(v), nullptr);
  EXPECT_EQ(v.cursor().shape(), Qt::BusyCursor);
  bool ticked = false;
  // A timer of zero fires only when the event loop runs, so it shows that the window thread is not
  // blocked.
  QTimer::singleShot(0, [&] { ticked = true; });
  EXPECT_TRUE(ProcessUntil([&] { return ticked; })) << "the window thread handles events meanwhile";
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // A second plate while the first is pending starts nothing.
  DoubleClick(v, 1, 0);
  EXPECT_EQ(sorvex::ui::VehicleLookupsRunning(), 1);

  bool seen = false;
  // Starts as true, so only the callback below can clear it.
  bool busyUnderneath = true;
  // Registered while v already exists and before the reply is released: v is then passed over as
  // an open viewer, and the answer cannot open unnoticed.
  WhenViewerOpens([&](ADFWindowDetails& card) {
    seen = true;
    // Must be read while the answer is open; afterwards it would no longer show which came first.
    busyUnderneath = sorvex::ui::VehicleLookupBusy(v) || v.cursor().shape() == Qt::BusyCursor;
    EXPECT_EQ(card.windowTitle(), "Details - Kenteken #ab-12-cd");
    ASSERT_TRUE(card.DataSetAdd);
    // The reply holds two records; the card shows the first, with one row per field.
    EXPECT_THAT(sorvex::test::Lines(*card.DataSetAdd), ElementsAre("kenteken|AB12CD", "merk|VOLVO", "massa|1500"));
  });
  server.release();
  ASSERT_TRUE(ProcessUntil([&] { return seen; }));
  EXPECT_FALSE(busyUnderneath) << "the busy state ends before the answer opens";
  EXPECT_FALSE(sorvex::ui::VehicleLookupBusy(v));
  EXPECT_EQ(BusyNotice(v), nullptr);
  EXPECT_TRUE(notifier_->messages.empty());
}

TEST_F(VehicleLookupRunner, FailuresAreToldOnTheWindowThread) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string message;
  };
  // Each case fails at a different step: the first has a valid list but an error status, the
  // second a good status but no JSON, the third valid JSON that is not a list. Two of the expected
  // texts are only the start of the message.
  const std::vector<Case> cases = {
      {"error status", 503, "[]", "Fout bij ophalen kentekengegevens: "},
      {"html page", 200, "<html>storing</html>", "JSON-fout: "},
      {"object", 200, R"({"kenteken":"AB12CD"})", "De server gaf geen geldige lijst terug."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The notifier is shared by the cases, so it is emptied to let the count of one hold for each
    // case.
    notifier_->messages.clear();
    LocalHttpsServer server(k.status, k.body);
    sorvex::viewer::SetPayrollTripAnalyses(std::make_shared<LocalService>(server));
    ShowPlates();
    ADFWindowDetails v;
    bool seen = false;
    WhenViewerOpens([&](ADFWindowDetails& card) {
      seen = true;
      ASSERT_TRUE(card.DataSetAdd);
      // A failed lookup still opens a viewer, with its two columns and no rows.
      EXPECT_EQ(card.DataSetAdd->colcount, 2);
      EXPECT_EQ(card.DataSetAdd->rowcount, 0);
    });
    DoubleClick(v, 0, 0);
    ASSERT_TRUE(ProcessUntil([&] { return seen; }));
    ASSERT_EQ(notifier_->messages.size(), 1u);
    EXPECT_THAT(notifier_->messages[0], StartsWith(k.message));
    EXPECT_FALSE(notifier_->offThread);
    EXPECT_FALSE(sorvex::ui::VehicleLookupBusy(v));
  }
}

// Covers a viewer that is closed but still exists and one that is deleted. The server answers with
// an error, so a reply that was not dropped would show up as a message or as an opened viewer.
TEST_F(VehicleLookupRunner, ClosingTheViewerWhileWaitingDropsTheAnswer) {
  auto windows = std::make_shared<ViewerCount>();
  sorvex::viewer::SetDrillWindows(windows);
  for (bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "viewer deleted" : "viewer closed");
    LocalHttpsServer server(500, "[]");
    server.hold();
    sorvex::viewer::SetPayrollTripAnalyses(std::make_shared<LocalService>(server));
    ShowPlates();
    // Allocated by hand, so that the test decides when it is destroyed.
    auto* v = new ADFWindowDetails;
    DoubleClick(*v, 0, 0);
    ASSERT_TRUE(ProcessUntil([&] { return !server.lastRequest().empty(); }));
    v->close();
    if (destroyed) delete v;
    // The reply is let go only after the viewer is gone, which makes the order certain instead of
    // a race.
    server.release();
    ASSERT_TRUE(ProcessUntil([] { return sorvex::ui::VehicleLookupsRunning() == 0; }));
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions waiting, so they are sent explicitly. Anything the
    // finished lookup still had queued has then run before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows->opened, 0);
    EXPECT_TRUE(notifier_->messages.empty());
    if (!destroyed) {
      // Only the closed viewer can still be asked: its busy state must have ended although the
      // answer was dropped.
      EXPECT_FALSE(sorvex::ui::VehicleLookupBusy(*v));
      delete v;
    }
  }
}
