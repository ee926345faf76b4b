/*
 * Checks how the job starters take their input from the main window and how they word a file
 * dialog's filter. The starter is built on a window holding the named controls and is asked again
 * after they change, so its answers must follow the current state. Without a window it must still
 * answer, with empty defaults.
 */
#include "jobs/ui/job_starters_ui.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using sorvex::jobs::FileDialogSpec;
using sorvex::jobs::ui::WindowStarterUi;

TEST(StarterWindows, MainWindowChoicesAreReadFromItsControls) {
  // Owns the controls created below: as its children they are deleted with it.
  QWidget main;
  main.setGeometry(100, 50, 1000, 700);
  auto* multiple = new QCheckBox("Multiple auditfiles samenvoegen", &main);
  multiple->setObjectName("RBmultiple");
  auto* relation = new QCheckBox("D/C type toevoegen aan relatie (ADF)", &main);
  relation->setObjectName("RBrelatie");
  QRadioButton* buttons[3];
  const char* names[] = {"RB1adf", "RBxaf32", "RBdatabase"};
  for (int i = 0; i < 3; ++i) {
    buttons[i] = new QRadioButton(names[i], &main);
    buttons[i]->setObjectName(names[i]);
  }
  buttons[0]->setChecked(true);

  WindowStarterUi ui(&main);
  EXPECT_FALSE(ui.MultipleChecked());
  EXPECT_FALSE(ui.RelationTypeChecked());
  EXPECT_EQ(ui.SelectedExportButton(), "RB1adf");
  multiple->setChecked(true);
  relation->setChecked(true);
  // Radio buttons under one parent exclude each other, so this also unchecks the first.
  buttons[1]->setChecked(true);
  EXPECT_TRUE(ui.MultipleChecked());
  EXPECT_TRUE(ui.RelationTypeChecked());
  EXPECT_EQ(ui.SelectedExportButton(), "RBxaf32");
  const auto r = ui.MainWindowRect();
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.width, 1000);
  EXPECT_EQ(r.height, 700);

  WindowStarterUi none(nullptr);
  EXPECT_FALSE(none.MultipleChecked());
  EXPECT_EQ(none.SelectedExportButton(), "");
  EXPECT_EQ(none.MainWindowRect().width, 0);
}

TEST(StarterWindows, DialogFilterHoldsTheFileType) {
  FileDialogSpec request;
  request.typeName = "auditfiles";
  request.extensions = "adf;xaf;xml;xas;xaa";
  // Each part between semicolons gets "*." in front and a space between, the form Qt expects
  // inside the brackets.
  EXPECT_EQ(sorvex::jobs::ui::NameFilter(request), "auditfiles (*.adf *.xaf *.xml *.xas *.xaa)");
  request.typeName = "XLSX/Excel";
  request.extensions = "xlsx";
  EXPECT_EQ(sorvex::jobs::ui::NameFilter(request), "XLSX/Excel (*.xlsx)");
}

}  // namespace
