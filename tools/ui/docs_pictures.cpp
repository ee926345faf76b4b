// sorvex-pictures FOLDER: starts the real main window on the data folder of
// the environment (XDG_DATA_HOME), walks through a few windows as a user
// would and saves the README's screenshots into FOLDER. Run it under a real
// X server (Xvfb): `make pictures` does that.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/startup.h"
#include "app/ui/app.h"
#include "app/ui/dialog_notifier.h"
#include "app/ui/hoofdscherm.h"
#include "app/ui/main_menu_bar.h"
#include "app/ui/window_select_grootboek.h"
#include "jobs/ui/job_starters_ui.h"
#include "viewer/ui/adf_window_details.h"
#include "viewer/ui/chart_window.h"

namespace {

// Set once in main, before any step runs; Save joins every picture name to it.
QString folder;
// Raised by Save for each picture it can't write and by Director for each step it gives up on; any
// value above 0 makes the program exit with 1.
int failures = 0;

// Adds ".png" to the name and prints the path of each picture written to stdout; problems go to
// stderr. A null pixmap counts as a failure, but the run goes on.
void Save(const QPixmap& picture, const char* name) {
  const QString file = QDir(folder).filePath(QString::fromUtf8(name) + ".png");
  if (picture.isNull() || !picture.save(file)) {
    std::fprintf(stderr, "sorvex-pictures: %s not saved\n", name);
    ++failures;
  } else {
    std::printf("%s\n", file.toLocal8Bit().constData());
  }
}

// The screen around a window and what it has popped up (menus are windows
// of their own).
QPixmap ScreenAround(const QRect& area) {
  // Window 0 means the whole screen, so area must be in global coordinates. Unlike
  // QWidget::grab(), this copies what is really displayed, including menus lying over the window.
  return QApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
}

// Gives the first visible top-level window of type T, or nullptr, which steps use as "not open
// yet". Hidden windows are passed over.
template <typename T>
T* Shown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = dynamic_cast<T*>(w); t && t->isVisible()) return t;
  return nullptr;
}

// Runs step after step; a step answers false to be asked again later
// (a window not open yet). Steps run inside the modal loops they start.
class Director : public QObject {
 public:
  using Step = std::function<bool()>;
  explicit Director(std::vector<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(400);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    timer_.start();
  }

 private:
  // Each tick runs at most one step. A step that answers false is called again on the next tick,
  // up to 60 times, so about 24 seconds at 400 ms; the 61st tick records a failure and moves on,
  // letting the remaining steps still run.
  void Tick() {
    // A step that runs an event loop itself lets the timer fire again inside it. Such ticks are
    // dropped and not counted as tries, so a step must return before the next one can work on a
    // window it opened.
    if (busy_) return;
    if (next_ >= steps_.size()) {
      timer_.stop();
      QApplication::exit(failures == 0 ? 0 : 1);
      return;
    }
    if (++tries_ > 60) {
      std::fprintf(stderr, "sorvex-pictures: step %zu did not come about\n", next_ + 1);
      ++failures;
      tries_ = 0;
      ++next_;
      return;
    }
    busy_ = true;
    const bool done = steps_[next_]();
    busy_ = false;
    if (done) {
      ++next_;
      tries_ = 0;
    }
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  int tries_ = 0;
  bool busy_ = false;
  QTimer timer_;
};

// The cast relies on main having installed a QtMainMenuBar first.
QAction* Item(const char* name) {
  auto& bar = static_cast<QtMainMenuBar&>(MainMenuBar());
  return bar.Item(name);
}

// Triggers a menu item once the current step has returned: the command may
// open a modal window, which runs its own loop.
void Later(const char* name) {
  // The pointer itself is captured, not the text, so name must outlive the call; string literals
  // do. If the item is not found nothing happens, and the step waiting for its window runs out of
  // tries.
  QTimer::singleShot(0, [name] {
    if (QAction* a = Item(name)) a->trigger();
  });
}

}  // namespace

