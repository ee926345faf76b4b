// The employee card: what the payroll tables hold about one employee (the
// person, addresses, identity documents, income relations and company cars)
// as label, value and explanation rows.
#include <cstdio>
#include <map>
#include <optional>
#include <span>
#include <vector>
#include <string>

#include "analysis/adf_analyse.h"
#include "analysis/numbered_analyses.h"
#include "analysis/analysis_runner.h"
#include "core/payroll_explanations.h"
#include "core/text.h"

using namespace sorvex::analysis;

namespace {

enum class Explain { None, Code, AddressKind };

struct Field {
  const char* column;
  const char* label;
  Explain explain = Explain::None;
  const char* tag = nullptr;  // the explanation's tag when it is a code
};

constexpr Field kPerson[] = {
    {"Persnr", "Persnr"},     {"SofiNr", "SofiNr"},           {"Gebdat", "Gebdatum"},
    {"SignNm", "Achternaam"}, {"Voorl", "Voorletters"},       {"Voorv", "Voorvoegsels"},
    {"Gesl", "Geslacht", Explain::Code, "Gesl"},              {"Nat", "Nationaliteit"},
};

constexpr Field kAddress[] = {
    {"SoortAdres", "SoortAdres", Explain::AddressKind},
    {"Ingdat", "Ingangsdatum"},
    {"Enddat", "Einddatum"},
    {"Locoms", "Locatieomschrijving"},
    {"Straat", "Straat"},
    {"Huisnr", "Huisnr"},
    {"HuisToev", "HuisToev"},
    {"Pc", "Postcode"},
    {"Wnpl", "Woonplaats"},
    {"RegBtl", "Regio"},
    {"LandCd", "Land"},
    {"Landnm", "Landnaam"},
};

constexpr Field kDocument[] = {
    {"SrtLegbCd", "SoortID bewijs ", Explain::Code, "SrtLegbCd"},
    {"NrLegb", "Nr leg bewijs "},
    {"DatAfg", "Datum afgifte "},
    {"DatGtm", "Datum geldig tot "},
    {"PltsAfg", "Plaats van afgifte "},
};

constexpr Field kRelation[] = {
    {"inkVnr", "Inkomstenverhoudingnr."},
    {"NumIV", "Unieke nummer IV."},
    {"BrpOms", "Beroepsomschr."},
    {"Ingdat", "Ingangsdatum"},
    {"Enddat", "Einddatum"},
    {"RdEndDnstvbndOm", "Reden einde dienst"},
    {"CdRdnEindArbov", "CdRdnEindArbov", Explain::Code, "CdRdnEindArbov"},
    {"RdBeeindCd", "RdBeeindCd", Explain::Code, "RdBeeindCd"},
    {"RdnEindFlx", "RdnEindFlx", Explain::Code, "RdnEindFlx"},
    {"SrtInkCd", "SrtInkCd", Explain::Code, "SrtInkCd"},
    {"CAOCd", "CAOCd", Explain::Code, "CAOCd"},
    {"CdCaoInl", "CdCaoInl", Explain::Code, "CdCaoInl"},
    {"AanslnrUWV", "AanslnrUWV", Explain::Code, "AanslnrUWV"},
    {"JrlnTbBzBel", "JrlnTbBzBel", Explain::Code, "JrlnTbBzBel"},
};

// The plate's label has no space before the car number; the country code
// is labelled like the other car fields.
constexpr Field kCar[] = {
    {"Kenteken", "Kenteken"},
    {"Ingdat", "Start datum "},
    {"Enddat", "Einddatum "},
    {"LandCd", "Land "},
    {"GebrAuto", "GebrAuto ", Explain::Code, "GebrAuto"},
    {"CdRdnGnBijt", "CdRdnGnBijt ", Explain::Code, "CdRdnGnBijt"},
    {"CatprijsAuto", "CatprijsAuto "},
    {"Bijtelperc", "Bijtelperc "},
    {"WrdPrGebrAut", "WrdPrGebrAut "},
    {"WrknBijdrAut", "WrknBijdrAut "},
};

// The administration of a card's section; none: every row of the number
// (a database read before the administration was kept).
struct Administration {
  bool kept = false;
  std::optional<std::int64_t> number;
};

// The fields' columns of the employee's rows of a table, in stored order.
sorvex::db::Statement Select(sorvex::db::Connection& c, std::span<const Field> fields, const char* table,
                             const std::string& employee, const Administration& a) {
  std::string sql = "SELECT";
  for (std::size_t i = 0; i < fields.size(); ++i) sql += std::string(i ? ", " : " ") + fields[i].column;
  sql += std::string(" FROM ") + table + " WHERE Persnr = ?" + (a.kept ? " AND administratie IS ?" : "");
  auto st = c.prepare(sql);
  st.bind(1, employee);
  if (a.kept) st.bind(2, a.number);
  return st;
}

constexpr const char* kCardTables[] = {"werknemer", "adressen", "legitimatiebewijs", "inkomstenverhoudingVast",
                                       "auto"};

// The administrations that hold rows of the number, in the order read.
std::vector<Administration> AdministrationsOf(sorvex::db::Connection& c, const std::string& employee) {
  for (const char* t : kCardTables)
    if (!c.columnExists(t, "administratie")) return {Administration{}};
  std::string sql;
  for (const char* t : kCardTables)
    sql += std::string(sql.empty() ? "" : " UNION ") + "SELECT administratie FROM " + t + " WHERE Persnr = ?1";
  auto st = c.prepare(sql + " ORDER BY 1");
  st.bind(1, employee);
  std::vector<Administration> out;
  while (st.step()) out.push_back({true, st.isNull(0) ? std::nullopt : std::optional<std::int64_t>(st.getInt(0))});
  if (out.empty()) out.emplace_back();
  return out;
}

// A group number of at least two digits.
std::string GroupNumber(std::int64_t n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(n));
  return buf;
}

