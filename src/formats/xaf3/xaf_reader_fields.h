#pragma once
// The fields XAF 3 and XAF 4.0 name alike, section by section: each reader
// builds its maps from these lists and its own.
#include <span>

#include "formats/xml/financial_fields.h"

namespace sorvex::xaf {

using Fields = std::span<const xmlimport::Field>;

// Header: year, dates, currency and the software that wrote the file.
extern const Fields kHeaderFields;
// The company's name and tax registration, stored in the header.
extern const Fields kCompanyFields;
// The country of a relation's address, as a country code.
extern const Fields kRelationCountryField;
// The country of the company's own address, as written.
extern const Fields kCompanyCountryField;
extern const Fields kRelationFields;
// Ledger accounts, VAT codes and periods: matched by field name alone,
// whatever item is open.
extern const Fields kMasterItemFields;
extern const Fields kOpeningBalanceFields;
extern const Fields kOpeningLineFields;
extern const Fields kJournalFields;
extern const Fields kTransactionFields;
extern const Fields kLineFields;
// A line's currency and vat: a VAT field goes to the line and to the line's
// VAT row.
extern const Fields kLineDetailFields;

}  // namespace sorvex::xaf
