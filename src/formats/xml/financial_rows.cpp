#include "formats/xml/financial_rows.h"

namespace sorvex::xmlimport {

namespace {
template <typename Columns>
RowInserter make(db::Connection& conn, std::string_view table, const Columns& columns) {
  return RowInserter(conn, table, std::span<const std::string_view>(columns.data(), columns.size()));
}
}  // namespace

FinancialInserters::FinancialInserters(db::Connection& conn)
    : algemeen(make(conn, Algemeen::kTable, Algemeen::kColumns)),
      adressen(make(conn, Adressen::kTable, Adressen::kColumns)),
      relaties(make(conn, Relaties::kTable, Relaties::kColumns)),
      bankrekeningen(make(conn, Bankrekeningen::kTable, Bankrekeningen::kColumns)),
      logboek(make(conn, Logboek::kTable, Logboek::kColumns)),
      grootboek(make(conn, Grootboek::kTable, Grootboek::kColumns)),
      basics(make(conn, Basics::kTable, Basics::kColumns)),
      btwcodes(make(conn, BTWcodes::kTable, BTWcodes::kColumns)),
      perioden(make(conn, Perioden::kTable, Perioden::kColumns)),
      subadministratie(make(conn, Subadministratie::kTable, Subadministratie::kColumns)),
      subadmregel(make(conn, Subadmregel::kTable, Subadmregel::kColumns)),
      dagboek(make(conn, Dagboek::kTable, Dagboek::kColumns)),
      transacties(make(conn, Transacties::kTable, Transacties::kColumns)),
      transactieregels(make(conn, Transactieregels::kTable, Transactieregels::kColumns)),
      btwdetails(make(conn, BTWdetails::kTable, BTWdetails::kColumns)) {}

}  // namespace sorvex::xmlimport
