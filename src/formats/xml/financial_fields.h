#pragma once
// The field-handling core of the financial XML readers (XAF 2.0, XAF 3,
// XAF 4.0, SAF-T). A reader states as data which element of a section fills
// which column of which record, through which normaliser, and which value
// it hands on (a transaction's number to its lines, a relation's id to its
// addresses). The rules every format shares live here once: the pending
// field, the carried values and their reset per record, a line's amount and
// side, the opening balance, and storing a record with its company and year.
// What only one format does stays in its reader as a named hook.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "formats/xml/financial_rows.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xmlimport {

// The records of the financial tables a reader fills.
enum class Rec : std::uint8_t {
  None,
  Header,         // Algemeen
  Address,        // Adressen
  Relation,       // Relaties
  Bank,           // Bankrekeningen
  Log,            // Logboek
  Ledger,         // Grootboek
  Basic,          // Basics
  VatCode,        // BTWcodes
  Period,         // Perioden
  Subledger,      // Subadministratie
  SubledgerLine,  // Subadmregel
  Journal,        // Dagboek
  Transaction,    // Transacties
  Line,           // Transactieregels
  LineVat,        // BTWdetails
  kCount
};

// Values read once and handed on to the records that follow.
enum class Carry : std::uint8_t {
  None,
  Company,        // company ident of every row
  Year,           // fiscal year of every row
  StartDate,      // the file's start date (opening lines without a date)
  JournalId,      // to the journal's transactions and lines
  TransactionNr,  // to the transaction's lines and their VAT
  Period,
  Date,
  Description,
  Source,
  User,
  LineNr,         // to the line's VAT rows
  RelationId,     // to the relation's addresses, bank accounts and log
  AccountId,      // to the ledger account's log
  SubledgerType,  // to the subledger's lines
  kCount
};

// How an element's text becomes a column's value.
enum class Norm : std::uint8_t {
  Text,          // as read
  Trim,          // without surrounding blanks
  TrimIfAny,     // trimmed; a blank text leaves the column as it was
  Amount,        // a number; a text that is none is reported and left out
  Rate,          // a number without sign (a rate has no side)
  Date,          // a date of the calendar; another text is reported and left out
  Period,        // the period number, normalised when the run asks for it
  Country,       // a country as its code
  LedgerKind,    // "B", "P" or "M"
  RelationKind,  // the normaliser's relation kind
  JournalKind,   // the normaliser's journal kind of the trimmed text
  Id,            // an id of its own record (account, relation, transaction,
                 // VAT code, basic): trimmed, ids of a kind that become one
                 // that way named
  Ref,           // a reference to an id (a line's account, a VAT code's
                 // accounts, ...): trimmed by the same rule
  RefIfAny,      // as Ref; a blank text leaves the column as it was
  JournalId,     // trimmed as Id; an empty id becomes "*EMPTY*" with a
                 // description saying so
  JournalName,   // left out when the journal has no id of its own
  CompanyIdent,  // the header's company ident rule
  // Codes of the format's lists: trimmed as ids are; a value still none of
  // the list is stored so and named (count and first place).
  SideCode,        // D C
  AccountCode,     // B M P
  RelationCode,    // B C O S
  JournalCode,     // B C G M O P S T Y Z
  MutationCode,    // I P Z
  PurSalCode,      // P S
  SubledgerCode,   // CS CU SU ZZ
  Ignore,        // nothing stored: only a carry or hook acts on it
};

// What a field does beyond its column.
enum class Effect : std::uint8_t {
  None,
  Software,         // names the software that wrote the file
  SoftwareVersion,  // adds its version to that name
  LinesTotal,       // the number of lines the job window counts towards
  Hook,             // the reader's own handling (`hook` says which)
};

// Short names of the tables for the readers' field lists
// (`using namespace xmlimport::columns;`).
namespace columns {
namespace H = Algemeen;
namespace A = Adressen;
namespace R = Relaties;
namespace G = Grootboek;
namespace J = Dagboek;
namespace T = Transacties;
namespace L = Transactieregels;
namespace S = Subadmregel;
namespace V = BTWdetails;
}  // namespace columns

// One element of a section, as a reader declares it.
struct Field {
  std::string_view element;
  Rec record = Rec::None;
  int column = -1;
  Norm norm = Norm::Text;
  Carry carry = Carry::None;
  // A second record that takes the stored value as well (a line's VAT
  // field in the line's VAT row); an unset value unsets it there.
  Rec alsoRecord = Rec::None;
  int alsoColumn = -1;
  Effect effect = Effect::None;
  std::uint8_t hook = 0;
  // The carry takes the text as read, before the reader trimmed it.
  bool carryAsRead = false;
  // The field's name in the report of unreadable values (the element's
  // name when empty).
  std::string_view report = {};
};

// The fields of one section resolved to the reader's tag numbers: a lookup
// per element end is one array index.
class FieldMap {
 public:
  struct Rule {
    bool used = false;
    Rec record = Rec::None;
    std::int8_t column = -1;
    Norm norm = Norm::Text;
    Carry carry = Carry::None;
    Rec alsoRecord = Rec::None;
    std::int8_t alsoColumn = -1;
    Effect effect = Effect::None;
    std::uint8_t hook = 0;
    bool carryAsRead = false;
    std::string_view report;
  };

