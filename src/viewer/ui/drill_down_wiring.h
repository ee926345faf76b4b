#pragma once
// The result viewer's drill-down wired to the windows: a double-click runs
// the drill-down rules on the clicked cell, the openers open nested result
// viewers, and web pages open in the system's browser.
namespace sorvex::ui {

class ADFWindowDetails;

// The viewer's double-click handler.
void DrillDownDoubleClick(ADFWindowDetails& viewer, int row, int column);

// Installs the windows and the browser the openers use. Runs once when the
// program starts; tests may install recorders afterwards.
void InstallDrillDownWindows();

}  // namespace sorvex::ui
