#pragma once
// Handing results to viewers in tests, and closing the nested viewers that
// a command opens modally.
#include <QApplication>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <ostream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dataset.h"
#include "core/module_state.h"
#include "viewer/ui/adf_window_details.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace sorvex::test {

// A result with these heads (name and type) and rows.
inline std::shared_ptr<Dataset> MakeResult(const std::vector<std::pair<std::string, std::int64_t>>& heads,
                                           const std::vector<std::vector<std::string>>& rows = {}) {
  auto d = std::make_shared<Dataset>();
  for (const auto& [h, t] : heads) d->AddHead(h, t);
  for (const auto& r : rows) d->AddRow(r);
  return d;
}

// Sets the hand-over slots the way an opener does, with the main filter off.
inline void HandOver(std::shared_ptr<Dataset> result, const std::string& name, const std::string& instruct = "1") {
  DeclaratiesADF::Dshare = std::move(result);
  DeclaratiesADF::sWindowName = name;
  DeclaratiesADF::sInstruct = instruct;
  DeclaratiesADF::sExtraInfo = std::string();
  DeclaratiesADF::sVALUE = std::string();
  DeclaratiesADF::sFILTERentity = std::string();
  DeclaratiesADF::sFILTERyear = std::string();
  DeclaratiesADF::DsInput = nullptr;
}

// Once a viewer that was not open yet is shown modally on top, runs
// `inspect` on it and closes it. Viewers already open are passed over: a
// command that runs in the task window first lets the viewer it was started
// from come back on top.
inline void WhenViewerOpens(std::function<void(ui::ADFWindowDetails&)> inspect) {
  auto open = std::make_shared<std::vector<QPointer<QWidget>>>();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<ui::ADFWindowDetails*>(w)) open->push_back(w);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [inspect, poll, open] {
    auto* top = qobject_cast<ui::ADFWindowDetails*>(QApplication::activeModalWidget());
    const bool known = top && std::any_of(open->begin(), open->end(),
                                          [top](const QPointer<QWidget>& w) { return w.data() == top; });
    if (!top || !top->isVisible() || known) {
      QTimer::singleShot(5, *poll);
      return;
    }
    inspect(*top);
    top->close();
  };
  QTimer::singleShot(0, *poll);
}

}  // namespace sorvex::test