int main(int argc, char** argv) {
  // One argument not starting with '-' is needed. "--help" or "-h" alone prints the usage and
  // returns 0; "-x", or no argument at all, returns 2.
  if (argc != 2 || QString(argv[1]).startsWith('-')) {
    std::fprintf(stderr, "usage: sorvex-pictures FOLDER   (under an X server, with a loaded working database)\n");
    return argc == 2 && (QString(argv[1]) == "--help" || QString(argv[1]) == "-h") ? 0 : 2;
  }
  folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);

  // Qt gets to see the program name only, not the folder.
  int qtArgc = 1;
  App app(qtArgc, argv);
  sorvex::SetNotifier(std::make_shared<sorvex::ui::DialogNotifier>());
  SetMainMenuBar(std::make_shared<QtMainMenuBar>());
  auto& services = Hoofdscherm::DefaultServices();
  services.exeFolder = sorvex::app::ExecutableFolder();
  services.uptodate = [] { return true; };
  Hoofdscherm* main = Hoofdscherm::Instance();
  main->move(40, 40);

  // Shared by the menu steps, which capture them by reference; they stay alive because app.exec()
  // returns before main does.
  QPointer<QMenu> analyse, explore;
  std::vector<Director::Step> steps{
      [&] {
        Save(main->grab(), "main_window");
        return true;
      },
      [&] {
        analyse = main->menuBar()->findChild<QMenu*>("MIAnalyse");
        explore = analyse ? analyse->findChild<QMenu*>("MIverkennend") : nullptr;
        if (!analyse || !explore) return false;
        main->menuBar()->setActiveAction(analyse->menuAction());
        analyse->setActiveAction(explore->menuAction());
        // Places the submenu at the right edge of its parent, level with its own entry. popup()
        // returns at once, and the picture waits for the next step so the menus can be drawn
        // first.
        explore->popup(analyse->geometry().topRight() +
                       QPoint(0, analyse->actionGeometry(explore->menuAction()).top()));
        return true;
      },
      [&] {
        QRect area = main->frameGeometry().united(analyse->geometry()).united(explore->geometry());
        // The four pixels on each side leave a small margin: an area of 800 by 600 becomes 808 by
        // 608.
        Save(ScreenAround(area.adjusted(-4, -4, 4, 4)), "menu_analyse");
        explore->close();
        analyse->close();
        Later("MIgrootboek");
        return true;
      },
      [&] {
        auto* viewer = Shown<sorvex::ui::ADFWindowDetails>();
        if (!viewer) return false;
        QTableView* list = viewer->LBdetails();
        // Third row, first column. visualRect answers in viewport coordinates, so the mouse events
        // go to the viewport and not to the table.
        const QModelIndex cell = list->model()->index(2, 0);
        const QPoint at = list->visualRect(cell).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // The right-click's menu runs its own loop: the next step grabs it.
        QTimer::singleShot(0, [list, at] {
          QContextMenuEvent press(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
          QApplication::sendEvent(list->viewport(), &press);
        });
        return true;
      },
      [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        auto* viewer = Shown<sorvex::ui::ADFWindowDetails>();
        if (!menu || !viewer) return false;
        Save(ScreenAround(viewer->frameGeometry().united(menu->geometry()).adjusted(-4, -4, 4, 4)),
             "result_context_menu");
        menu->close();
        viewer->close();
        Later("MIverloopGRBgrafisch");
        return true;
      },
      [&] {
        auto* picker = Shown<WindowSelectgrootboek>();
        if (!picker) return false;
        QTableWidget* table = picker->LBselectGrootboek;
        // Falls back on the second row, or the first if there are no more. The search starts at
        // row 1 and stops at the first cell containing "Bank" in any case: a hit in row 3 selects
        // row 3.
        int row = table->rowCount() > 1 ? 1 : 0;
        for (int r = 1; r < table->rowCount(); ++r)
          for (int c = 0; c < table->columnCount(); ++c)
            if (auto* item = table->item(r, c); item && item->text().contains("Bank", Qt::CaseInsensitive)) {
              // Pushing both counters to their ends leaves the two loops at once.
              row = r;
              c = table->columnCount();
              r = table->rowCount();
            }
        table->selectRow(row);
        // Clicked after the step has returned: if the click opens a modal window, its loop then
        // runs with busy_ false and the next step can find that window.
        QTimer::singleShot(0, picker->PBok, &QPushButton::click);
        return true;
      },
      [&] {
        auto* choice = Shown<sorvex::ui::WindowGraphKeuze>();
        if (!choice) return false;
        QTimer::singleShot(0, choice->PBok, &QPushButton::click);
        return true;
      },
      [&] {
        auto* chart = Shown<sorvex::ui::ADFWindowGrafisch>();
        if (!chart) return false;
        Save(chart->grab(), "ledger_chart");
        chart->close();
        return true;
      },
      [&] {
        main->close();
        return true;
      },
  };
  // The timer starts here, but no step runs until app.exec() delivers its ticks.
  Director director(std::move(steps));
  // failures is checked as well as the exit code, since the event loop can also end with 0 without
  // passing through Director's own exit call.
  return app.exec() == 0 && failures == 0 ? 0 : 1;
}
