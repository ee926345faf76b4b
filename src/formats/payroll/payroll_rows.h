/*
 * Keeps the columns of each payroll table in one macro list, from which column names such as
 * werknemer::Persnr are made. SVX_PAY_TABLES names the tables, and the XAS reader expands it again
 * into its Row values and its kTables array, so both follow the same order. A new table therefore
 * needs its own column list and an entry in SVX_PAY_TABLES.
 */
#pragma once
// Columns of the payroll tables that the XAS reader fills; number columns
// are read as amounts, not stored as written.
#include <array>
#include <cstdint>
#include <string_view>

#include "core/db.h"
#include "formats/xml/record_table.h"

namespace sorvex::payroll {

using xmlimport::Record;
using xmlimport::RecordTable;
using xmlimport::RowInserter;

// X(column, holds a number)
#define SVX_PAY_Algemeen(X)                                                                           \
  X(BrCd, 0) X(AandatAud, 0) X(Bljr, 0) X(TotLnLbPh, 1) X(TotAantInkVrhVast, 1) X(AudfileBstmdVCd, 0) \
  X(ADFtype, 0) X(sourceFileName, 0)
#define SVX_PAY_Inhoudingsplichtige(X)                                                               \
  X(Nm, 0) X(TwDlNm, 0) X(IndERDWGA, 0) X(IngdatERDWGA, 0) X(EnddatERDWGA, 0) X(IndERDZW, 0)         \
  X(IngdatERDZW, 0) X(EnddatERDZW, 0) X(streetname, 0) X(number, 0) X(numberExtension, 0) X(city, 0) \
  X(postalCode, 0) X(country, 0) X(Lhnr, 0) X(KlntnrLsb, 0) X(RelNr, 0) X(ValCd, 0) X(NmAppl, 0)     \
  X(VerAppl, 0)
// The reader adds a row here for each named employer leaf without a column: the element name
// becomes SoortHeffing, its text InhAmt.
#define SVX_PAY_InhoudingsplichtigeHeffing(X) X(SoortHeffing, 0) X(InhAmt, 1)
#define SVX_PAY_looncomponent(X) \
  X(IdLncmp, 0) X(OmsLncmp, 0) X(LncmpCd, 0) X(WzBlCd, 0) X(BrutoNetto, 0) X(LncmpTypeCd, 0)
#define SVX_PAY_specPremieSectorfonds(X) X(Sect, 0) X(RisGrp, 0) X(PrLnWgf, 1) X(PrWgf, 1)
#define SVX_PAY_Basics(X) X(basicType, 0) X(basicID, 0) X(basicDesc, 0)
// Gebdat arrives as eight digits or with dashes; the reader turns 19800131 into 1980-01-31 before
// reading it as a date.
#define SVX_PAY_werknemer(X) \
  X(SofiNr, 0) X(Persnr, 0) X(Gebdat, 0) X(SignNm, 0) X(Voorl, 0) X(Voorv, 0) X(Gesl, 0) X(Nat, 0)
#define SVX_PAY_legitimatiebewijs(X) \
  X(SofiNr, 0) X(Persnr, 0) X(SrtLegbCd, 0) X(NrLegb, 0) X(DatAfg, 0) X(DatGtm, 0) X(PltsAfg, 0)
// SoortAdres comes from the element that opened the address: StrAdrNl gives NL, StrAdrBl gives BL.
#define SVX_PAY_adressen(X)                                                                             \
  X(SofiNr, 0) X(Persnr, 0) X(SoortAdres, 0) X(Ingdat, 0) X(Enddat, 0) X(Locoms, 0) X(Pc, 0) X(Wnpl, 0) \
  X(Straat, 0) X(Huisnr, 0) X(HuisToev, 0) X(RegBtl, 0) X(LandCd, 0) X(Landnm, 0)
// inkVnr is the relation's ordinal within its employee, counted from 1 by the reader; NumIV is the
// number the file gives.
#define SVX_PAY_inkomstenverhoudingVast(X)                                                           \
  X(SofiNr, 0) X(Persnr, 0) X(inkVnr, 0) X(NumIV, 0) X(Ingdat, 0) X(Enddat, 0) X(RdEndDnstvbndOm, 0) \
  X(CdRdnEindArbov, 0) X(RdBeeindCd, 0) X(RdnEindFlx, 0) X(SrtInkCd, 0) X(BrpOms, 0) X(CAOCd, 0)     \
  X(CdCaoInl, 0) X(AanslnrUWV, 0) X(JrlnTbBzBel, 1)
#define SVX_PAY_sector(X) \
  X(SofiNr, 0) X(Persnr, 0) X(inkVnr, 0) X(DatAanvSect, 0) X(DatEindSect, 0) X(Sect, 0)
#define SVX_PAY_auto_(X)                                                                                     \
  X(SofiNr, 0) X(Persnr, 0) X(inkVnr, 0) X(Ingdat, 0) X(Enddat, 0) X(Kenteken, 0) X(LandCd, 0)               \
  X(GebrAuto, 0) X(CdRdnGnBijt, 0) X(CatprijsAuto, 1) X(Bijtelperc, 1) X(WrdPrGebrAut, 1) X(WrknBijdrAut, 1)
#define SVX_PAY_loontijdvak(X) \
  X(SofiNr, 0) X(Persnr, 0) X(Prdnr, 0) X(inkVnr, 0) X(Ingdat, 0) X(Enddat, 0) X(AantSV, 0)
#define SVX_PAY_urenregistratie(X) \
  X(SofiNr, 0) X(Persnr, 0) X(Prdnr, 0) X(inkVnr, 0) X(SrtUrnCd, 0) X(AantUrn, 1) X(BdrTar, 1) X(projID, 0)
// Waarde stays text because any leaf of the variable part lands here; the reader parses it itself
// when it adds up LnLbPh.
#define SVX_PAY_VariabelDetailElement(X) \
  X(SofiNr, 0) X(Persnr, 0) X(Prdnr, 0) X(inkVnr, 0) X(Element, 0) X(Waarde, 0)
// IbanRknr is filled from either the IbanRknr or the Rknr element.
#define SVX_PAY_wknrLooncomponent(X) \
  X(SofiNr, 0) X(Persnr, 0) X(Prdnr, 0) X(inkVnr, 0) X(IdLncmp, 0) X(LnOverPrdnr, 0) X(IbanRknr, 0) X(Bdr, 1)
#define SVX_PAY_wknrGrondslagPremieloon(X) X(SofiNr, 0) X(Persnr, 0) X(Prdnr, 0) X(inkVnr, 0) X(IdGrPrLn, 0) X(Bdr, 1)

// The tables of the set, each with its list of columns SVX_PAY_<namespace>.
#define SVX_PAY_TABLES(T)                                                                                    \
  T(Algemeen) T(Inhoudingsplichtige) T(InhoudingsplichtigeHeffing) T(looncomponent) T(specPremieSectorfonds) \
  T(Basics) T(werknemer) T(legitimatiebewijs) T(adressen) T(inkomstenverhoudingVast) T(sector) T(auto_)      \
  T(loontijdvak) T(urenregistratie) T(VariabelDetailElement) T(wknrLooncomponent) T(wknrGrondslagPremieloon)
// The name is pasted onto SVX_PAY_, so a table and its column list must be spelled alike, down to
// the underscore in auto_.
#define SVX_PAY_TABLE(ns) SVX_RECORD_TABLE(ns, ns, SVX_PAY_##ns)
SVX_PAY_TABLES(SVX_PAY_TABLE)

}  // namespace sorvex::payroll
