#pragma once
// A one-column form built at run time from FormModule::FormData, and the
// field controls that write every edit back into their entry at once.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <cstdint>
#include <vector>

class QLabel;

namespace sorvex::ui {

class formTextAreaClass : public QPlainTextEdit {
 public:
  explicit formTextAreaClass(QWidget* parent);
  std::int64_t iFormIndex = 0;  // the entry's position in FormData
  void Event_TextChanged();
};

class formTextFieldClass : public QLineEdit {
 public:
  explicit formTextFieldClass(QWidget* parent);
  std::int64_t iFormIndex = 0;
  void Event_TextChanged();
};

class formCheckBoxClass : public QCheckBox {
 public:
  explicit formCheckBoxClass(QWidget* parent);
  std::int64_t iFormIndex = 0;
  void Event_ValueChanged();
};

class HulpForm : public QWidget {
 public:
  explicit HulpForm(QWidget* parent = nullptr);

  // Empties the form and lays out one control per entry; the container's
  // own size stays as it is.
  void Buildform();
  void EmptyForm();

  std::vector<QLabel*> formHead, formLabel;
  std::vector<formTextAreaClass*> formTextArea;
  std::vector<formTextFieldClass*> formTextField;
  std::vector<formCheckBoxClass*> formCheckBox;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool opened_ = false;
};

}  // namespace sorvex::ui