  // `lookup` gives an element name's tag; later lists win over earlier ones.
  // A name the format does not know is left out.
  template <typename Lookup>
  FieldMap(std::initializer_list<std::span<const Field>> lists, Lookup&& lookup) {
    const auto unknown = static_cast<std::uint8_t>(lookup(std::string_view()));
    for (std::span<const Field> list : lists)
      for (const Field& f : list)
        if (const auto tag = static_cast<std::uint8_t>(lookup(f.element)); tag != unknown) add(tag, f);
  }
  template <typename Tag>
  const Rule& operator[](Tag tag) const {
    return rules_[static_cast<std::uint8_t>(tag)];
  }

 private:
  void add(std::uint8_t tag, const Field& f);
  std::array<Rule, 256> rules_{};
};

// Fields every financial format names alike (names match without regard to
// case; a name a format does not know is left out of its map).
// The parts of an address but its country.
extern const std::span<const Field> kAddressParts;
// How a relation is reached.
extern const std::span<const Field> kContactParts;

// The base of the financial readers: the records, the carried values and the
// shared rules. A reader keeps its place in the element tree itself and
// calls applyField with the section's map when a field element ends.
class FinancialReader : public XmlAuditReader {
  // First, so the named references below bind to built records.
  std::array<Record, static_cast<std::size_t>(Rec::kCount)> records_;
  std::array<std::string, static_cast<std::size_t>(Carry::kCount)> carries_;

 public:
  // The phase of the element tree (0 outside the root element).
  int iXMLfase = 0;

 protected:
  FinancialReader(FileState& file, FinancialInserters& rows);

  // Stores the text of a field element by its rule. `text` is the collected
  // text; with `trimmed` the reader has trimmed it already and `asRead` is
  // the text before that. False when the section has no rule for the tag.
  template <typename Tag>
  bool applyField(const FieldMap& map, Tag tag, std::string_view text, std::string_view asRead) {
    const FieldMap::Rule& rule = map[tag];
    if (!rule.used) return false;
    apply(rule, text, asRead);
    return true;
  }
  template <typename Tag>
  bool applyField(const FieldMap& map, Tag tag, std::string_view text) {
    return applyField(map, tag, text, text);
  }
  // A reader's own handling of a field declared with Effect::Hook; `value`
  // is the stored value (the text when the field stores none), `asRead` the
  // text before the reader trimmed it.
  virtual void fieldHook(std::uint8_t /*hook*/, std::string_view /*value*/, std::string_view /*asRead*/) {}

  Record& record(Rec r) { return records_[static_cast<std::size_t>(r)]; }
  std::string& carried(Carry c) { return carries_[static_cast<std::size_t>(c)]; }
  const std::string& carried(Carry c) const { return carries_[static_cast<std::size_t>(c)]; }

  // Sets the company ident and fiscal year of a record (the change log has
  // no year) and hands it to its table.
  void store(Rec r);
  void setCompanyAndYear(Rec r);
  // A company address of this administration: its company, and its year so
  // that another year of the company (which may have moved) keeps its own.
  // The table keeps one address of a kind per company and year: a further
  // one of the same kind keeps no year, as stored before, so none is lost.
  void setCompanyAddressKeys(Record& address);
  // The period number of a text, normalised when the run asks for it.
  std::string periodNumber(std::string_view text) const;

  // A new transaction hands its lines its own values only.
  void startTransaction();
  // A new line starts with its transaction's values.
  void startLine();
  // A line's VAT row starts with the keys of its line.
  void startLineVat();
  // A relation stores its type ("B" when none was given) and counts a row.
  void storeRelation();
  // A journal met again adds its transactions only; its row is still offered
  // to the table, which keeps the first and notes a repeat with other fields.
  void storeJournal();

  // The opening balance of XAF 3 and 4: journal "*BB*", transaction "*",
  // one line per obLine. False when the file is a later part of a set read
  // as one administration: only the first part's opening balance is read.
  bool startOpeningBalance();
  void startOpeningLine();
  void storeOpeningLine();
  void storeOpeningTransaction();

  // Tells the job window which section is read and counts from 0.
  static void section(const char* status);
  // One more row of the section counted.
  static void countRow();

  // Makes the element the pending field and starts its text afresh.
  template <typename Tag>
  void pend(Tag& pending, Tag t) {
    sDataIN.clear();
    pending = t;
  }

  FinancialInserters& rows_;
  bool laterPartOfSet_ = false;  // a later file of a set read as one administration

  // The records, by name as the readers use them.
  Record &DBrecHeader, &DBrecAdress, &DBrecCS, &DBrecBANKacc, &DBrecLogboek, &DBrecLedger, &DBrecBasic,
      &DBrecVATcode, &DBrecPeriod, &DBrecSubadm, &DBrecSbLine, &DBrecJRNL, &DBrecTRAN, &DBrecLINE, &DBrecOther;
  std::string& sCompanyID;
  std::string& sJaar;

 private:
  // Company, year and kind of the company addresses stored with a year.
  std::set<std::string> companyAddressKinds_;
  void apply(const FieldMap::Rule& rule, std::string_view text, std::string_view asRead);
  RowInserter& table(Rec r);
};

}  // namespace sorvex::xmlimport
