/*
 * Builds one inserter per financial table from that table's name and column list, all on the same
 * connection and with the same notes. The two gather methods hang a callback on the line and
 * transaction inserters, so references and numbers are collected while rows are stored. They have
 * to be called before the first row they should see.
 */
#include "formats/xml/financial_rows.h"

#include <optional>

#include "database/consistency_checks.h"

namespace sorvex::xmlimport {

namespace {
// A template because each column list is an array of its own length; the span brings them to one
// type. It may outlive this call, since the lists are constants at namespace scope.
template <typename Columns>
RowInserter make(db::Connection& conn, std::string_view table, const Columns& columns, ImportNotes* notes) {
  return RowInserter(conn, table, std::span<const std::string_view>(columns.data(), columns.size()), notes);
}
}  // namespace

FinancialInserters::FinancialInserters(db::Connection& conn, ImportNotes* notes)
    : algemeen(make(conn, Algemeen::kTable, Algemeen::kColumns, notes)),
      adressen(make(conn, Adressen::kTable, Adressen::kColumns, notes)),
      relaties(make(conn, Relaties::kTable, Relaties::kColumns, notes)),
      bankrekeningen(make(conn, Bankrekeningen::kTable, Bankrekeningen::kColumns, notes)),
      logboek(make(conn, Logboek::kTable, Logboek::kColumns, notes)),
      grootboek(make(conn, Grootboek::kTable, Grootboek::kColumns, notes)),
      basics(make(conn, Basics::kTable, Basics::kColumns, notes)),
      btwcodes(make(conn, BTWcodes::kTable, BTWcodes::kColumns, notes)),
      perioden(make(conn, Perioden::kTable, Perioden::kColumns, notes)),
      subadministratie(make(conn, Subadministratie::kTable, Subadministratie::kColumns, notes)),
      subadmregel(make(conn, Subadmregel::kTable, Subadmregel::kColumns, notes)),
      dagboek(make(conn, Dagboek::kTable, Dagboek::kColumns, notes)),
      transacties(make(conn, Transacties::kTable, Transacties::kColumns, notes)),
      transactieregels(make(conn, Transactieregels::kTable, Transactieregels::kColumns, notes)),
      btwdetails(make(conn, BTWdetails::kTable, BTWdetails::kColumns, notes)) {}

void FinancialInserters::gatherLineReferences(database::LineReferences& lines) {
  // The callback keeps a reference to `lines`, so that object must live for as long as this
  // inserter stores rows.
  transactieregels.onStored([&lines](const Record& row) {
    namespace L = Transactieregels;
    const auto value = [&row](int column) {
      // An unset column goes on as no value, which keeps it apart from a column set to an empty
      // text.
      return row.isSet(column) ? std::optional<std::string_view>(row.get(column)) : std::nullopt;
    };
    // The five arguments share one type, so the compiler does not notice two that are swapped.
    lines.add(value(L::custSupID), value(L::jrnID), value(L::accID), value(L::fiscalYear), value(L::companyIdent));
  });
}

void FinancialInserters::gatherTransactionNumbers(TransactionNumbers& numbers) {
  transacties.onStored([&numbers](const Record& row) {
    namespace T = Transacties;
    numbers.add(row.get(T::jrnID), row.get(T::nr), row.get(T::companyIdent), row.get(T::fiscalYear));
  });
}

}  // namespace sorvex::xmlimport
