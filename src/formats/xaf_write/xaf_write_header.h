#pragma once
// The header and the company's own fields as the XAF 3 and XAF 4.0 writers
// share them. `Sink` is where an element goes: the line writer, or a
// context that fits values to its schema first; both have Element(depth,
// tag, value).
#include <optional>
#include <string>
#include <string_view>

#include "core/error_report.h"
#include "core/stored_date.h"
#include "core/text_utilities.h"
#include "formats/xaf_write/xaf_write_context.h"

namespace sorvex::xafwrite {

// The first Algemeen row; without one every value is empty.
class HeaderRow {
 public:
  explicit HeaderRow(db::Connection& conn);
  std::string Value(std::string_view column) const;

 private:
  db::Statement row_;
  Columns cols_;
  bool hasRow_;
};

// A header date the schema requires but the data lacks: startDate and
// endDate from a four-digit fiscal year, else from the first or last
// transaction date; dateCreated is the day the file is written. Noted in
// the report; nothing when none can be derived.
std::optional<CalendarDate> DerivedHeaderDate(WriteContext& ctx, std::string_view tag, std::string_view fiscalYear);

// A required element the data leaves empty and nothing can fill.
inline void NoteEmptyRequired(WriteContext& ctx, std::string_view tag, std::string_view value) {
  if (value.empty())
    ctx.fits.Note(std::string(tag) + " leeg en niet af te leiden: leeg geschreven (het bestand voldoet daar niet aan "
                  "het schema)",
                  "waarde", tag);
}

// A header date of which only the day is written, named with its value.
inline void NoteHeaderTimeDropped(WriteContext& ctx, std::string_view tag, std::string_view stored) {
  if (StoredTimeDropped(stored))
    ctx.fits.Note(TimeDroppedNote(tag), "waarde",
                  std::string(tag) + " (" + std::string(stored) + ")");
}

// A header date: a stored text that is no date is reported; one that is
// missing is derived where it can be, else written as the empty pair.
template <class Sink>
void WriteHeaderDate(WriteContext& ctx, Sink& sink, std::string_view tag, std::string_view stored,
                     std::string_view fiscalYear) {
  if (!stored.empty()) {
    if (auto d = ReadStoredDate(stored)) {
      ctx.out.Date(2, tag, *d);
      NoteHeaderTimeDropped(ctx, tag, stored);
      return;
    }
    AddWriteErrorHead(ctx, kDateErrorNumber, DateErrorMessage(stored));
    ErrorModule::AddERRORrow("Regel                             : In header: " + std::string(tag));
    ErrorModule::AddERRORrow("");
  }
  if (auto d = DerivedHeaderDate(ctx, tag, fiscalYear)) {
    ctx.out.Date(2, tag, *d);
    return;
  }
  sink.Element(2, tag, "");
}

// The elements of the header both versions have, in their order.
template <class Sink>
void WriteHeaderElements(WriteContext& ctx, Sink& sink, const HeaderRow& head) {
  std::string year = head.Value("fiscalYear");
  NoteEmptyRequired(ctx, "fiscalYear", year);
  // A year the schema does not take (XAF 4.0: yyyy or yyyy-yyyy) is the
  // year of the start date, where there is one.
  if (!year.empty() && !ctx.valueFit.Fits("header", "fiscalYear", year)) {
    if (const auto start = ReadStoredDate(head.Value("startDate"))) {
      ctx.fits.Note("fiscalYear past niet in het schema: het jaar van startDate geschreven", "waarde", year);
      year = std::to_string(start->year);
    }
  }
  sink.Element(2, "fiscalYear", year);
  WriteHeaderDate(ctx, sink, "startDate", head.Value("startDate"), year);
  WriteHeaderDate(ctx, sink, "endDate", head.Value("endDate"), year);
  NoteEmptyRequired(ctx, "curCode", head.Value("curCode"));
  sink.Element(2, "curCode", head.Value("curCode"));
  WriteHeaderDate(ctx, sink, "dateCreated", head.Value("dateCreated"), year);
  sink.Element(2, "softwareDesc", head.Value("softwareDesc"));
  sink.Element(2, "softwareVersion", head.Value("softwareVersion"));
}

// The country of the company's own address where the data stores one as a
// two-letter code; "" otherwise.
inline std::string CompanyAddressCountry(db::Connection& conn) {
  auto st = conn.prepare(
      "SELECT upper(trim(country)) FROM Adressen WHERE custSupID = ? AND length(trim(IFNULL(country, ''))) = 2 "
      "ORDER BY ADRESsoort DESC LIMIT 1");
  st.bind(1, kCompanyAddressID);
  return st.step() ? st.getText(0) : std::string();
}

// companyName, taxRegistrationCountry and taxRegIdent of the company
// element. A country the header does not carry is that of the company's
// own address, else NL; either way the report names it as filled in.
template <class Sink>
void WriteCompanyNameAndTax(WriteContext& ctx, Sink& sink, const HeaderRow& head) {
  sink.Element(2, "companyName", head.Value("companyName"));
  const std::string country = head.Value("taxRegistrationCountry");
  if (CharCount(country) == 2) {
    sink.Element(2, "taxRegistrationCountry", country);
  } else if (const std::string fromAddress = CompanyAddressCountry(ctx.conn); !fromAddress.empty()) {
    ctx.fits.Note(country.empty() ? "taxRegistrationCountry van het bedrijf ontbreekt: het land van het adres van het "
                                    "bedrijf geschreven"
                                  : "taxRegistrationCountry van het bedrijf is geen landcode van twee tekens: het land "
                                    "van het adres van het bedrijf geschreven",
                  "waarde", country.empty() ? fromAddress : country + " -> " + fromAddress);
    sink.Element(2, "taxRegistrationCountry", fromAddress);
  } else {
    ctx.fits.Note(country.empty() ? "taxRegistrationCountry van het bedrijf ontbreekt en het adres noemt geen land: NL "
                                    "ingevuld"
                                  : "taxRegistrationCountry van het bedrijf is geen landcode van twee tekens: NL geschreven",
                  "waarde", country.empty() ? std::string("NL") : country);
    ctx.out.Line(2, "<taxRegistrationCountry>NL</taxRegistrationCountry>");
  }
  sink.Element(2, "taxRegIdent", head.Value("taxRegIdent"));
}

}  // namespace sorvex::xafwrite