class Card {
 public:
  explicit Card(Dataset& ds) : ds_(ds) {}
  // A blank row: shown only once a later row is written.
  void Skip() { ++row_; }
  void Line(const std::string& label, const std::string& value) {
    ds_.AddCell(label, row_, 1);
    ds_.AddCell(value, row_, 2);
    ds_.AddCell("", row_, 3);
    ++row_;
  }
  // One row per field of the current result row that holds a value.
  void Write(const sorvex::db::Statement& st, std::span<const Field> fields, const std::string& suffix = {}) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::string value = st.getText(static_cast<int>(i));
      if (value.empty()) continue;
      const Field& f = fields[i];
      ds_.AddCell(f.label + suffix, row_, 1);
      ds_.AddCell(value, row_, 2);
      if (f.explain == Explain::Code) {
        ds_.AddCell(DeclaratiesADF::sXASinfo(f.tag, value), row_, 3);
      } else if (f.explain == Explain::AddressKind) {
        ds_.AddCell(sorvex::EqualsNoCase(value, "NL") ? "Binnen Nederland" : "Buiten Nederland", row_, 3);
      } else {
        ds_.AddCell("", row_, 3);
      }
      ++row_;
    }
  }

 private:
  Dataset& ds_;
  std::int64_t row_ = 1;
};

}  // namespace

Dataset ADFanalyse::DSxasWerknemer(const std::string& employee) {
  Dataset ds;
  sorvex::db::Connection c;
  try {
    c = OpenWorkingDatabase(fDatabase);
  } catch (const sorvex::db::Error&) {
    return ds;
  }
  ds.AddHead("Element", kTypeText);
  ds.AddHead("Inhoud", kTypeText);
  ds.AddHead("Uitleg", kTypeText);

  // Data of another kind has no employees: the heads alone. Past this point
  // a failing statement is passed on.
  std::vector<Administration> administrations;
  try {
    Select(c, kPerson, "werknemer", employee, Administration{});
    administrations = AdministrationsOf(c, employee);
  } catch (const sorvex::db::Error&) {
    return ds;
  }
  // Who each administration is; a card opened from a row of one shows that
  // one only.
  std::map<std::optional<std::int64_t>, std::pair<std::string, std::string>> names;
  if (administrations.front().kept) {
    try {
      auto st = c.prepare("SELECT administratie, IFNULL(companyIdent, ''), IFNULL(fiscalYear, '') FROM " +
                          sorvex::analysis::PayrollAdministrations() + " adm");
      while (st.step())
        names[st.isNull(0) ? std::nullopt : std::optional<std::int64_t>(st.getInt(0))] = {st.getText(1),
                                                                                           st.getText(2)};
    } catch (const sorvex::db::Error&) {
      names.clear();  // no header tables to name them by
    }
    if (!names.empty() && (!CompanyIdent.empty() || !FiscalYear.empty())) {
      std::erase_if(administrations, [&](const Administration& a) {
        const auto at = names.find(a.number);
        return at == names.end() || at->second != std::make_pair(CompanyIdent, FiscalYear);
      });
      if (administrations.empty()) return ds;
    }
  }
  Card card(ds);
  // One number in several administrations: each one's rows, an empty row
  // between them, each named when more than one is loaded.
  for (std::size_t n = 0; n < administrations.size(); ++n) {
    const Administration& a = administrations[n];
    if (n > 0) card.Skip();
    if (names.size() > 1 && names.count(a.number)) {
      const auto& [company, year] = names.at(a.number);
      card.Line("Administratie", company + (company.empty() || year.empty() ? "" : " ") + year);
    }
    auto person = Select(c, kPerson, "werknemer", employee, a);
    // Several rows under one number: the first one is the person.
    if (person.step()) card.Write(person, kPerson);

    auto addresses = Select(c, kAddress, "adressen", employee, a);
    while (addresses.step()) card.Write(addresses, kAddress);

    auto documents = Select(c, kDocument, "legitimatiebewijs", employee, a);
    for (std::int64_t k = 1; documents.step(); ++k) {
      if (k == 1) card.Skip();
      card.Write(documents, kDocument, GroupNumber(k));
    }

    auto relations = Select(c, kRelation, "inkomstenverhoudingVast", employee, a);
    while (relations.step()) {
      card.Skip();
      card.Write(relations, kRelation);
    }

    auto cars = Select(c, kCar, "auto", employee, a);
    for (std::int64_t k = 1; cars.step(); ++k) card.Write(cars, kCar, GroupNumber(k));
  }
  return ds;
}
