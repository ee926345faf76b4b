/*
 * Joins the viewer's drill-down logic to the Qt windows it opens. The window set and the web page
 * opener are registered during start-up, so the logic can call them through their interfaces. A
 * double-click in the result list is gathered into a DoubleClick, from which viewer::DrillDown
 * decides what to open.
 */
#include "viewer/ui/drill_down_wiring.h"
#include "checks/ui/window_check_vat.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "core/module_state.h"
#include "core/user_notifier.h"
#include "viewer/double_click_drill.h"
#include "viewer/drill_windows.h"
#include "viewer/ui/adf_window_details.h"
#include "viewer/ui/chart_window.h"
#include "viewer/ui/dataset_model.h"
#include "viewer/ui/vehicle_lookup_runner.h"
#include "viewer/ui/window_country_update.h"
#include "viewer/web_openers.h"

namespace sorvex::ui {

namespace {

// An open modal dialog goes first: a new window must have it as parent, or it could end up behind
// it and blocked.
QWidget* ActiveWindow() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

class QtDrillWindows : public viewer::DrillWindows {
 public:
  void ShowResultViewer() override {
    ADFWindowDetails next(ActiveWindow());
    next.ShowModal();
  }
  void AskChartOptions() override {
    WindowGraphKeuze dialog(ActiveWindow());
    // The result of exec() is not needed, because the choices travel through
    // DeclaratiesADF::sVALUE, which stays unchanged when the dialog is closed without OK.
    dialog.exec();
  }
  bool ShowChart() override {
    ADFWindowGrafisch chart(ActiveWindow());
    // Blocks until the chart is closed; the answer is true however that happens.
    chart.exec();
    return true;
  }
  void ShowVatCheck() override { WindowCheckVAT::ShowModal(ActiveWindow()); }
  void OfferCountryUpdate() override {
    QMessageBox ask(QMessageBox::Question, "Sorvex", "taxRegistrationCountry is leeg", QMessageBox::NoButton,
                    ActiveWindow());
    ask.setInformativeText("Wilt u deze laten vullen vanuit streetAddress/postalAddress?");
    QPushButton* yes = ask.addButton("Ja", QMessageBox::AcceptRole);
    QPushButton* no = ask.addButton("Nee", QMessageBox::RejectRole);
    // Enter and Escape both mean "Nee", so the update starts only on a deliberate "Ja".
    ask.setDefaultButton(no);
    ask.setEscapeButton(no);
    ask.exec();
    if (ask.clickedButton() == yes) viewer::ui::WindowCountryUpdate::ShowModal(ActiveWindow());
  }
};

class DesktopWebPages : public viewer::WebPageOpener {
 public:
  void Open(const std::string& url) override {
    // The engine lets only http and https through; checked once more on the
    // parsed form the system receives.
    const QUrl u(QString::fromStdString(url), QUrl::TolerantMode);
    const QString scheme = u.scheme().toLower();
    // A "file:" or "mailto:" address stops here, as does an http address without a host; nothing
    // is reported.
    if (!u.isValid() || (scheme != "http" && scheme != "https") || u.host().isEmpty()) return;
    QDesktopServices::openUrl(u);
  }
};

// The openers of the module, but a plate's lookup runs off the window
// thread while the viewer shows that it waits.
class ViewerDrillActions : public viewer::DrillActions {
 public:
  explicit ViewerDrillActions(ADFWindowDetails& viewer) : viewer_(viewer) {}
  void ShowKentekenDetails(const std::string& plate) override { StartVehicleLookup(viewer_, plate); }

 private:
  ADFWindowDetails& viewer_;
};

// The comma expression runs the installation while this constant is initialised, so no caller has
// to do it.
[[maybe_unused]] const bool kInstalled = (InstallDrillDownWindows(), true);

}  // namespace

void InstallDrillDownWindows() {
  viewer::SetDrillWindows(std::make_shared<QtDrillWindows>());
  viewer::SetWebPageOpener(std::make_shared<DesktopWebPages>());
}

void DrillDownDoubleClick(ADFWindowDetails& viewer, int row, int column) {
  if (!viewer.DataSetAdd || row < 0 || column < 0) return;
  viewer::DoubleClick click;
  click.mainKind = DeclaratiesADF::sADFmainType.get();
  click.title = viewer.sTitle;
  click.keptValue = viewer.sShareStore;
  click.source = viewer.DSbron;
  click.hasSource = viewer.bDSbron;
  click.mappingLevel = viewer.iMappingLevelStore;
  click.heads = viewer.Model()->Headings();
  click.column = column;
  const auto columns = static_cast<std::int64_t>(click.heads.size());
  // Fetches a cell only when the drill-down asks for it. The viewer is captured by reference,
  // which holds because click does not outlive this call. A column outside the headings or iHead
  // gives an empty text.
  click.cell = [&viewer, row, columns](std::int64_t c) -> std::string {
    if (c < 0 || c >= columns || c >= static_cast<std::int64_t>(viewer.iHead.size())) return {};
    return viewer::DrillValue(viewer.iHead[static_cast<std::size_t>(c)], viewer.StoredText(row, static_cast<int>(c)));
  };
  ViewerDrillActions actions(viewer);
  // Qt does not support exceptions passing through its event handling, so they end here as a
  // message.
  try {
    viewer::DrillDown(click, actions);
  } catch (const std::exception& e) {
    Notifier().Message(std::string("De details konden niet worden geopend: ") + e.what());
  }
}

}  // namespace sorvex::ui
