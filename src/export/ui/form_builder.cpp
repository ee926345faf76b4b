/*
 * Turns the entries of FormModule::FormData into one column of Qt widgets and copies each user
 * edit back into the entry it came from. Buildform stamps every editable control with its entry's
 * position in that list, and the control's change handler uses the position to find the entry,
 * store the new value as text and mark it changed. Controls and list are tied by position alone,
 * so replacing or reordering the list calls for a new Buildform. The first show also builds the
 * form, even when Buildform ran before.
 */
#include "export/ui/form_builder.h"

#include <QLabel>

#include "core/text.h"
#include "export/form_module.h"

namespace sorvex::ui {

namespace {

// Uses at(), so a position outside the list throws std::out_of_range; a negative one turns into a
// huge size_t and is refused as well.
autoexport::FormInfo& Entry(std::int64_t position) { return FormModule::FormData.at(static_cast<size_t>(position)); }

constexpr int kLeft = 20, kTop = 20, kWidth = 600, kHeight = 20, kAreaHeight = 150;

}  // namespace

formTextAreaClass::formTextAreaClass(QWidget* parent) : QPlainTextEdit(parent) {}

// The start value in sFormWaarde is left alone. bChanged stays set even when the user types the
// old text back.
void formTextAreaClass::Event_TextChanged() {
  auto& e = Entry(iFormIndex);
  e.sFormWaardeUpdated = toPlainText().toStdString();
  e.bChanged = true;
}

formTextFieldClass::formTextFieldClass(QWidget* parent) : QLineEdit(parent) {}

void formTextFieldClass::Event_TextChanged() {
  auto& e = Entry(iFormIndex);
  e.sFormWaardeUpdated = text().toStdString();
  e.bChanged = true;
}

formCheckBoxClass::formCheckBoxClass(QWidget* parent) : QCheckBox(parent) {}

void formCheckBoxClass::Event_ValueChanged() {
  auto& e = Entry(iFormIndex);
  e.sFormWaardeUpdated = isChecked() ? "true" : "false";
  e.bChanged = true;
}

HulpForm::HulpForm(QWidget* parent) : QWidget(parent) {
  setGeometry(0, 0, 400, 788);
  setAutoFillBackground(false);
}

// Qt sends a show event again after each hide. Building on the first one only keeps later shows
// from throwing away the controls and what was typed in them.
void HulpForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (opened_) return;
  opened_ = true;
  Buildform();
}

// Deletes at once, so it must not run from inside a signal of one of these controls. Deleting a
// child also takes it out of its Qt parent; clearing the vectors drops the dangling pointers.
void HulpForm::EmptyForm() {
  for (QLabel* l : formHead) delete l;
  for (QLabel* l : formLabel) delete l;
  for (auto* c : formTextArea) delete c;
  for (auto* c : formTextField) delete c;
  for (auto* c : formCheckBox) delete c;
  formHead.clear();
  formLabel.clear();
  formTextArea.clear();
  formTextField.clear();
  formCheckBox.clear();
}

void HulpForm::Buildform() {
  EmptyForm();
  // Each control moves this down by its own height plus a gap: a HEAD at 20 advances 45, a CB at
  // 65 advances 35, and the next control starts at 100.
  int top = kTop;
  for (size_t i = 0; i < FormModule::FormData.size(); ++i) {
    autoexport::FormInfo& entry = FormModule::FormData[i];
    const QString label = QString::fromStdString(entry.sFormLabel);
    const QString value = QString::fromStdString(entry.sFormWaarde);
    const auto index = static_cast<std::int64_t>(i);
    QWidget* made = nullptr;
    int advance = 0;
    if (EqualsNoCase(entry.sFormType, "HEAD")) {
      auto* l = new QLabel(label, this);
      QFont f = l->font();
      f.setBold(true);
      f.setPointSize(16);
      l->setFont(f);
      l->setGeometry(kLeft, top, kWidth, kHeight);
      formHead.push_back(l);
      // The entry gets its position among the controls of its own kind, while a control's
      // iFormIndex is the position in FormData. For HEAD, CB, CB the last entry holds 1 and its
      // check box holds 2.
      entry.iFormIndex = static_cast<std::int64_t>(formHead.size()) - 1;
      made = l;
      advance = kHeight + 25;
    } else if (EqualsNoCase(entry.sFormType, "LABEL")) {
      auto* l = new QLabel(label, this);
      QFont f = l->font();
      f.setBold(true);
      f.setItalic(true);
      l->setFont(f);
      l->setGeometry(kLeft, top, kWidth, kHeight);
      formLabel.push_back(l);
      entry.iFormIndex = static_cast<std::int64_t>(formLabel.size()) - 1;
      made = l;
      advance = kHeight + 5;
    } else if (EqualsNoCase(entry.sFormType, "TA")) {
      auto* c = new formTextAreaClass(this);
      c->setPlainText(value);
      c->setGeometry(kLeft, top, kWidth, kAreaHeight);
      c->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      c->iFormIndex = index;
      // Linked after its start text, which is no edit.
      QObject::connect(c, &QPlainTextEdit::textChanged, c, [c] { c->Event_TextChanged(); });
      formTextArea.push_back(c);
      entry.iFormIndex = static_cast<std::int64_t>(formTextArea.size()) - 1;
      made = c;
      advance = kAreaHeight + 15;
    } else if (EqualsNoCase(entry.sFormType, "TF")) {
      auto* c = new formTextFieldClass(this);
      c->setText(value);
      c->setGeometry(kLeft, top, kWidth, kHeight);
      c->iFormIndex = index;
      QObject::connect(c, &QLineEdit::textChanged, c, [c] { c->Event_TextChanged(); });
      formTextField.push_back(c);
      entry.iFormIndex = static_cast<std::int64_t>(formTextField.size()) - 1;
      made = c;
      advance = kHeight + 15;
    } else if (EqualsNoCase(entry.sFormType, "CB")) {
      auto* c = new formCheckBoxClass(this);
      // Any value but "true", in whatever case, leaves the box unticked, an empty one included.
      c->setChecked(EqualsNoCase(entry.sFormWaarde, "true"));
      c->setText(label);
      c->setGeometry(kLeft, top, kWidth, kHeight);
      c->iFormIndex = index;
      QObject::connect(c, &QCheckBox::toggled, c, [c] { c->Event_ValueChanged(); });
      formCheckBox.push_back(c);
      entry.iFormIndex = static_cast<std::int64_t>(formCheckBox.size()) - 1;
      made = c;
      advance = kHeight + 15;
    }
    // An entry of another type gets no control and takes no space.
    if (!made) continue;
    // A child added to a parent that is already visible stays hidden until it is shown itself.
    made->show();
    top += advance;
  }
}

}  // namespace sorvex::ui
