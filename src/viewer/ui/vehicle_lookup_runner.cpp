/*
 * Fetches the details of a licence plate on a pool thread and shows them from the window thread.
 * StartVehicleLookup puts a LookupWaiter label on the viewer; the label is both the busy mark,
 * found by its object name, and the receiver of the answer. Worker and label share a Mailbox,
 * which outlives whichever of them ends first. The worker posts Arrive through it if the label
 * still exists.
 */
#include "viewer/ui/vehicle_lookup_runner.h"

#include <QLabel>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

#include "core/user_notifier.h"
#include "viewer/drill_openers.h"
#include "viewer/payroll_trip_analyses.h"
#include "viewer/ui/adf_window_details.h"

namespace sorvex::ui {

namespace {

constexpr const char* kWaiterName = "vehicleLookupWaiter";

// Atomic because it is raised on the calling thread and lowered on the worker.
std::atomic<int> gRunning{0};

class LookupWaiter;

// Where the worker hands its answer: the waiter while it lives. The waiter
// clears it when it goes, under the same lock, so the worker never posts to
// a deleted object.
struct Mailbox {
  std::mutex mu;
  LookupWaiter* waiter = nullptr;
};

// The busy notice on the viewer; it receives the answer.
class LookupWaiter : public QLabel {
 public:
  LookupWaiter(ADFWindowDetails& viewer, std::string plate)
      : QLabel("Kentekengegevens worden opgehaald...", &viewer),
        viewer_(viewer),
        plate_(std::move(plate)),
        box_(std::make_shared<Mailbox>()) {
    setObjectName(kWaiterName);
    box_->waiter = this;
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setMargin(8);
    adjustSize();
    move((viewer.width() - width()) / 2, (viewer.height() - height()) / 2);
    raise();
    show();
    viewer.setCursor(Qt::BusyCursor);
  }
  ~LookupWaiter() override {
    std::lock_guard lock(box_->mu);
    box_->waiter = nullptr;
  }
  std::shared_ptr<Mailbox> box() const { return box_; }

  // On the window thread.
  void Arrive(VehicleLookupResult& result) {
    ADFWindowDetails& viewer = viewer_;
    const std::string plate = plate_;
    // The busy state ends before anything else is shown.
    setObjectName(QString());
    hide();
    viewer.unsetCursor();
    // Deletion waits for the event loop because this method still runs on the label. The cleared
    // object name already ends the busy state, so a new lookup may start before the label is gone.
    deleteLater();
    // A viewer that is closed but not yet deleted gets neither messages nor table.
    if (!viewer.isVisible()) return;
    for (const auto& m : result.messages) Notifier().Message(m);
    DeclaratiesADF::ShowKentekenTable(plate, std::move(result.table));
  }

 private:
  ADFWindowDetails& viewer_;
  std::string plate_;
  std::shared_ptr<Mailbox> box_;
};

}  // namespace

bool VehicleLookupBusy(const ADFWindowDetails& viewer) {
  return viewer.findChild<QLabel*>(kWaiterName, Qt::FindDirectChildrenOnly) != nullptr;
}

int VehicleLookupsRunning() { return gRunning.load(); }

bool StartVehicleLookup(ADFWindowDetails& viewer, const std::string& plate) {
  if (VehicleLookupBusy(viewer)) return false;
  auto* waiter = new LookupWaiter(viewer, plate);
  // Taken before the worker starts, so the worker reaches the label through the mailbox and its
  // lock, not through this pointer.
  auto box = waiter->box();
  auto analyses = viewer::PayrollTrip();
  ++gRunning;
  QThreadPool::globalInstance()->start([box, analyses, plate] {
    auto result = std::make_shared<VehicleLookupResult>();
    try {
      *result = analyses->FetchKenteken(plate);
    } catch (const std::exception& e) {
      // A failed fetch still delivers a result, a table with two headings and no rows plus the
      // message, so the label ends its wait by the usual path.
      result->table = Dataset{};
      result->table.AddHead("Element", kTypeText);
      result->table.AddHead("Inhoud", kTypeText);
      result->messages = {std::string("Fout bij ophalen kentekengegevens: ") + e.what()};
    }
    {
      // Holding the lock over both the check and the post keeps the label from being destroyed in
      // between.
      std::lock_guard lock(box->mu);
      if (LookupWaiter* w = box->waiter)
        QMetaObject::invokeMethod(w, [w, result] { w->Arrive(*result); }, Qt::QueuedConnection);
    }
    // Lowered after posting, so a count of 0 does not mean that the answers have been shown.
    --gRunning;
  });
  return true;
}

}  // namespace sorvex::ui
