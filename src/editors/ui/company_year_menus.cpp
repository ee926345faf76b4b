/*
 * Fills the company and fiscal-year menus from loaded choices, reads back the chosen entry and
 * resets list widgets to a given header. The widgets are passed in and changed in place.
 */
#include "editors/ui/company_year_menus.h"

#include <QHeaderView>

namespace sorvex::ui {

void FillCompanyYearMenus(QComboBox* company, QComboBox* year, const editors::CompanyYearChoices& choices) {
  if (!choices.opened) return;
  for (const auto& [menu, entries] : {std::pair{company, &choices.companies}, std::pair{year, &choices.years}}) {
    menu->clear();
    for (const auto& e : *entries) menu->addItem(QString::fromStdString(e));
    if (menu->count() > 0) menu->setCurrentIndex(0);
  }
  if (choices.opening) {
    const int c = company->findText(QString::fromStdString(choices.opening->first), Qt::MatchExactly);
    const int y = year->findText(QString::fromStdString(choices.opening->second), Qt::MatchExactly);
    // Both entries must be present; moving only one menu would show a pair that is not the opening
    // one, so otherwise both stay on their first entry.
    if (c >= 0 && y >= 0) {
      company->setCurrentIndex(c);
      year->setCurrentIndex(y);
    }
  }
}

MenuChoice ChosenEntry(const QComboBox* menu) { return {menu->currentText().toStdString(), menu->currentIndex()}; }

void ResetList(QTreeWidget* list, const QStringList& heads, std::initializer_list<int> widths) {
  list->clear();
  list->setColumnCount(static_cast<int>(heads.size()));
  list->setHeaderHidden(false);
  list->setHeaderLabels(heads);
  list->header()->setSectionResizeMode(QHeaderView::Interactive);
  int i = 0;
  for (int w : widths) list->setColumnWidth(i++, w);
}

}  // namespace sorvex::ui
