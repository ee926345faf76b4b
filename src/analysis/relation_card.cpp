/*
 * Builds a two-column table of labels and values for one relation from three tables of the working
 * database. Own data, addresses and bank accounts are read in turn, each in a block whose
 * statement ends before the next begins, with the relation bound as a parameter. Values pass
 * through one helper that leaves out empty ones, so the number of lines varies and the row count
 * is settled last.
 */
#include <cstdio>

#include "analysis/adf_analyse.h"
#include "analysis/analysis_runner.h"
#include "core/text.h"

using sorvex::db::Statement;

namespace {

constexpr const char* kRelationColumns[] = {"custSupName", "custSupTp",   "contact",
                                            "telephone",   "fax",         "eMail",
                                            "website",     "commerceNr",  "taxRegistrationCountry",
                                            "taxRegIdent", "relationshipID"};
constexpr const char* kAddressColumns[] = {"streetname", "number",     "numberExtension", "property",
                                           "city",       "postalCode", "region",          "country"};

// Label and value go in as a pair because the card is a flat list of cells under two heads;
// pushing only one would shift every later line.
void AddLine(Dataset& card, std::string label, std::string_view value) {
  if (value.empty()) return;
  card.sData.push_back(label);
  card.sData.push_back(value);
}

// The first name lands in result column 0 and the listed ones from 1 on, so readers add 1 to their
// index: city, at i = 4, is read from column 5.
template <size_t N>
std::string SelectList(const char* first, const char* const (&columns)[N]) {
  std::string out = sorvex::db::quoteIdent(first);
  for (const char* c : columns) out += ", " + sorvex::db::quoteIdent(c);
  return out;
}

}  // namespace

// The card is not limited to a company or year: the relation's own data come
// from its first current row, its addresses and bank accounts from all.
Dataset ADFanalyse::DSrelationDetails(const std::string& relation) {
  Dataset card;
  sorvex::db::Connection c;
  try {
    c = sorvex::analysis::OpenWorkingDatabase(fDatabase);
  } catch (const sorvex::db::Error&) {
    return card;
  }
  card.AddHead("Element", kTypeText);
  card.AddHead("Inhoud", kTypeText);

  {
    Statement st = c.prepare("SELECT " + SelectList("custSupID", kRelationColumns) +
                             " FROM Relaties WHERE CUSTstatus = 'C' AND custSupID = ?");
    st.bind(1, relation);
    // A relation without a current row still shows its addresses and banks.
    if (st.step()) {
      for (size_t i = 0; i < std::size(kRelationColumns); ++i)
        AddLine(card, kRelationColumns[i], st.getTextView(static_cast<int>(i) + 1));
    }
  }
  {
    Statement st = c.prepare("SELECT " + SelectList("ADRESsoort", kAddressColumns) +
                             " FROM Adressen WHERE ADRESstatus = 'C' AND custSupID = ?");
    st.bind(1, relation);
    while (st.step()) {
      // Any sort other than S, an empty one included, is labelled as postal, so city becomes
      // STREETcity or POSTALcity.
      const std::string prefix = sorvex::EqualsNoCase(st.getTextView(0), "S") ? "STREET" : "POSTAL";
      for (size_t i = 0; i < std::size(kAddressColumns); ++i)
        AddLine(card, prefix + kAddressColumns[i], st.getTextView(static_cast<int>(i) + 1));
    }
  }
  {
    Statement st = c.prepare("SELECT bankAccNr FROM Bankrekeningen WHERE BANKstatus = 'C' AND custSupID = ?");
    st.bind(1, relation);
    int position = 0;
    while (st.step()) {
      // A row without a number still takes its place in the numbering.
      ++position;
      char label[32];
      // Pads to two digits: the third row gives bankAccNr03, the hundredth bankAccNr100.
      std::snprintf(label, sizeof label, "bankAccNr%02d", position);
      AddLine(card, label, st.getTextView(0));
    }
  }
  card.UpdateRowcount();
  return card;
}
