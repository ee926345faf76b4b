#pragma once
// Captions sized to their text in the font in use. The windows place their
// controls at fixed design positions; a caption that the font of this
// machine draws wider than the design width would be cut off.
#include <QWidget>

namespace sorvex::ui {

// Widens one label, check box or radio button to the width its text needs;
// never narrows it. Labels that wrap their words keep their size.
void FitCaption(QWidget* caption);

// FitCaption for every such control inside root (root itself included)
// that is not managed by a layout.
void FitCaptions(QWidget* root);

}  // namespace sorvex::ui
