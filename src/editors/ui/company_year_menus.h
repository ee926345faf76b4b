#pragma once
// The company and fiscal-year pop-ups of the editors and the lists they
// fill with a header row.
#include <QComboBox>
#include <QStringList>
#include <QTreeWidget>
#include <initializer_list>
#include <string>

#include "editors/company_year_choices.h"

namespace sorvex::ui {

// Replaces the entries when the database could be opened, choosing the first.
void FillCompanyYearMenus(QComboBox* company, QComboBox* year, const editors::CompanyYearChoices& choices);

// A menu's chosen text and index ("" and -1 without a choice).
struct MenuChoice {
  std::string text;
  long long index = -1;
};
MenuChoice ChosenEntry(const QComboBox* menu);

// Empties the list and gives it a header row with these columns and widths.
void ResetList(QTreeWidget* list, const QStringList& heads, std::initializer_list<int> widths);

}  // namespace sorvex::ui
