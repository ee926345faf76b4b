// The element state machine of the payroll reader.
#include "formats/payroll/xas_reader.h"

#include <charconv>
#include <cmath>

#include "core/amount_text.h"
#include "core/module_state.h"
#include "core/text.h"
#include "formats/xml/name_table.h"

namespace sorvex::payroll {

using xmlimport::NameTable;
using xmlimport::RecordTable;

namespace {

// Elements that open or close something.
enum Tag : int {
  None,
  auditfile,
  Message,
  BrAlg,
  Inhpl,
  Lncmp,
  Wgf,
  basic,
  Wrknmr,
  Legbew,
  StrAdrNl,
  StrAdrBl,
  InkVrhVst,
  Auto,
  Sector,
  Lntdvk,
  Urnreg,
  InkVrhVar,
  LnPrLncmp,
  GrPrln,
};

Tag LookupTag(std::string_view name) {
  static const NameTable<Tag> table(
      {{"auditfile", auditfile}, {"Message", Message},     {"BrAlg", BrAlg},         {"Inhpl", Inhpl},
       {"Lncmp", Lncmp},         {"Wgf", Wgf},             {"basic", basic},         {"Wrknmr", Wrknmr},
       {"Legbew", Legbew},       {"StrAdrNl", StrAdrNl},   {"StrAdrBl", StrAdrBl},   {"InkVrhVst", InkVrhVst},
       {"Auto", Auto},           {"Sector", Sector},       {"Lntdvk", Lntdvk},       {"Urnreg", Urnreg},
       {"InkVrhVar", InkVrhVar}, {"LnPrLncmp", LnPrLncmp}, {"GrPrln", GrPrln}},
      None);
  return table.findLocal(name);
}

// The fields of each record: element name to column. Where the element has
// the column's name the pair is written through F.
#define F(ns, name) std::pair<std::string_view, int>{#name, ns::name}

const NameTable<int> kHeaderFields({F(Algemeen, BrCd), F(Algemeen, AandatAud), F(Algemeen, Bljr),
                                    F(Algemeen, TotLnLbPh), F(Algemeen, TotAantInkVrhVast),
                                    F(Algemeen, AudfileBstmdVCd)},
                                   -1);

const NameTable<int> kEmployerFields(
    {F(Inhoudingsplichtige, Nm), F(Inhoudingsplichtige, TwDlNm), F(Inhoudingsplichtige, IndERDWGA),
     F(Inhoudingsplichtige, IngdatERDWGA), F(Inhoudingsplichtige, EnddatERDWGA), F(Inhoudingsplichtige, IndERDZW),
     F(Inhoudingsplichtige, IngdatERDZW), F(Inhoudingsplichtige, EnddatERDZW),
     {"pc", Inhoudingsplichtige::postalCode}, {"Huisnr", Inhoudingsplichtige::number},
     {"HuisToev", Inhoudingsplichtige::numberExtension}, F(Inhoudingsplichtige, Lhnr),
     {"Lbnr", Inhoudingsplichtige::Lhnr}, F(Inhoudingsplichtige, KlntnrLsb), F(Inhoudingsplichtige, RelNr),
     F(Inhoudingsplichtige, ValCd), F(Inhoudingsplichtige, NmAppl), F(Inhoudingsplichtige, VerAppl)},
    -1);

const NameTable<int> kWageComponentFields({F(looncomponent, IdLncmp), F(looncomponent, OmsLncmp),
                                           F(looncomponent, LncmpCd), F(looncomponent, WzBlCd),
                                           F(looncomponent, BrutoNetto), F(looncomponent, LncmpTypeCd)},
                                          -1);

const NameTable<int> kSectorFundFields({F(specPremieSectorfonds, Sect), F(specPremieSectorfonds, RisGrp),
                                        F(specPremieSectorfonds, PrLnWgf), F(specPremieSectorfonds, PrWgf)},
                                       -1);

const NameTable<int> kBasicFields({F(Basics, basicType), F(Basics, basicID), F(Basics, basicDesc)}, -1);

const NameTable<int> kEmployeeFields({F(werknemer, SofiNr), F(werknemer, Persnr), F(werknemer, Gebdat),
                                      F(werknemer, SignNm), F(werknemer, Voorl), F(werknemer, Voorv),
                                      F(werknemer, Gesl), F(werknemer, Nat)},
                                     -1);

const NameTable<int> kDocumentFields({F(legitimatiebewijs, SrtLegbCd), F(legitimatiebewijs, NrLegb),
                                      F(legitimatiebewijs, DatAfg), F(legitimatiebewijs, DatGtm),
                                      F(legitimatiebewijs, PltsAfg)},
                                     -1);

// An address abroad names some fields with the suffix "Btl"; they fill the
// same columns, so no part of a foreign address is lost.
const NameTable<int> kAddressFields(
    {F(adressen, Ingdat), F(adressen, Enddat), F(adressen, Locoms), F(adressen, Pc), F(adressen, Wnpl),
     F(adressen, Straat), F(adressen, Huisnr), F(adressen, HuisToev), F(adressen, RegBtl), F(adressen, LandCd),
     F(adressen, Landnm), {"LocomsBtl", adressen::Locoms}, {"PcBtl", adressen::Pc}, {"WnplBtl", adressen::Wnpl},
     {"HuisnrBtl", adressen::Huisnr}},
    -1);

const NameTable<int> kIncomeRelationFields(
    {F(inkomstenverhoudingVast, NumIV), F(inkomstenverhoudingVast, Ingdat), F(inkomstenverhoudingVast, Enddat),
     F(inkomstenverhoudingVast, RdEndDnstvbndOm), F(inkomstenverhoudingVast, CdRdnEindArbov),
     F(inkomstenverhoudingVast, RdBeeindCd), F(inkomstenverhoudingVast, RdnEindFlx),
     F(inkomstenverhoudingVast, SrtInkCd), F(inkomstenverhoudingVast, BrpOms), F(inkomstenverhoudingVast, CAOCd),
     F(inkomstenverhoudingVast, CdCaoInl), F(inkomstenverhoudingVast, AanslnrUWV),
     F(inkomstenverhoudingVast, JrlnTbBzBel)},
    -1);

const NameTable<int> kCarFields({F(auto_, Ingdat), F(auto_, Enddat), F(auto_, Kenteken), F(auto_, LandCd),
                                 F(auto_, GebrAuto), F(auto_, CdRdnGnBijt), F(auto_, CatprijsAuto),
                                 F(auto_, Bijtelperc), F(auto_, WrdPrGebrAut), F(auto_, WrknBijdrAut)},
                                -1);

const NameTable<int> kPayPeriodFields({F(loontijdvak, Prdnr), F(loontijdvak, Ingdat), F(loontijdvak, Enddat),
                                       F(loontijdvak, AantSV)},
                                      -1);

const NameTable<int> kSectorFields({F(sector, DatAanvSect), F(sector, DatEindSect), F(sector, Sect)}, -1);

const NameTable<int> kHoursFields({F(urenregistratie, SrtUrnCd), F(urenregistratie, AantUrn),
                                   F(urenregistratie, BdrTar), F(urenregistratie, projID)},
                                  -1);

const NameTable<int> kPeriodComponentFields({F(wknrLooncomponent, IdLncmp), F(wknrLooncomponent, LnOverPrdnr),
                                             F(wknrLooncomponent, IbanRknr), {"Rknr", wknrLooncomponent::IbanRknr},
                                             F(wknrLooncomponent, Bdr)},
                                            -1);

const NameTable<int> kPremiumBasisFields({F(wknrGrondslagPremieloon, IdGrPrLn), F(wknrGrondslagPremieloon, Bdr)},
                                         -1);

#undef F

// The progress counter takes each period amount and drops the fraction after
// every addition.
void addToProgress(std::string_view amount) {
  double value = 0;
  const auto [end, ec] = std::from_chars(amount.data(), amount.data() + amount.size(), value);
  (void)end;
  if (ec != std::errc() || !std::isfinite(value)) return;
  const double sum = static_cast<double>(DeclaratiesADF::iADFcurrent.load(std::memory_order_relaxed)) + value;
  if (std::fabs(sum) < 9e18) DeclaratiesADF::iADFcurrent.store(static_cast<std::int64_t>(std::trunc(sum)));
}

}  // namespace

std::string BirthDate(std::string_view text) {
  // Only eight digits are a date without dashes ("gisteren" is no date).
  if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(10);
  out.append(text.substr(0, 4)).append(1, '-').append(text.substr(4, 2)).append(1, '-').append(text.substr(6, 2));
  return out;
}

XMLxas::XMLxas(FileState& file, PayrollInserters& rows)
    : RecordReader(file),
      rows_(rows),
      DBrecHeader(Algemeen::kCount),
      DBrecINHPL(Inhoudingsplichtige::kCount),
      DBrecLevy(InhoudingsplichtigeHeffing::kCount),
      DBrecLncmp(looncomponent::kCount),
      DBrecWgf(specPremieSectorfonds::kCount),
      DBrecBasic(Basics::kCount),
      DBrecWRKNR(werknemer::kCount),
      DBrecLegbew(legitimatiebewijs::kCount),
      DBrecAdress(adressen::kCount),
      DBrecVast(inkomstenverhoudingVast::kCount),
      DBrecAuto(auto_::kCount),
      DBrecSector(sector::kCount),
      DBrecTijdvak(loontijdvak::kCount),
      DBrecUren(urenregistratie::kCount),
      DBrecVariabel(VariabelDetailElement::kCount),
      DBrecWknrLncmp(wknrLooncomponent::kCount),
      DBrecGrPrln(wknrGrondslagPremieloon::kCount) {}

std::unique_ptr<xmlimport::XmlAuditReader> MakeXasReader(FileState& file) {
  return std::make_unique<XMLxas>(file, file.run.shared<PayrollInserters>());
}

void XMLxas::StartElement(std::string_view name, const char** attributes) {
  bData = true;
  enter(name);
  const Tag t = LookupTag(name);
  switch (iXMLfase) {
    case 0:
      if (t == auditfile || t == Message) {
        readRoot(name, attributes);
        iXMLfase = 1;
      }
      return;
    case 1: startTopLevel(t); return;
    case 3:
      pend(name);
      startInEmployer(t);
      return;
    case 4:
      pend(name);
      startInEmployee(t);
      return;
    case 43:
      pend(name);
      startInIncomeRelation(t);
      return;
    case 45:
      pend(name);
      startInPayPeriod(t);
      return;
    default: pend(name); return;
  }
}

void XMLxas::startTopLevel(int tag) {
  switch (tag) {
    case BrAlg: {
      employerRead_ = true;
      iXMLfase = 2;
      DBrecHeader.clear();
      const std::string_view ns = sHulp;
      DBrecHeader.set(Algemeen::ADFtype, ns.size() > 3 ? ns.substr(ns.size() - 3) : ns);
      DBrecHeader.set(Algemeen::sourceFileName, file_.fFileInfo.filename().string());
      return;
    }
    case Inhpl:
      employerRead_ = true;
      iXMLfase = 3;
      DBrecINHPL.clear();
      section("TRAN", true);
      return;
    case Wrknmr:
      iXMLfase = 4;
      DBrecWRKNR.clear();
      iVastnr = 0;
      // An employee without its own numbers must not take the previous one's.
      sStore1.clear();
      sStore2.clear();
      return;
    default: return;
  }
}

void XMLxas::startInEmployer(int tag) {
  switch (tag) {
    case Lncmp:
      iXMLfase = 31;
      DBrecLncmp.clear();
      return;
    case Wgf:
      iXMLfase = 32;
      DBrecWgf.clear();
      return;
    case basic:
      iXMLfase = 33;
      DBrecBasic.clear();
      return;
    default: return;
  }
}

void XMLxas::stampEmployee(Record& row, int sofiCol, int persCol) const {
  row.set(sofiCol, sStore1);
  row.set(persCol, sStore2);
}

void XMLxas::stampRelation(Record& row, int sofiCol, int persCol, int inkCol) const {
  stampEmployee(row, sofiCol, persCol);
  row.set(inkCol, std::to_string(iVastnr));
}

void XMLxas::stampPeriod(Record& row, int sofiCol, int persCol, int prdCol, int inkCol) const {
  stampRelation(row, sofiCol, persCol, inkCol);
  if (periodNumberRead_) row.set(prdCol, sStore3);
}

void XMLxas::startInEmployee(int tag) {
  switch (tag) {
    case Legbew:
      iXMLfase = 41;
      DBrecLegbew.clear();
      stampEmployee(DBrecLegbew, legitimatiebewijs::SofiNr, legitimatiebewijs::Persnr);
      return;
    case StrAdrNl:
    case StrAdrBl:
      iXMLfase = 42;
      DBrecAdress.clear();
      stampEmployee(DBrecAdress, adressen::SofiNr, adressen::Persnr);
      DBrecAdress.set(adressen::SoortAdres, tag == StrAdrNl ? "NL" : "BL");
      return;
    case InkVrhVst:
      iXMLfase = 43;
      ++iVastnr;
      DBrecVast.clear();
      stampRelation(DBrecVast, inkomstenverhoudingVast::SofiNr, inkomstenverhoudingVast::Persnr,
                    inkomstenverhoudingVast::inkVnr);
      return;
    default: return;
  }
}

void XMLxas::startInIncomeRelation(int tag) {
  switch (tag) {
    case Auto:
      iXMLfase = 44;
      DBrecAuto.clear();
      stampRelation(DBrecAuto, auto_::SofiNr, auto_::Persnr, auto_::inkVnr);
      return;
    case Sector:
      iXMLfase = 46;
      DBrecSector.clear();
      stampRelation(DBrecSector, sector::SofiNr, sector::Persnr, sector::inkVnr);
      return;
    case Lntdvk:
      iXMLfase = 45;
      DBrecTijdvak.clear();
      stampRelation(DBrecTijdvak, loontijdvak::SofiNr, loontijdvak::Persnr, loontijdvak::inkVnr);
      // Each pay period has its own number; none is carried over from the last.
      sStore3.clear();
      periodNumberRead_ = false;
      return;
    default: return;
  }
}

void XMLxas::startInPayPeriod(int tag) {
  switch (tag) {
    case Urnreg:
      iXMLfase = 47;
      DBrecUren.clear();
      stampPeriod(DBrecUren, urenregistratie::SofiNr, urenregistratie::Persnr, urenregistratie::Prdnr,
                  urenregistratie::inkVnr);
      return;
    case InkVrhVar: iXMLfase = 48; return;
    case LnPrLncmp:
      iXMLfase = 49;
      DBrecWknrLncmp.clear();
      stampPeriod(DBrecWknrLncmp, wknrLooncomponent::SofiNr, wknrLooncomponent::Persnr, wknrLooncomponent::Prdnr,
                  wknrLooncomponent::inkVnr);
      return;
    case GrPrln:
      iXMLfase = 50;
      DBrecGrPrln.clear();
      stampPeriod(DBrecGrPrln, wknrGrondslagPremieloon::SofiNr, wknrGrondslagPremieloon::Persnr,
                  wknrGrondslagPremieloon::Prdnr, wknrGrondslagPremieloon::inkVnr);
      return;
    default: return;
  }
}

void XMLxas::EndElement(std::string_view name) {
  bData = false;
  leave();
  const Tag t = LookupTag(name);
  if (iXMLfase >= 2) {
    const std::string pending = takePending();
    if (!pending.empty()) field(pending, sDataIN);
  }
  endRecord(t);
  sDataIN.clear();
}

void XMLxas::field(std::string_view pending, std::string_view text) {
  switch (iXMLfase) {
    case 2: {
      const int c = kHeaderFields.find(pending);
      setField(DBrecHeader, rows_.algemeen, c, pending, text);
      if (c == Algemeen::TotLnLbPh) DeclaratiesADF::iADFtotal.store(xmlimport::LeadingWholeNumber(text));
      return;
    }
    case 3: {
      const int c = kEmployerFields.find(pending);
      if (setField(DBrecINHPL, rows_.inhoudingsplichtige, c, pending, text)) {
        if (c == Inhoudingsplichtige::NmAppl) software_ = text;
        if (c == Inhoudingsplichtige::VerAppl) softwareVersion_ = text;
        if (c == Inhoudingsplichtige::NmAppl || c == Inhoudingsplichtige::VerAppl)
          DeclaratiesADF::sADFsoftware = Trim(software_ + " " + softwareVersion_);
        return;
      }
      if (TrimView(pending).empty()) return;
      // Every other leaf of the employer is one of its levies.
      DBrecLevy.clear();
      DBrecLevy.set(InhoudingsplichtigeHeffing::SoortHeffing, pending);
      setAmount(DBrecLevy, InhoudingsplichtigeHeffing::InhAmt, pending, text);
      store(rows_.heffing, DBrecLevy);
      return;
    }
    case 31: setField(DBrecLncmp, rows_.looncomponent, kWageComponentFields.find(pending), pending, text); return;
    case 32: setField(DBrecWgf, rows_.sectorfonds, kSectorFundFields.find(pending), pending, text); return;
    case 33: setField(DBrecBasic, rows_.basics, kBasicFields.find(pending), pending, text); return;
    case 4: {
      const int c = kEmployeeFields.find(pending);
      if (c == werknemer::Gebdat) {
        setDate(DBrecWRKNR, c, pending, BirthDate(text));
        return;
      }
      setField(DBrecWRKNR, rows_.werknemer, c, pending, text);
      if (c == werknemer::SofiNr) sStore1 = text;
      if (c == werknemer::Persnr) sStore2 = text;
      return;
    }
    case 41: setField(DBrecLegbew, rows_.legitimatiebewijs, kDocumentFields.find(pending), pending, text); return;
    case 42: setField(DBrecAdress, rows_.adressen, kAddressFields.find(pending), pending, text); return;
    case 43: setField(DBrecVast, rows_.inkVast, kIncomeRelationFields.find(pending), pending, text); return;
    case 44: setField(DBrecAuto, rows_.car, kCarFields.find(pending), pending, text); return;
    case 45: {
      const int c = kPayPeriodFields.find(pending);
      setField(DBrecTijdvak, rows_.loontijdvak, c, pending, text);
      if (c == loontijdvak::Prdnr) {
        sStore3 = text;
        periodNumberRead_ = true;
        flushPeriodRows();
      }
      return;
    }
    case 46: setField(DBrecSector, rows_.sector, kSectorFields.find(pending), pending, text); return;
    case 47: setField(DBrecUren, rows_.uren, kHoursFields.find(pending), pending, text); return;
    case 48:
      // Every leaf of the variable part is one detail row.
      DBrecVariabel.clear();
      stampPeriod(DBrecVariabel, VariabelDetailElement::SofiNr, VariabelDetailElement::Persnr,
                  VariabelDetailElement::Prdnr, VariabelDetailElement::inkVnr);
      DBrecVariabel.set(VariabelDetailElement::Element, pending);
      DBrecVariabel.set(VariabelDetailElement::Waarde, text);
      storePeriodRow(rows_.variabel, DBrecVariabel, VariabelDetailElement::Prdnr);
      return;
    case 49: {
      const int c = kPeriodComponentFields.find(pending);
      setField(DBrecWknrLncmp, rows_.wknrLooncomponent, c, pending, text);
      if (c == wknrLooncomponent::Bdr) addToProgress(DBrecWknrLncmp.get(c));
      return;
    }
    case 50: setField(DBrecGrPrln, rows_.grondslag, kPremiumBasisFields.find(pending), pending, text); return;
    default: return;
  }
}

void XMLxas::storePeriodRow(RecordTable& table, Record& row, int prdCol) {
  if (periodNumberRead_)
    store(table, row);
  else
    waiting_.push_back({&table, row, prdCol});
}

void XMLxas::flushPeriodRows() {
  for (WaitingRow& w : waiting_) {
    if (periodNumberRead_) w.row.set(w.prdCol, sStore3);
    store(*w.table, w.row);
  }
  waiting_.clear();
}

void XMLxas::endRecord(int tag) {
  switch (iXMLfase) {
    case 1:
      if (tag == auditfile || tag == Message) {
        iXMLfase = 0;
        bEndTag = true;
      }
      return;
    case 2:
      if (tag != BrAlg) return;
      iXMLfase = 1;
      store(rows_.algemeen, DBrecHeader);
      return;
    case 3:
      if (tag != Inhpl) return;
      iXMLfase = 1;
      store(rows_.inhoudingsplichtige, DBrecINHPL);
      return;
    case 31:
      if (tag != Lncmp) return;
      iXMLfase = 3;
      store(rows_.looncomponent, DBrecLncmp);
      return;
    case 32:
      if (tag != Wgf) return;
      iXMLfase = 3;
      store(rows_.sectorfonds, DBrecWgf);
      return;
    case 33:
      if (tag != basic) return;
      iXMLfase = 3;
      store(rows_.basics, DBrecBasic);
      return;
    case 4:
      if (tag != Wrknmr) return;
      iXMLfase = 1;
      storeEmployee();
      return;
    case 41:
      if (tag != Legbew) return;
      iXMLfase = 4;
      store(rows_.legitimatiebewijs, DBrecLegbew);
      return;
    case 42:
      if (tag != StrAdrNl && tag != StrAdrBl) return;
      iXMLfase = 4;
      store(rows_.adressen, DBrecAdress);
      return;
    case 43:
      if (tag != InkVrhVst) return;
      iXMLfase = 4;
      store(rows_.inkVast, DBrecVast);
      return;
    case 44:
      if (tag != Auto) return;
      iXMLfase = 43;
      store(rows_.car, DBrecAuto);
      return;
    case 45:
      if (tag != Lntdvk) return;
      iXMLfase = 43;
      // A period without a number leaves its rows without one.
      flushPeriodRows();
      store(rows_.loontijdvak, DBrecTijdvak);
      return;
    case 46:
      if (tag != Sector) return;
      iXMLfase = 43;
      store(rows_.sector, DBrecSector);
      return;
    case 47:
      if (tag != Urnreg) return;
      iXMLfase = 45;
      storePeriodRow(rows_.uren, DBrecUren, urenregistratie::Prdnr);
      return;
    case 48:
      if (tag == InkVrhVar) iXMLfase = 45;
      return;
    case 49:
      if (tag != LnPrLncmp) return;
      iXMLfase = 45;
      storePeriodRow(rows_.wknrLooncomponent, DBrecWknrLncmp, wknrLooncomponent::Prdnr);
      return;
    case 50:
      if (tag != GrPrln) return;
      iXMLfase = 45;
      storePeriodRow(rows_.grondslag, DBrecGrPrln, wknrGrondslagPremieloon::Prdnr);
      return;
    default: return;
  }
}

void XMLxas::storeEmployee() {
  // The table has no key of its own: an employee number that comes back is
  // kept once, and with other data it is reported as the readers of keyed
  // tables report theirs.
  const std::string persnr(DBrecWRKNR.get(werknemer::Persnr));
  if (persnr.empty()) {
    store(rows_.werknemer, DBrecWRKNR);
    return;
  }
  std::string values;
  for (std::size_t c = 0; c < DBrecWRKNR.columnCount(); ++c) {
    const int col = static_cast<int>(c);
    values += DBrecWRKNR.isSet(col) ? "1" : "0";
    values += DBrecWRKNR.get(col);
    values += '\x1f';
  }
  const auto [it, added] = employees_.try_emplace(persnr, values);
  if (added) {
    store(rows_.werknemer, DBrecWRKNR);
  } else if (it->second != values) {
    file_.run.notes.ignoredRow(werknemer::kTable, "Persnr", persnr);
  }
}

std::string XMLxas::MissingParts() const {
  std::string missing = MissingRoot("XAS", "<auditfile> of <Message>");
  // The general block or the employer's tells whose payroll the file holds.
  if (missing.empty() && !employerRead_)
    missing = "Het bestand bevat geen <BrAlg> en geen <Inhpl> (de gegevens van de werkgever); het is geen volledige "
              "XAS-auditfile.";
  return missing;
}

}  // namespace sorvex::payroll
