#pragma once
// The windows the drill-down openers open once they have set the module's
// hand-over slots. The windows install theirs; engine code and tests see
// the interface only. Until something is installed nothing opens.
#include <memory>

namespace sorvex::viewer {

class DrillWindows {
 public:
  virtual ~DrillWindows() = default;
  // A new result viewer on Dshare, sWindowName and sInstruct, shown modally
  // on top of the active window; returns when it has closed.
  virtual void ShowResultViewer() {}
  // The chart options dialog, answering in sVALUE ("trDt" or "effDate" and
  // three "true"/"false" fields, joined by "|"); leaves sVALUE as it was
  // when closed without an answer.
  virtual void AskChartOptions() {}
  // The chart window on Dshare (columns "Date" and "Data"), shown modally;
  // false when it could not be opened.
  virtual bool ShowChart() { return true; }
  // The VAT-number check window on the number in sSHARE, shown modally.
  virtual void ShowVatCheck() {}
  // Asks whether the relations' empty countries are to be filled from their
  // addresses and, on "Ja", shows the country update window modally.
  virtual void OfferCountryUpdate() {}
};

std::shared_ptr<DrillWindows> Windows();
// An empty pointer puts the one that opens nothing back.
void SetDrillWindows(std::shared_ptr<DrillWindows> windows);

}  // namespace sorvex::viewer
