/*
 * Builds and drives the dialog that collects what a manual import needs, and leaves the answers in
 * module-wide variables instead of returning them. The company fields write on each text change
 * through BoundField, the combo boxes and dates through their change handlers, and the file
 * buttons through Choose, which calls the given chooser. Creating the window resets the company
 * texts and then the file choices, so a new one starts with nothing chosen. The right arrow asks
 * for a company name and ID, and the start button for a mutation file. Two windows at once would
 * overwrite each other's values.
 */
#include "manualimport/ui/window_manual_import.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "core/iso_lists.h"
#include "core/module_state.h"
#include "core/user_notifier.h"
#include "manualimport/line_readers.h"
#include "manualimport/manual_import_state.h"

namespace sorvex::manualimport::ui {

namespace M = ModuleManualImport;
namespace ADF = DeclaratiesADF;

namespace {

// Returns the widget it was given, so that a new label or box can be made bold inside the call
// that places it.
template <typename W>
W* Bold(W* widget) {
  QFont f = widget->font();
  f.setBold(true);
  widget->setFont(f);
  return widget;
}

// A text field that keeps its property equal to its text, untrimmed.
QLineEdit* BoundField(std::string& property, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  // The lambda keeps a reference to the property, which must therefore outlive the field; the
  // module variables passed here do. Nothing is written until the text first changes, so a
  // property keeps its old value unless it is cleared separately.
  QObject::connect(field, &QLineEdit::textChanged, field,
                   [&property](const QString& text) { property = text.toStdString(); });
  return field;
}

// The same year-month-day form that PMyear_Change builds from a bare year, so the stored dates
// look alike whichever of the two wrote them. An invalid date gives an empty text.
std::string DateText(const QDate& d) { return d.toString("yyyy-MM-dd").toStdString(); }

// window() gives the outermost widget around the page, here the wizard dialog. A page that stands
// on its own is its own window, and then nothing is closed.
void CloseWizard(QWidget* page) {
  if (QWidget* w = page->window(); w && w != page) w->close();
}

}  // namespace

QString ManualImportFileFilter() {
  // One set of all three kinds first: a filter of one kind would drop the
  // typed names of the other two.
  return "CSV, XLS of XLSX (*.csv *.xls *.xlsx *.CSV *.XLS *.XLSX);;Comma Separated Values (*.csv);;"
         "Excel 97-2003 (*.xls);;Excel Workbook (*.xlsx)";
}

// Tests each file in the order existence, kind, opening, and reports only the first reason that
// applies. Every name starts with a line break, so the message is one heading with a line per
// file; a missing a.csv adds the line "a.csv bestaat niet".
std::string UnreadableChoices(const std::vector<std::string>& files) {
  std::string names;
  for (const std::string& f : files) {
    // With an error code the existence test does not throw on a path it cannot look at; such a
    // path counts as not being a regular file.
    std::error_code ec;
    const std::filesystem::path path(f);
    std::string why;
    if (!std::filesystem::is_regular_file(path, ec)) why = "bestaat niet";
    else if (KindOfLineFile(path) == LineFileKind::Other) why = "is geen CSV-, XLS- of XLSX-bestand";
    else if (std::ifstream probe(path, std::ios::binary); !probe) why = "kan niet worden geopend";
    if (!why.empty()) names += "\n" + path.filename().string() + " " + why;
  }
  return names.empty() ? std::string() : "Deze bestanden kunnen niet worden ingelezen:" + names;
}

std::vector<std::string> ChooseWithDialog(QWidget* parent, const FileRequest& request) {
  QFileDialog dialog(parent, QString::fromStdString(request.title));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setNameFilter(ManualImportFileFilter());
  dialog.setLabelText(QFileDialog::FileName, "Kies een CSV, XLS of XLSX bestand.");
  // Stays empty when the dialog is cancelled and is emptied again when the choice is refused, so
  // the caller sees both as no choice.
  std::vector<std::string> out;
  if (dialog.exec() != QDialog::Accepted) return out;
  for (const QString& f : dialog.selectedFiles()) out.push_back(QDir::toNativeSeparators(f).toStdString());
  // A chosen file is never left out without a word: the choice is refused
  // as a whole, naming what cannot be read.
  if (const std::string problem = UnreadableChoices(out); !problem.empty()) {
    Notifier().Message(problem);
    out.clear();
  }
  return out;
}

// ---- company data ----

ContainerWIZARD01::ContainerWIZARD01(QWidget* parent) : QWidget(parent) {
  resize(616, 572);
  auto* top = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  head->addWidget(Bold(new QLabel("Algemene gegevens", this)));
  head->addStretch();
  PBannuleren = new QPushButton("Annuleren", this);
  head->addWidget(PBannuleren);
  top->addLayout(head);
  auto* box = Bold(new QGroupBox("Geef algemene informatie op:", this));
  top->addWidget(box, 1);
  auto* form = new QFormLayout(box);

  // The page opens with empty fields, so the properties they feed start empty.
  for (std::string* p : {&M::sMICompanyName, &M::sMICompanyID, &M::sMICompanyKvK, &M::sMIfiscalID,
                         &M::sMIstreetname, &M::sMIpc, &M::sMIcity, &M::sMIsoftware})
    p->clear();

  // Bound after the properties were cleared above, so field and property begin equal and stay so
  // with every edit.
  TFcompanyName = BoundField(M::sMICompanyName, box);
  TFcompanyID = BoundField(M::sMICompanyID, box);
  TFcompanyKvK = BoundField(M::sMICompanyKvK, box);
  PMyear = new QComboBox(box);
  DateStartpicker = new QDateEdit(box);
  DateEndpicker = new QDateEdit(box);
  for (QDateEdit* d : {DateStartpicker, DateEndpicker}) {
    d->setCalendarPopup(false);
    d->setDisplayFormat("yyyy-MM-dd");
  }
  PMcur = new QComboBox(box);
  LBcurname = new QLabel(box);
  TFfiscalID = BoundField(M::sMIfiscalID, box);
  TFstreetname = BoundField(M::sMIstreetname, box);
  TFpc = BoundField(M::sMIpc, box);
  TFcity = BoundField(M::sMIcity, box);
  PMcountry = new QComboBox(box);
  LBcountryname = new QLabel(box);
  TFsoftware = BoundField(M::sMIsoftware, box);

  const auto withName = [box](QWidget* w, QLabel* name) {
    auto* row = new QWidget(box);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(w);
    l->addWidget(name, 1);
    return row;
  };
  form->addRow("Company Name (*)", TFcompanyName);
  form->addRow("CompanyID (*)", TFcompanyID);
  form->addRow("CommerceNr", TFcompanyKvK);
  form->addRow("FiscalYear", PMyear);
  form->addRow("StartDate", DateStartpicker);
  form->addRow("EndDate", DateEndpicker);
  form->addRow("Currency", withName(PMcur, LBcurname));
  form->addRow("Fiscal ID", TFfiscalID);
  form->addRow("StreetName", TFstreetname);
  form->addRow("PostalCode", TFpc);
  form->addRow("City", TFcity);
  form->addRow("Country", withName(PMcountry, LBcountryname));
  form->addRow("Software", TFsoftware);

  // A date edited by hand replaces the one derived from the year. It lasts until another year is
  // picked, because PMyear_Change sets both dates anew.
  connect(DateStartpicker, &QDateEdit::dateChanged, this, [](const QDate& d) { M::sMIStartDate = DateText(d); });
  connect(DateEndpicker, &QDateEdit::dateChanged, this, [](const QDate& d) { M::sMIEndDate = DateText(d); });
  connect(PBannuleren, &QPushButton::clicked, this, [this] { CloseWizard(this); });

  // Each list begins with its default, then the whole reference list.
  PMcur->addItem("EUR");
  PMcountry->addItem("NL");
  // Called by hand because the signals are connected only further down. This puts the default's
  // name in the label and its code in the module variable even if the user never touches the list.
  PMcur_Change();
  PMcountry_Change();
  // Adding these does not move the selection, which already stands on the default. A code that
  // occurs twice does no harm to the result, since only its text is used.
  for (const std::string& code : ISOloader::sCURISOCODE) PMcur->addItem(QString::fromStdString(code));
  for (const std::string& code : ISOloader::sLANDISOCODE) PMcountry->addItem(QString::fromStdString(code));
  connect(PMcur, &QComboBox::currentIndexChanged, this, [this] { PMcur_Change(); });
  connect(PMcountry, &QComboBox::currentIndexChanged, this, [this] { PMcountry_Change(); });

  const int year = QDate::currentDate().year();
  // Newest first, so index 0 is the current year. In 2024 the list would run from 2024 down to
  // 1980.
  for (int y = year; y >= 1980; --y) PMyear->addItem(QString::number(y));
  connect(PMyear, &QComboBox::currentIndexChanged, this, [this] { PMyear_Change(); });
  PMyear->setCurrentIndex(0);
  // The index was already 0 after filling, so setting it to 0 sends no signal. Without this call
  // the dates and the fiscal year would not be filled in until the user picked another year.
  PMyear_Change();
}

void ContainerWIZARD01::PMyear_Change() {
  const QString y = PMyear->currentText();
  DateStartpicker->setDate(QDate::fromString(y + "-01-01", "yyyy-MM-dd"));
  DateEndpicker->setDate(QDate::fromString(y + "-12-31", "yyyy-MM-dd"));
  // Choosing 2023 gives 2023, 2023-01-01 and 2023-12-31. The dates are stored here as well because
  // dateChanged stays silent when a date field already shows the date being set, and the variables
  // would then depend on what was there before.
  M::sMIFiscalYear = y.toStdString();
  M::sMIStartDate = M::sMIFiscalYear + "-01-01";
  M::sMIEndDate = M::sMIFiscalYear + "-12-31";
}

void ContainerWIZARD01::PMcur_Change() {
  const std::string code = PMcur->currentText().toStdString();
  LBcurname->setText(QString::fromStdString(ISOloader::sISOcurNAME(code)));
  // The code is stored, such as EUR; the full name only goes to the label beside the list.
  M::sMICurrency = code;
}

void ContainerWIZARD01::PMcountry_Change() {
  const std::string code = PMcountry->currentText().toStdString();
  LBcountryname->setText(QString::fromStdString(ISOloader::sISOcountryNAME(code)));
  M::sMIcountry = code;
}

// ---- source files ----

ContainerWIZARD02::ContainerWIZARD02(FileChooser chooser, QWidget* parent)
    : QWidget(parent), chooser_(chooser ? std::move(chooser) : FileChooser(ChooseWithDialog)) {
  resize(620, 428);
  auto* top = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  auto* group = Bold(new QGroupBox("Bestanden selecteren", this));
  PBselMUTATIES = new QPushButton("Mutatie bestand", group);
  TFmutaties = new QLineEdit(group);
  auto* options = new QLabel("Optioneel ook grootboek en relatietabel", group);
  PBselGROOTBOEK = new QPushButton("Grootboek tabel", group);
  TFgrootboek = new QLineEdit(group);
  PBselRELATIES = new QPushButton("Relatie tabel", group);
  TFrelaties = new QLineEdit(group);
  PBstartImport = new QPushButton("Start importeren", group);
  CBmultipleBestanden = new QCheckBox("Meerdere bestanden", group);
  CBskipfirstrow = new QCheckBox("Negeer eerste rij volgende bestanden", group);
  head->addWidget(Bold(new QLabel("Bron bestanden selecteren", this)));
  head->addStretch();
  PBannuleren = new QPushButton("Annuleren", this);
  head->addWidget(PBannuleren);
  top->addLayout(head);
  top->addWidget(group, 1);

  // Read-only, so a path can get here only through the chooser, and the field shows what was
  // stored with it.
  for (QLineEdit* f : {TFmutaties, TFgrootboek, TFrelaties}) f->setReadOnly(true);
  CBskipfirstrow->setChecked(true);
  // The option concerns the second and later files, so it can be changed only while several files
  // may be chosen. Disabling it again keeps its last state.
  CBskipfirstrow->setEnabled(false);
  // Set by hand because the toggled signal is connected only at the end of this constructor; the
  // variable must match the box, which starts checked.
  M::bMANSkipFirstRow = true;

  auto* grid = new QGridLayout(group);
  grid->addWidget(PBselMUTATIES, 0, 0);
  grid->addWidget(TFmutaties, 0, 1);
  grid->addWidget(CBmultipleBestanden, 1, 0);
  grid->addWidget(CBskipfirstrow, 1, 1);
  grid->addWidget(options, 2, 0, 1, 2);
  grid->addWidget(PBselGROOTBOEK, 3, 0);
  grid->addWidget(TFgrootboek, 3, 1);
  grid->addWidget(PBselRELATIES, 4, 0);
  grid->addWidget(TFrelaties, 4, 1);
  grid->setRowStretch(5, 1);
  grid->addWidget(PBstartImport, 6, 1, Qt::AlignRight);
  grid->setColumnStretch(1, 1);

  connect(PBselMUTATIES, &QPushButton::clicked, this, [this] { PBselMUTATIES_Action(); });
  connect(PBselGROOTBOEK, &QPushButton::clicked, this, [this] { PBselGROOTBOEK_Action(); });
  connect(PBselRELATIES, &QPushButton::clicked, this, [this] { PBselRELATIES_Action(); });
  connect(PBstartImport, &QPushButton::clicked, this, [this] { PBstartImport_Action(); });
  connect(PBannuleren, &QPushButton::clicked, this, [this] { PBannuleren_Action(); });
  connect(CBmultipleBestanden, &QCheckBox::toggled, this, [this](bool on) { CBskipfirstrow->setEnabled(on); });
  connect(CBskipfirstrow, &QCheckBox::toggled, this, [](bool on) { M::bMANSkipFirstRow = on; });
}

std::vector<std::string> ContainerWIZARD02::Choose(const std::string& title, bool multiple) {
  // chooser_ always holds a function: the constructor puts ChooseWithDialog in place of an empty
  // one, which could not be called.
  std::vector<std::string> chosen = chooser_(this, {title, multiple});
  if (chosen.empty()) Notifier().Message("Geen bestand geselecteerd.");
  return chosen;
}

void ContainerWIZARD02::PBselMUTATIES_Action() {
  const auto chosen = Choose("Selecteer een mutatiebestand", CBmultipleBestanden->isChecked());
  // An empty answer leaves the field and the stored files as they were, so cancelling keeps the
  // earlier choice. The two handlers below do the same.
  if (chosen.empty()) return;
  TFmutaties->setText(QString::fromStdString(chosen.front()));
  // Replaces the earlier list instead of adding to it. After choosing a.csv and b.csv the field
  // shows only a.csv, but both are stored, in the order the chooser gave them.
  M::fMutationFilelocation.assign(chosen.begin(), chosen.end());
}

void ContainerWIZARD02::PBselGROOTBOEK_Action() {
  const auto chosen = Choose("Selecteer grootboektabel bestand", false);
  if (chosen.empty()) return;
  TFgrootboek->setText(QString::fromStdString(chosen.front()));
  M::fLedgerFilelocation = chosen.front();
}

void ContainerWIZARD02::PBselRELATIES_Action() {
  const auto chosen = Choose("Selecteer relatietabel bestand", false);
  if (chosen.empty()) return;
  TFrelaties->setText(QString::fromStdString(chosen.front()));
  M::fCustSuplFilelocation = chosen.front();
}

void ContainerWIZARD02::PBstartImport_Action() {
  // The ledger and relation tables are optional, so only the mutation files are tested.
  if (M::fMutationFilelocation.empty()) {
    Notifier().Message("Selecteer minimaal bestand met mutaties om te kunnen importeren!");
    return;
  }
  // Set before the window closes, so the answer is already there when the dialog ends.
  ADF::sSHARE = std::string("ok");
  CloseWizard(this);
}

void ContainerWIZARD02::PBannuleren_Action() {
  ADF::sSHARE = std::string();
  CloseWizard(this);
}

// ---- the wizard ----

WindowManualImport::WindowManualImport(QWidget* parent, FileChooser chooser, QIcon left, QIcon right)
    : QDialog(parent) {
  setWindowTitle("Manuele import wizard");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(982, 658);
  setModal(true);

  // Both pages are made without a parent; adding them to the stacked widget below hands them over
  // to it, and they are deleted with the window.
  page1 = new ContainerWIZARD01;
  page2 = new ContainerWIZARD02(std::move(chooser));
  // Page one clears its own text properties in its constructor, but page two leaves the file
  // choices alone. Without these resets a new wizard could start an import with files from the
  // previous one while its fields are empty.
  M::fMutationFilelocation.clear();
  M::fLedgerFilelocation.reset();
  M::fCustSuplFilelocation.reset();

  PagePanelWIZARD = new QStackedWidget(this);
  PagePanelWIZARD->setGeometry(10, 9, 961, 576);
  PagePanelWIZARD->addWidget(page1);
  PagePanelWIZARD->addWidget(page2);
  PagePanelWIZARD->setCurrentIndex(0);

  BBleft = new QToolButton(this);
  BBleft->setIcon(left);
  BBleft->setIconSize(QSize(40, 40));
  BBleft->setGeometry(10, 598, 50, 50);
  BBright = new QToolButton(this);
  BBright->setIcon(right);
  BBright->setIconSize(QSize(40, 40));
  BBright->setGeometry(921, 598, 50, 50);
  LBprogress = new QLabel("Stap 1 van 2 - Algemene informatie", this);
  QFont f = LBprogress->font();
  f.setPointSize(20);
  f.setBold(true);
  LBprogress->setFont(f);
  LBprogress->setAlignment(Qt::AlignCenter);
  // The window has a fixed size, so positions are plain numbers. The label runs from 70 to 911,
  // ten pixels clear of the left button, which ends at 60, and of the right one, which starts at
  // 921.
  LBprogress->setGeometry(70, 598, 841, 50);

  connect(BBleft, &QToolButton::clicked, this, [this] { BBleft_Pressed(); });
  connect(BBright, &QToolButton::clicked, this, [this] { BBright_Pressed(); });
}

void WindowManualImport::BBleft_Pressed() {
  // Held at 0, so pressing left on the first page changes nothing. iPanel and the index of the
  // stacked widget must agree, because the check and the caption go by iPanel.
  iPanel = std::max<std::int64_t>(iPanel - 1, 0);
  UpdateProgress();
  PagePanelWIZARD->setCurrentIndex(0);
}

void WindowManualImport::BBright_Pressed() {
  // Tested only when leaving the first page. A refusal returns before iPanel changes, so page and
  // caption stay as they are.
  if (iPanel == 0 && (M::sMICompanyName.empty() || M::sMICompanyID.empty())) {
    Notifier().Message("Geef minimaal CompanyName en CompanyID op!");
    return;
  }
  // Held at 1, the last page. The page index below is fixed too, so a third page would need both
  // places changed.
  iPanel = std::min<std::int64_t>(iPanel + 1, 1);
  UpdateProgress();
  PagePanelWIZARD->setCurrentIndex(1);
}

void WindowManualImport::UpdateProgress() {
  if (iPanel == 0) LBprogress->setText("Stap 1 van 2 - Algemene informatie");
  else if (iPanel == 1) LBprogress->setText("Stap 2 van 2 - Bestanden selecteren en importeren");
}

}  // namespace sorvex::manualimport::ui
