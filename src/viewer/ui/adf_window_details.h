#pragma once
// The result viewer: shows any result table handed over in the module's
// hand-over slots, in a list that loads its rows page by page. A new viewer
// is made for every result and shown modally, so viewers nest.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dataset.h"
#include "viewer/selection_sum.h"
#include "viewer/ui/edge_locks.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;

namespace sorvex::ui {

class DatasetModel;
class ListSortProxy;
class RoundedBox;

class ADFWindowDetails : public QDialog {
  Q_OBJECT
 public:
  // Reads the hand-over slots (Dshare, sInstruct, sWindowName, sExtraInfo,
  // sVALUE, DsInput, the main filter) and fills the list: everything the
  // viewer shows is ready before it is first shown.
  explicit ADFWindowDetails(QWidget* parent = nullptr);
  ~ADFWindowDetails() override;

  // Shows the viewer modally; returns when it has closed.
  int ShowModal();

  // Extension points for the commands of other parts of the program.
  // Double-click on a list cell (list row and column); the drill-down.
  using DoubleClickHandler = std::function<void(ADFWindowDetails& viewer, int row, int column)>;
  static void SetDoubleClickHandler(DoubleClickHandler handler);
  // Writes the shown result to the spreadsheet file put in Fshare; answers
  // false when the file could not be written.
  using SpreadsheetWriter = std::function<bool(ADFWindowDetails& viewer)>;
  static void SetSpreadsheetWriter(SpreadsheetWriter writer);
  // Asks for a one-line text; "" means cancelled.
  using TextAsker = std::function<std::string(QWidget* parent, const std::string& prompt)>;
  static void SetTextAsker(TextAsker asker);

  // Properties.
  std::shared_ptr<Dataset> DataSetAdd;
  std::int64_t iRowClick = 0;
  std::int64_t iColClick = 0;
  std::vector<std::int64_t> iHead;
  std::string sTitle;
  // The notes shown above the list (the result's own), saved with it.
  std::string sNotes;
  std::shared_ptr<Dataset> DSbron;
  bool bDSbron = false;
  std::string sShareStore;
  std::int64_t iMappingLevelStore = 0;  // of a mapping overview, for its drill-down
  bool bRowtag = false;
  // Paging progress of the list.
  std::int64_t iLastdata() const;
  std::int64_t iRowShowCount() const;
  std::int64_t iLastScrollpos() const;

  // Controls.
  QTableView* LBdetails() const { return LBdetails_; }
  QPushButton* PBok() const { return PBok_; }
  QPushButton* PBopslaanODS() const { return PBopslaanODS_; }
  RoundedBox* RoundRectangleShow() const { return RoundRectangleShow_; }
  QLabel* LBshowed() const { return LBshowed_; }
  QLabel* LBnrShows() const { return LBnrShows_; }
  RoundedBox* RoundRecEXTRA() const { return RoundRecEXTRA_; }
  QLabel* LBextra() const { return LBextra_; }
  QTimer* TimerMelding() const { return TimerMelding_; }
  DatasetModel* Model() const { return model_; }

  // Handlers and operations. Rows are list rows, columns list columns.
  bool LBdetails_ConstructContextualMenu(QMenu* base, int x, int y);
  bool LBdetails_ContextualMenuAction(QAction* item);
  void LBdetails_DoubleClick(int row, int column);
  bool LBdetails_CellClick(int row, int column, int x, int y);
  // The paging check of the list, with its top visible row.
  void LBdetails_CellBackgroundPaint();
  // The code tooltip of the cell at (x, y) in the list's viewport, or the
  // selection sum it carries; empty for none.
  QString LBdetails_MouseMove(int x, int y);
  void LBdetails_Change();
  void PBok_Action();
  void PBopslaanODS_Action();
  void TimerMelding_Action();
  void Event_Open();
  void Event_Resized();
  void Event_Close();
  void Showdata();
  // Centred on the screen, cascaded from the viewers already open.
  void PlaceOnScreen();
  void addrows(std::int64_t count);
  void showTotalRow();
  void sumCols();
  void SearchINdataSet(const std::string& term);
  void QuickFilterdataSet(const std::string& value, std::int64_t column);
  void ToMuchColsSaveAsExcel();
  // "Alle regels naar klembord": every row in the order shown; a long list
  // in the task window.
  void CopyAllRows();
  void ExportToExcel();

  // A click on a column head orders the whole list: a fed list by reading
  // that column for every row from the working database (in the task
  // window) and reading its rows in the new order; any other list after
  // every row is in it. True when the list was put in order (or left as it
  // was after a failure, which has been told) here.
  bool SortWhole(int column, Qt::SortOrder order);

  // The stored text and row tag behind a list cell (the list may be sorted).
  std::string StoredText(int row, int column) const;
  QString RowTag(int row) const;
  // The result row behind a list row.
  int ResultRow(int row) const;
  // Every result row in list order: the loaded rows as the list shows them,
  // then the rows not loaded yet.
  std::vector<std::int64_t> ListOrder() const;
  // A result row's cells as a copy carries them: as the list shows them,
  // amounts with every stored decimal, check boxes as "true"/"false".
  std::vector<std::string> ShownCells(std::int64_t resultRow) const;
  void ShownCellsInto(std::int64_t resultRow, std::vector<std::string>& cells) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Layout();
  void CreateControls();
  void _CreateControls0();
  void ApplyAppearance();
  void StoreSize();
  void OpenViewerOn(std::shared_ptr<Dataset> result, const std::string& name);
  // A result derived from every row of the shown one: at once for a short
  // list, in the task window (that task's code) for a long one; nothing
  // when the task did not complete.
  std::shared_ptr<Dataset> Derived(std::int64_t task, const std::function<Dataset()>& work);
  QString ColumnHeading(int column) const;

  QTableView* LBdetails_ = nullptr;
  QPushButton* PBok_ = nullptr;
  QPushButton* PBopslaanODS_ = nullptr;
  RoundedBox* RoundRectangleShow_ = nullptr;
  QLabel* LBshowed_ = nullptr;
  QLabel* LBnrShows_ = nullptr;
  RoundedBox* RoundRecEXTRA_ = nullptr;
  QLabel* LBextra_ = nullptr;
  QTimer* TimerMelding_ = nullptr;
  QTimer* sizeStore_ = nullptr;  // stores the size once a resize has settled

  DatasetModel* model_ = nullptr;
  ListSortProxy* sorted_ = nullptr;
  EdgeLocks locks_;
  EdgeLocks showLocks_;   // labels inside RoundRectangleShow
  EdgeLocks extraLocks_;  // label inside RoundRecEXTRA
  viewer::SelectionSum selectionSum_;
  bool opened_ = false;
  bool fitToColumns_ = false;  // widen to the columns once they are shown
  bool closed_ = false;
};

}  // namespace sorvex::ui
