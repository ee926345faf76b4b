// The element state machine of the FEC XML reader and its field mappings.
#include "formats/fec/fec_xml_reader.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/amount_text.h"
#include "core/module_state.h"
#include "core/stored_date.h"
#include "core/text.h"
#include "core/white_space.h"
#include "formats/xml/line_rules.h"
#include "formats/xml/name_table.h"
#include "formats/xml/read_progress.h"

namespace sorvex::fec {

using namespace xmlimport;

namespace {

constexpr std::string_view kCompany = "FEC01";
constexpr std::string_view kFileKind = "FEC";
constexpr std::string_view kNoAmountElement = "Regels met geen Debit en geen Credit: opgeslagen zonder bedrag.";

// Through the one amount reading, so "0,75" is 0.75 and not the 0 that a
// reading up to the comma gives; a text that is no number is not zero (it
// is stored as refused, with its note).
bool ReadsAsZero(std::string_view amount) {
  const AmountReading a = ReadAmount(amount);
  if (a.kind == AmountReading::Kind::Empty) return true;
  if (a.kind == AmountReading::Kind::Refused) return false;
  return a.text.find_first_not_of("-0.") == std::string::npos;
}

// What a blank text holds, for the report: "leeg", or its white space as
// code points ("alleen witruimte: U+00A0 U+0009").
std::string BlankWhat(std::string_view text) {
  if (text.empty()) return "leeg";
  std::string out = "alleen witruimte:";
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : 3;
    unsigned c = n == 1 ? b : n == 2 ? (b & 0x1Fu) : (b & 0x0Fu);
    for (std::size_t k = 1; k < n && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    char buf[16];
    std::snprintf(buf, sizeof buf, " U+%04X", c);
    out += buf;
    i += n;
  }
  return out;
}

// The closing date in the format's own compact form, "yyyymmdd", as a
// stored date; nothing for another text.
std::optional<std::string> CompactDate(std::string_view text) {
  if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::string iso = std::string(text.substr(0, 4)) + "-" + std::string(text.substr(4, 2)) + "-" +
                    std::string(text.substr(6, 2));
  if (!ReadStoredDate(iso)) return std::nullopt;
  return iso;
}

}  // namespace

bool XMLfecXML::Required(Tag t) {
  switch (t) {
    case Tag::JournalCode:
    case Tag::JournalLib:
    case Tag::EcritureNum:
    case Tag::EcritureDate:
    case Tag::EcritureLib:
    case Tag::PieceRef:
    case Tag::ValidDate:
    case Tag::CompteNum:
    case Tag::CompteLib: return true;
    default: return false;
  }
}

std::string_view XMLfecXML::tagName(Tag t) {
  switch (t) {
    case Tag::JournalCode: return "JournalCode";
    case Tag::JournalLib: return "JournalLib";
    case Tag::EcritureNum: return "EcritureNum";
    case Tag::EcritureDate: return "EcritureDate";
    case Tag::EcritureLib: return "EcritureLib";
    case Tag::PieceRef: return "PieceRef";
    case Tag::ValidDate: return "ValidDate";
    case Tag::CompteNum: return "CompteNum";
    case Tag::CompteLib: return "CompteLib";
    default: return "veld";
  }
}

XMLfecXML::Tag XMLfecXML::LookupTag(std::string_view name) {
#define SVX_FEC_NAME(n) {#n, Tag::n},
  static const NameTable<Tag> table(
      {
          SVX_FEC_NAME(comptabilite) SVX_FEC_NAME(exercice) SVX_FEC_NAME(journal) SVX_FEC_NAME(ecriture)
          SVX_FEC_NAME(ligne) SVX_FEC_NAME(DateCloture) SVX_FEC_NAME(JournalCode) SVX_FEC_NAME(JournalLib)
          SVX_FEC_NAME(EcritureNum) SVX_FEC_NAME(EcritureLib) SVX_FEC_NAME(EcritureDate) SVX_FEC_NAME(PieceRef)
          SVX_FEC_NAME(ValidDate) SVX_FEC_NAME(RecordID) SVX_FEC_NAME(CompteNum) SVX_FEC_NAME(CompteLib)
          SVX_FEC_NAME(CompteAuxNum) SVX_FEC_NAME(CompteAuxLib) SVX_FEC_NAME(Debit) SVX_FEC_NAME(Credit)
      },
      Tag::Unknown);
#undef SVX_FEC_NAME
  return table.findLocal(name);
}

XMLfecXML::XMLfecXML(FileState& file, FinancialInserters& rows)
    : XmlAuditReader(file),
      rows_(rows),
      DBrecHeader(Algemeen::kCount),
      DBrecLedger(Grootboek::kCount),
      DBrecCS(Relaties::kCount),
      DBrecJRNL(Dagboek::kCount),
      DBrecTRAN(Transacties::kCount),
      DBrecLINE(Transactieregels::kCount) {
  // French software groups thousands with (no-break) spaces.
  readsSpaceGroups_ = true;
}

std::unique_ptr<XmlAuditReader> MakeFecXmlReader(FileState& file) {
  return std::make_unique<XMLfecXML>(file, file.run.shared<FinancialInserters>());
}

void XMLfecXML::companyAndYear(Record& row, int companyCol, int yearCol) const {
  row.set(companyCol, sCompanyID);
  row.set(yearCol, sJaar);
}

std::string XMLfecXML::MissingParts() const {
  if (rootName_.empty()) return "Het bestand bevat geen enkel XML-element; het is geen FEC-bestand.";
  if (!rootRead_)
    return "Het bestand begint met het element <" + rootName_ +
           "> in plaats van <comptabilite>; het is geen FEC-bestand.";
  if (!exerciceRead_)
    return "Het bestand bevat geen <exercice> (het boekjaar met zijn journaals); het is geen volledig FEC-bestand.";
  return {};
}

void XMLfecXML::StartElement(std::string_view name, const char**) {
  bData = true;
  const Tag t = LookupTag(name);
  if (rootName_.empty()) rootName_ = name;
  switch (iXMLfase) {
    case 0:
      if (t == Tag::comptabilite) {
        rootRead_ = true;
        bEndTag = false;
        iXMLfase = 1;
      }
      return;
    case 1:
      if (t == Tag::exercice) {
        exerciceRead_ = true;
        DBrecHeader.clear();
        DBrecHeader.set(Algemeen::sourceFileName, file_.fFileInfo.filename().string());
        // The file names no country: the kind says it is French, which the
        // holiday checks go by.
        DBrecHeader.set(Algemeen::ADFtype, kFileKind);
        sCompanyID = kCompany;
        DeclaratiesADF::sADFstatus = std::string("TRAN");
        DeclaratiesADF::iADFcurrent.store(0, std::memory_order_relaxed);
        iXMLfase = 2;
      }
      return;
    default: break;
  }
  if (iXMLfase == 2 && t == Tag::journal) {
    DBrecJRNL.clear();
    sHulp.clear();  // the journal code of this journal only
    iXMLfase = 3;
  } else if (iXMLfase == 3 && t == Tag::ecriture) {
    DBrecTRAN.clear();
    DBrecTRAN.set(Transacties::jrnID, sHulp);
    // Each entry hands its lines its own values only.
    sStore1.clear();
    sStore4.clear();
    sStore5.clear();
    sStore7.clear();
    balance_.start();
    iXMLfase = 4;
  } else if (iXMLfase == 4 && t == Tag::ligne) {
    namespace L = Transactieregels;
    DBrecLINE.clear();
    DBrecLINE.set(L::jrnID, sHulp);
    DBrecLINE.set(L::Trnr, sStore1);
    DBrecLINE.set(L::trDt, sStore5);
    DBrecLINE.set(L::periodNumber, sStore5.size() > 2 ? std::string_view(sStore5).substr(2, 5) : std::string_view());
    DBrecLINE.set(L::Trdesc, sStore7);
    DBrecLINE.set(L::docRef, sStore4);
    hasLedger_ = hasCS_ = false;
    lineAmountField_ = {};
    lineHasAmountElement_ = false;
    unreadLines_.lineRead();
    iXMLfase = 5;
  } else {
    // A line outside an entry has no entry number or date of its own: named
    // with its count, never silently dropped.
    const bool outsideEntry = iXMLfase == 3 && t == Tag::ligne;
    if (iXMLfase == 4 || iXMLfase == 3) notALine(name, outsideEntry);
    if (iXMLfase == 5 && (t == Tag::Debit || t == Tag::Credit)) lineHasAmountElement_ = true;
    sDataIN.clear();
    sXMLtag = outsideEntry ? Tag::Unknown : t;
  }
}

void XMLfecXML::EndElement(std::string_view name) {
  bData = false;
  const Tag t = LookupTag(name);
  if (iXMLfase <= 1) {
    if (iXMLfase == 1 && t == Tag::comptabilite) {
      bEndTag = true;
      iXMLfase = 0;
    }
    sDataIN.clear();
    return;
  }
  if (sXMLtag != Tag::None && sXMLtag != Tag::Unknown) {
    finishText();
    field(sXMLtag, sDataIN);
  }
  sXMLtag = Tag::None;
  if (iXMLfase == 2 && t == Tag::exercice) {
    const std::string_view end = DBrecHeader.get(Algemeen::endDate);
    if (!end.empty()) DBrecHeader.set(Algemeen::fiscalYear, end.substr(0, 4));
    DBrecHeader.set(Algemeen::companyIdent, kCompany);
    insert(rows_.algemeen, DBrecHeader);
    sJaar = DBrecHeader.get(Algemeen::fiscalYear);
    iXMLfase = 1;
  } else if (iXMLfase == 3 && t == Tag::journal) {
    companyAndYear(DBrecJRNL, Dagboek::companyIdent, Dagboek::fiscalYear);
    insert(rows_.dagboek, DBrecJRNL);
    iXMLfase = 2;
  } else if (iXMLfase == 4 && t == Tag::ecriture) {
    sStore7.clear();
    balance_.close(file_.run.notes, where(), sHulp, DBrecTRAN.get(Transacties::nr));
    companyAndYear(DBrecTRAN, Transacties::companyIdent, Transacties::fiscalYear);
    insert(rows_.transacties, DBrecTRAN);
    iXMLfase = 3;
  } else if (iXMLfase == 5 && t == Tag::ligne) {
    namespace L = Transactieregels;
    MoveSignToSide(DBrecLINE, L::amnt, L::amntTp);
    // Its amount, if any, stands where this reader does not look.
    if (!lineHasAmountElement_)
      file_.run.notes.named(kNoAmountElement, where() + ", CompteNum " + std::string(DBrecLINE.get(L::accID)));
    companyAndYear(DBrecLINE, L::companyIdent, L::fiscalYear);
    insert(rows_.transactieregels, DBrecLINE);
    balance_.add(DBrecLINE.isSet(L::amnt) ? DBrecLINE.get(L::amnt) : std::string_view(), DBrecLINE.get(L::amntTp),
                 DBrecLINE.get(L::nr), DBrecLINE.get(L::accID));
    xmlimport::CountReadRow();
    iXMLfase = 4;
  }
  sDataIN.clear();
}

void XMLfecXML::noteLineAmount(std::string_view field, std::string_view text) {
  // Only an amount that is not zero is worth missing.
  if (TrimView(text).empty() || ReadsAsZero(text)) return;
  // The texts are built only for the report: this runs for every line.
  const auto quoted = [](std::string_view f, std::string_view t) {
    return std::string(f) + " \"" + std::string(t) + "\"";
  };
  if (!lineAmountField_.empty())
    file_.run.notes.replacedAmount(where(), quoted(lineAmountField_, lineAmount_), quoted(field, text));
  lineAmountField_ = field;
  lineAmount_.assign(text);
}

void XMLfecXML::closingDate(std::string_view text) {
  const std::string_view trimmed = TrimView(text);
  // The format writes its dates as yyyymmdd; the fiscal year is its first
  // four characters.
  if (const auto compact = CompactDate(trimmed)) {
    DBrecHeader.set(Algemeen::endDate, *compact);
    sJaar = compact->substr(0, 4);
    file_.run.notes.otherForm(where(), "DateCloture", trimmed,
                              "gelezen in de vorm jjjjmmdd als " + *compact + ", boekjaar " + sJaar);
    return;
  }
  if (const auto date = readDate("DateCloture", text)) {
    DBrecHeader.set(Algemeen::endDate, *date);
    sJaar = date->substr(0, 4);
    return;
  }
  // A text that is no date (named with the dates) gives no year: never
  // part of a text that is no date.
  DBrecHeader.unset(Algemeen::endDate);
  sJaar.clear();
}

void XMLfecXML::field(Tag t, std::string_view text) {
  namespace L = Transactieregels;
  // A required field that is blank in any white space is blank: named, and
  // read as empty.
  if (Required(t) && iXMLfase >= 3 && IsBlankText(text)) {
    file_.run.notes.blankRequired(where(), tagName(t), BlankWhat(text));
    text = {};
  }
  switch (iXMLfase) {
    case 2:
      if (t == Tag::DateCloture) closingDate(text);
      return;
    case 3:
      if (t == Tag::JournalCode) {
        const std::string_view id = takeId(xmlimport::IdKind::Journal, text);
        DBrecJRNL.set(Dagboek::jrnID, id);
        sHulp = id;
      } else if (t == Tag::JournalLib) {
        DBrecJRNL.set(Dagboek::desc, text);
      }
      return;
    case 4:
      switch (t) {
        case Tag::EcritureNum: {
          const std::string_view id = takeId(xmlimport::IdKind::Transaction, text);
          DBrecTRAN.set(Transacties::nr, id);
          sStore1 = id;
          return;
        }
        case Tag::EcritureLib:
          DBrecTRAN.set(Transacties::desc, text);
          sStore7 = text;
          return;
        case Tag::EcritureDate: setDate(DBrecTRAN, Transacties::trDt, "EcritureDate", text); return;
        case Tag::PieceRef: sStore4 = text; return;
        case Tag::ValidDate:
          // The lines' date; a text that is no date reaches them empty, noted once.
          if (const auto date = readDate("ValidDate", text))
            sStore5 = *date;
          else
            sStore5.clear();
          return;
        default: return;
      }
    case 5:
      switch (t) {
        case Tag::RecordID: DBrecLINE.set(L::nr, text); return;
        case Tag::CompteNum: {
          const std::string_view id = takeId(xmlimport::IdKind::Account, text);
          DBrecLINE.set(L::accID, id);
          DBrecLedger.clear();
          DBrecLedger.set(Grootboek::accID, id);
          companyAndYear(DBrecLedger, Grootboek::companyIdent, Grootboek::fiscalYear);
          const char first = id.empty() ? '\0' : id.front();
          DBrecLedger.set(Grootboek::accTp, first >= '1' && first <= '5' ? "B" : "P");
          hasLedger_ = true;
          return;
        }
        case Tag::CompteLib:
          // The first description of an account is kept (the table ignores later ones).
          if (hasLedger_) {
            DBrecLedger.set(Grootboek::accDesc, text);
            insert(rows_.grootboek, DBrecLedger);
            hasLedger_ = false;
          }
          return;
        case Tag::CompteAuxNum: {
          DBrecCS.clear();
          DBrecCS.set(Relaties::CUSTstatus, "C");
          DBrecCS.set(Relaties::custSupTp, "B");
          const std::string_view id = takeId(xmlimport::IdKind::Relation, text);
          DBrecCS.set(Relaties::custSupID, id);
          DBrecLINE.set(L::custSupID, id);
          hasCS_ = true;
          return;
        }
        case Tag::CompteAuxLib:
          if (hasCS_) {
            DBrecCS.set(Relaties::custSupName, text);
            companyAndYear(DBrecCS, Relaties::companyIdent, Relaties::fiscalYear);
            insert(rows_.relaties, DBrecCS);
            hasCS_ = false;
          }
          return;
        case Tag::Debit:
          if (text != "0.00" && !IsBlankText(text) && ReadsAsZero(text) && !lineAmountField_.empty()) {
            // A zero beside the line's amount does not wipe it out.
            file_.run.notes.otherForm(where(), "Debit", text,
                                      "(nul naast " + std::string(lineAmountField_) + " \"" + lineAmount_ +
                                          "\"): het bedrag van " + std::string(lineAmountField_) + " behouden");
          } else if (text != "0.00" && !IsBlankText(text)) {
            setAmount(DBrecLINE, L::amnt, "Debit", text);
            DBrecLINE.set(L::amntTp, "D");
            noteLineAmount("Debit", text);
          }
          return;
        case Tag::Credit:
          if (!IsBlankText(text) && !ReadsAsZero(text)) {
            setAmount(DBrecLINE, L::amnt, "Credit", text);
            DBrecLINE.set(L::amntTp, "C");
            noteLineAmount("Credit", text);
          }
          return;
        default: return;
      }
    default: return;
  }
}

}  // namespace sorvex::fec
