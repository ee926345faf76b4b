/*
 * Holds the CREATE TABLE texts of four table sets and brings a database file up to one of them. A
 * three-letter code picks the kind, the kind picks the array, and the creating function compares
 * that array with the names in sqlite_master and runs what is absent. Two of the sets then get
 * indexes that deal with rows repeated by later parts of a split set. Tables that are present stay
 * as they are, so a call can be repeated on the same file. The outcome tells whether the file
 * could be made, could be opened, and took all the statements.
 */
#include "database/table_sets.h"

#include <string>
#include <system_error>
#include <vector>

#include "core/db.h"
#include "core/text.h"
#include "core/user_notifier.h"

namespace sorvex::database {

namespace {

// The statements are kept exactly as they are stored in sqlite_master,
// irregular spacing included: other programs and older databases compare them.
const TableDef kFinancial[] = {
    {"Generiek",
     R"(CREATE TABLE Generiek (veld TEXT, info TEXT))"},
    {"Algemeen",
     R"(CREATE TABLE Algemeen (fiscalYear TEXT,startDate TEXT, endDate TEXT, curCode TEXT, dateCreated TEXT, softwareDesc TEXT, softwareVersion TEXT, RGSVersion TEXT, ADFtype TEXT, companyIdent TEXT, Commercenr TEXT, companyName TEXT, taxRegistrationCountry TEXT, taxRegIdent TEXT, sourceFileName TEXT))"},
    {"Adressen",
     R"(CREATE TABLE Adressen (custSupID TEXT, ADRESsoort TEXT, ADRESstatus TEXT, streetname TEXT, number TEXT, numberExtension TEXT, property TEXT, city TEXT, postalCode TEXT, region TEXT, country TEXT, companyIdent TEXT, fiscalYear TEXT, UNIQUE(custSupID, companyIdent, fiscalYear, ADRESsoort)))"},
    {"Relaties",
     R"(CREATE TABLE Relaties (custSupID TEXT, CUSTstatus TEXT, custSupName TEXT, contact TEXT, telephone TEXT, fax TEXT, eMail TEXT, website TEXT, commerceNr TEXT, taxRegistrationCountry TEXT, taxRegIdent TEXT, relationshipID TEXT, custSupTp TEXT, opBalDesc REAL, opBalTp TEXT, clBalDesc REAL, clBalTp TEXT, custSupGrpID TEXT, custCreditLimit REAL, supplierLimit REAL, companyIdent TEXT, fiscalYear TEXT, UNIQUE(custSupID, companyIdent, fiscalYear)))"},
    {"Bankrekeningen",
     R"(CREATE TABLE Bankrekeningen (custSupID TEXT, BANKstatus TEXT, bankAccNr TEXT, bankIdCd TEXT, companyIdent TEXT, fiscalYear TEXT, UNIQUE(custSupID, companyIdent, fiscalYear, bankAccNr, BANKstatus)))"},
    {"Logboek",
     R"(CREATE TABLE Logboek (ID TEXT, LOGsoort TEXT, userID TEXT, changeDateTime TEXT, changeDescription TEXT, companyIdent TEXT, fiscalYear TEXT))"},
    {"Grootboek",
     R"(CREATE TABLE Grootboek (accID TEXT, accDesc TEXT, accTp TEXT, leadCode TEXT, leadDescription TEXT, leadReference TEXT, leadCrossRef TEXT, CUSTOMmap1 TEXT, companyIdent TEXT, fiscalYear TEXT, UNIQUE(accID, companyIdent, fiscalYear)))"},
    {"Basics",
     R"(CREATE TABLE Basics (basicType TEXT, basicID TEXT, basicDesc TEXT, companyIdent TEXT, fiscalYear TEXT))"},
    {"BTWcodes",
     R"(CREATE TABLE BTWcodes (vatID TEXT, vatDesc TEXT, vatToPayAccID TEXT, vatToClaimAccID TEXT, companyIdent TEXT, fiscalYear TEXT ))"},
    {"Perioden",
     R"(CREATE TABLE Perioden (periodNumber TEXT, periodDesc TEXT, startDatePeriod TEXT, startTimePeriod TEXT, endDatePeriod TEXT, endTimePeriod TEXT, companyIdent TEXT, fiscalYear TEXT))"},
    {"Subadministratie",
     R"(CREATE TABLE Subadministratie (sbType TEXT, sbSoort TEXT,  sbDesc TEXT, linesCount INTEGER, totalDebit REAL, totalCredit REAL, companyIdent TEXT, fiscalYear TEXT))"},
    {"Subadmregel",
     R"(CREATE TABLE Subadmregel (sbType TEXT, nr TEXT, jrnID TEXT, trNr TEXT, trLineNr TEXT, desc TEXT, amnt REAL, amntTp TEXT, docRef TEXT,recRef TEXT, matchKeyID TEXT,  custSupID TEXT, invRef, invPurSalTp, invTp TEXT, invDt TEXT, invDueDt TEXT, mutTp TEXT, costID TEXT,  prodID TEXT,  projID TEXT,  artGrpID TEXT, qntityID TEXT, qntity REAL, curCode TEXT, curAmnt REAL, vatID TEXT, vatPerc REAL, vatAmnt REAL, vatAmntTp TEXT, companyIdent TEXT, fiscalYear TEXT ))"},
    {"Dagboek",
     R"(CREATE TABLE Dagboek (jrnID TEXT, desc TEXT, jrnTp TEXT, offsetAccID TEXT, bankAccNr TEXT, companyIdent TEXT, fiscalYear TEXT, UNIQUE(jrnID, companyIdent, fiscalYear)))"},
    {"Transacties",
     R"(CREATE TABLE Transacties (nr TEXT, jrnID TEXT, desc TEXT, periodNumber TEXT, trDt TEXT, amnt REAL, amntTp TEXT, sourceID TEXT, userID TEXT, companyIdent TEXT, fiscalYear TEXT))"},
    {"Transactieregels",
     R"(CREATE TABLE Transactieregels (Trnr TEXT, jrnID TEXT, periodNumber TEXT, trDt TEXT, Trdesc TEXT, sourceID TEXT, userID TEXT, nr TEXT, accID TEXT, docRef TEXT, effDate TEXT, Settdate TEXT, desc TEXT, amnt REAL, amntTp TEXT,  amntOriginalSign TEXT, recRef TEXT, matchKeyID TEXT, custSupID TEXT, invRef TEXT, orderRef TEXT, receivingDocRef TEXT, shipDocRef TEXT, costID TEXT, prodID TEXT, projID TEXT, artGrpID TEXT, workCostArrRef TEXT, qntityID TEXT, qntity REAL, bankAccNr TEXT, bankIdCd TEXT, offsetBankAccNr TEXT, curCode TEXT, curAmnt REAL, vatID TEXT, vatPerc REAL, vatAmnt REAL, vatAmntTp TEXT, companyIdent TEXT, fiscalYear TEXT))"},
    {"BTWdetails",
     R"(CREATE TABLE BTWdetails (Trnr TEXT, jrnID TEXT, nr TEXT, Soort TEXT, vatID TEXT, vatPerc TEXT,vatAmnt REAL, vatAmntTp TEXT, companyIdent TEXT, fiscalYear TEXT))"},
    {"Kolommenbalans",
     R"(CREATE TABLE Kolommenbalans (accID TEXT, accDesc TEXT, CUSTOMmap1 TEXT, AmtCurrent REAL, AmtPrevious REAL, mappingGroup TEXT, companyIdent TEXT, fiscalYear TEXT, UNIQUE(accID, companyIdent, fiscalYear)))"},
    {"RisicoclassificatieTR",
     R"(CREATE TABLE RisicoclassificatieTR (trRowID integer,  amnt REAL, z2_abs REAL, roundScore INTEGER, flag_Z2 INTEGER, flag_Round INTEGER, flag_jrnID INTEGER, flag_sign INTEGER, flag_words INTEGER, Words TEXT, flag_weekend INTEGER, flag_holiday INTEGER, flag_error INTEGER, flag_amnt INTEGER, flag_rare INTEGER, RiskScore INTEGER, UNIQUE(trRowID)))"},
};

// Every table but Generiek has an administratie column, and its default of 1 puts a row that is
// inserted without it in the first administration. Only InhoudingsplichtigeHeffing has its
// uniqueness rule in the table text; the other rules of this set come from indexes made after the
// tables, which also reach tables that were already there.
const TableDef kPayroll[] = {
    {"Generiek",
     R"(CREATE TABLE Generiek (veld TEXT, info TEXT))"},
    {"Algemeen",
     R"(CREATE TABLE Algemeen (BrCd TEXT, AandatAud TEXT, Bljr TEXT, TotLnLbPh REAL, TotAantInkVrhVast REAL, AudfileBstmdVCd TEXT, ADFtype TEXT,  sourceFileName TEXT, administratie INTEGER DEFAULT 1))"},
    {"Inhoudingsplichtige",
     R"(CREATE TABLE Inhoudingsplichtige (Nm TEXT, TwDlNm TEXT, IndERDWGA TEXT, IngdatERDWGA TEXT, EnddatERDWGA TEXT, IndERDZW TEXT, IngdatERDZW TEXT, EnddatERDZW TEXT, streetname TEXT, number TEXT, numberExtension TEXT, city TEXT, postalCode TEXT, country TEXT, Lhnr TEXT, KlntnrLsb TEXT,  RelNr TEXT, ValCd TEXT, NmAppl TEXT, VerAppl TEXT, administratie INTEGER DEFAULT 1))"},
    {"InhoudingsplichtigeHeffing",
     R"(CREATE TABLE InhoudingsplichtigeHeffing (SoortHeffing TEXT, InhAmt REAL, administratie INTEGER DEFAULT 1, UNIQUE(SoortHeffing, administratie)))"},
    {"looncomponent",
     R"(CREATE TABLE looncomponent (IdLncmp TEXT, OmsLncmp TEXT, LncmpCd TEXT, WzBlCd TEXT, BrutoNetto TEXT, LncmpTypeCd TEXT, administratie INTEGER DEFAULT 1))"},
    {"werknemer",
     R"(CREATE TABLE werknemer (SofiNr TEXT, Persnr TEXT, Gebdat TEXT, SignNm TEXT, Voorl TEXT, Voorv TEXT, Gesl TEXT, Nat TEXT, administratie INTEGER DEFAULT 1))"},
    {"legitimatiebewijs",
     R"(CREATE TABLE legitimatiebewijs (SofiNr TEXT, Persnr TEXT, SrtLegbCd TEXT, NrLegb TEXT, DatAfg TEXT, DatGtm TEXT, PltsAfg TEXT, administratie INTEGER DEFAULT 1))"},
    {"adressen",
     R"(CREATE TABLE adressen (SofiNr TEXT, Persnr TEXT, SoortAdres TEXT, Ingdat TEXT, Enddat TEXT, Locoms TEXT, Pc TEXT, Wnpl TEXT, Straat TEXT, Huisnr TEXT, HuisToev TEXT, RegBtl TEXT, LandCd TEXT, Landnm TEXT, administratie INTEGER DEFAULT 1))"},
    {"inkomstenverhoudingVast",
     R"(CREATE TABLE inkomstenverhoudingVast (SofiNr TEXT, Persnr TEXT, inkVnr TEXT, NumIV TEXT, Ingdat TEXT, Enddat TEXT, RdEndDnstvbndOm TEXT, CdRdnEindArbov TEXT, RdBeeindCd TEXT, RdnEindFlx TEXT, SrtInkCd TEXT, BrpOms TEXT, CAOCd TEXT,  CdCaoInl TEXT, AanslnrUWV TEXT, JrlnTbBzBel REAL, administratie INTEGER DEFAULT 1))"},
    {"sector",
     R"(CREATE TABLE sector (SofiNr TEXT, Persnr TEXT, inkVnr TEXT, DatAanvSect TEXT, DatEindSect TEXT, Sect TEXT, administratie INTEGER DEFAULT 1))"},
    {"auto",
     R"(CREATE TABLE auto (SofiNr TEXT, Persnr TEXT, inkVnr TEXT, Ingdat TEXT, Enddat TEXT,  Kenteken TEXT, LandCd TEXT, GebrAuto TEXT, CdRdnGnBijt TEXT, CatprijsAuto REAL, Bijtelperc REAL, WrdPrGebrAut REAL, WrknBijdrAut REAL, administratie INTEGER DEFAULT 1))"},
    {"loontijdvak",
     R"(CREATE TABLE loontijdvak (SofiNr TEXT, Persnr TEXT, Prdnr TEXT, inkVnr TEXT, Ingdat TEXT, Enddat TEXT, AantSV TEXT, administratie INTEGER DEFAULT 1))"},
    {"urenregistratie",
     R"(CREATE TABLE urenregistratie (SofiNr TEXT, Persnr TEXT, Prdnr TEXT, inkVnr TEXT, SrtUrnCd TEXT, AantUrn REAL, BdrTar REAL, projID TEXT, administratie INTEGER DEFAULT 1))"},
    {"inkomstenverhoudingVariabel",
     R"(CREATE TABLE inkomstenverhoudingVariabel (SofiNr TEXT, Persnr TEXT, Prdnr TEXT, inkVnr TEXT, administratie INTEGER DEFAULT 1))"},
    {"VariabelDetailElement",
     R"(CREATE TABLE VariabelDetailElement (SofiNr TEXT, Persnr TEXT, Prdnr TEXT, inkVnr TEXT, Element TEXT, Waarde TEXT, administratie INTEGER DEFAULT 1))"},
    {"wknrLooncomponent",
     R"(CREATE TABLE wknrLooncomponent (SofiNr TEXT, Persnr TEXT, Prdnr TEXT, inkVnr TEXT, IdLncmp TEXT, LnOverPrdnr TEXT, IbanRknr TEXT, Bdr REAL, administratie INTEGER DEFAULT 1))"},
    {"wknrGrondslagPremieloon",
     R"(CREATE TABLE wknrGrondslagPremieloon (SofiNr TEXT, Persnr TEXT, Prdnr TEXT, inkVnr TEXT, IdGrPrLn TEXT, Bdr REAL, administratie INTEGER DEFAULT 1))"},
    {"specPremieSectorfonds",
     R"(CREATE TABLE specPremieSectorfonds (Sect TEXT, RisGrp TEXT, PrLnWgf REAL, PrWgf REAL, administratie INTEGER DEFAULT 1))"},
    {"Basics",
     R"(CREATE TABLE Basics (basicType TEXT, basicID TEXT, basicDesc TEXT, administratie INTEGER DEFAULT 1))"},
};

// Several names here also occur in the financial set, but with other columns: Algemeen, Adressen
// and Grootboek have administratie here and not there. As an existing table is recognised by name
// alone, the two sets do not mix in one file. The uniqueness rules include administratie, so accID
// 1000 may occur once in administration 1 and again in administration 2 for the same company and
// year.
const TableDef kPointOfSale[] = {
    {"Generiek",
     R"(CREATE TABLE Generiek (veld TEXT, info TEXT))"},
    {"Algemeen",
     R"(CREATE TABLE Algemeen (fiscalYear TEXT,startDate TEXT, endDate TEXT, curCode TEXT, dateCreated TEXT, softwareDesc TEXT, softwareVersion TEXT, compID TEXT, ADFtype TEXT, companyIdent TEXT, companyName TEXT, taxRegistrationCountry TEXT, taxRegIdent TEXT, sourceFileName TEXT, administratie INTEGER DEFAULT 1))"},
    {"Adressen",
     R"(CREATE TABLE Adressen (custSupID TEXT, ADRESsoort TEXT, ADRESstatus TEXT, streetname TEXT, number TEXT, numberExtension TEXT, property TEXT, city TEXT, postalCode TEXT, region TEXT, country TEXT, companyIdent TEXT, fiscalYear TEXT, administratie INTEGER DEFAULT 1, UNIQUE(custSupID, companyIdent, fiscalYear, administratie, ADRESsoort)))"},
    {"Relaties",
     R"(CREATE TABLE Relaties (custSupID TEXT, CUSTstatus TEXT, custSupName TEXT, contact TEXT, telephone TEXT, fax TEXT, eMail TEXT, website TEXT, commerceNr TEXT, taxRegistrationCountry TEXT, taxRegIdent TEXT, custSupTp TEXT, relationshipID TEXT, custSupGrpID TEXT, custCreditLimit REAL, supplierLimit REAL, companyIdent TEXT, fiscalYear TEXT, administratie INTEGER DEFAULT 1, UNIQUE(custSupID, companyIdent, fiscalYear, administratie)))"},
    {"Medewerkers",
     R"(CREATE TABLE Medewerkers (empID TEXT, dateOfEntry TEXT, timeOfEntry TEXT, firstName TEXT, surname TEXT, roleType TEXT, companyIdent TEXT, fiscalYear TEXT, administratie INTEGER DEFAULT 1))"},
    {"Artikelen",
     R"(CREATE TABLE Artikelen (artID TEXT, dateOfEntry TEXT, artGroupID TEXT, artDesc TEXT, companyIdent TEXT,  fiscalYear TEXT, administratie INTEGER DEFAULT 1))"},
    {"Grootboek",
     R"(CREATE TABLE Grootboek (accID TEXT, accDesc TEXT, accTp TEXT, taxoRef TEXT, entryPointRef TEXT, conceptRef TEXT, companyIdent TEXT, fiscalYear TEXT, administratie INTEGER DEFAULT 1, UNIQUE(accID, companyIdent, fiscalYear, administratie)))"},
    {"Basics",
     R"(CREATE TABLE Basics (basicType TEXT, basicID TEXT, basicDesc TEXT, predefinedBasicID TEXT, companyIdent TEXT, fiscalYear TEXT, administratie INTEGER DEFAULT 1))"},
    {"BTWcodes",
     R"(CREATE TABLE BTWcodes (vatID TEXT, vatDesc TEXT, vatToPayAccID TEXT, vatToClaimAccID TEXT, dateOfEntry TEXT, standardVatCode TEXT, companyIdent TEXT, fiscalYear TEXT, administratie INTEGER DEFAULT 1))"},
    {"Perioden",
     R"(CREATE TABLE Perioden (periodNumber TEXT, periodDesc TEXT, startDatePeriod TEXT, startTimePeriod TEXT, endDatePeriod TEXT, endTimePeriod TEXT, companyIdent TEXT, fiscalYear TEXT, administratie INTEGER DEFAULT 1))"},
    {"Locaties",
     R"(CREATE TABLE Locaties (name TEXT, streetname TEXT,  number TEXT, numberExtension TEXT,  property TEXT, city TEXT, postalCode TEXT, region TEXT, country TEXT, companyIdent TEXT, fiscalYear TEXT, administratie INTEGER DEFAULT 1))"},
    {"Kassaregisters",
     R"(CREATE TABLE Kassaregisters (registerID TEXT, regDesc TEXT, locationName TEXT, totTransAmntIn TEXT, totTransAmntEx TEXT, companyIdent TEXT,  fiscalYear TEXT, administratie INTEGER DEFAULT 1))"},
    {"Events",
     R"(CREATE TABLE Events (eventID TEXT, locationName TEXT, registerID TEXT, eventType TEXT, transID TEXT, empID TEXT, eventDate TEXT, eventTime TEXT, eventText TEXT, companyIdent TEXT, fiscalYear TEXT, administratie INTEGER DEFAULT 1))"},
    {"Kassatransacties",
     R"(CREATE TABLE Kassatransacties (nr TEXT, transID TEXT, transType TEXT, transAmntIn REAL, transAmntEx REAL, totVatAmnt REAL, totDscAmnt REAL, totRaiseAmnt REAL, totPaidAmnt REAL, amntTp TEXT, jrnID TEXT, empID TEXT, custSupID TEXT, periodNumber INTEGER, transDate TEXT, transTime TEXT, bookDate TEXT, bookTime TEXT, invoiceID TEXT, refID TEXT, desc TEXT , locationName TEXT, registerID TEXT, companyIdent TEXT, fiscalYear TEXT, administratie INTEGER DEFAULT 1))"},
    {"Kassatransactieregels",
     R"(CREATE TABLE Kassatransactieregels (Trnr TEXT, transID TEXT, transType TEXT, nr TEXT, lineID TEXT, lineType TEXT, artGroupID TEXT, artID TEXT, qnt REAL, lineAmntIn REAL, lineAmntEx REAL, totLineDscAmnt REAL, totLineRaiseAmnt REAL, amntTp TEXT, ppu REAL, costPrice REAL, costID TEXT, costObjID TEXT, projID TEXT, empID TEXT, lineAmntInAccID TEXT, stockAccID TEXT, costPriceAccID TEXT, cashTransLineDescr TEXT, lineDate TEXT, lineTime TEXT, jrnID TEXT, RGSRefExt TEXT, periodNumber INTEGER, transDate TEXT, transTime TEXT, bookDate TEXT, bookTime TEXT, invoiceID TEXT, refID TEXT, desc TEXT, custSupID TEXT, vatID TEXT, vatPerc TEXT,vatAmnt REAL, vatAmntTp TEXT, vatBasAmnt TEXT, curCode TEXT, curAmnt REAL, locationName TEXT, registerID TEXT, companyIdent TEXT, fiscalYear TEXT, administratie INTEGER DEFAULT 1))"},
    {"BTWdetails",
     R"(CREATE TABLE BTWdetails (Trnr TEXT, jrnID TEXT, nr TEXT, Soort TEXT, vatID TEXT, vatPerc TEXT,vatAmnt REAL, vatAmntTp TEXT, vatBasAmnt TEXT, companyIdent TEXT, fiscalYear TEXT, administratie INTEGER DEFAULT 1))"},
    {"Dagboek",
     R"(CREATE TABLE Dagboek (jrnID TEXT, desc TEXT, jrnTp TEXT, offsetAccID TEXT, bankAccNr TEXT, companyIdent TEXT, fiscalYear TEXT, administratie INTEGER DEFAULT 1, UNIQUE(jrnID, companyIdent, fiscalYear, administratie)))"},
    {"Subadministratie",
     R"(CREATE TABLE Subadministratie (sbType TEXT, sbSoort TEXT,  sbDesc TEXT, linesCount INTEGER, totalDebit REAL, totalCredit REAL, companyIdent TEXT, fiscalYear TEXT, administratie INTEGER DEFAULT 1))"},
    {"Subadmregel",
     R"(CREATE TABLE Subadmregel (sbType TEXT, nr TEXT, jrnID TEXT, trNr TEXT, trLineNr TEXT, desc TEXT, amnt REAL, amntTp TEXT, docRef TEXT,recRef TEXT, matchKeyID TEXT,  custSupID TEXT, invRef, invPurSalTp, invTp TEXT, invDt TEXT, invDueDt TEXT, mutTp TEXT, costID TEXT,  prodID TEXT,  projID TEXT,  artGrpID TEXT, qntityID TEXT, qntity REAL, curCode TEXT, curAmnt REAL, vatID TEXT, vatPerc REAL, vatAmnt REAL, vatAmntTp TEXT, companyIdent TEXT, fiscalYear TEXT, administratie INTEGER DEFAULT 1))"},
};

// The primary keys pair an identifier with administratie, so two administrations may both have a
// trip with the same tripID. Ritdetailpunten is the exception: its points get a number from SQLite
// itself, which AUTOINCREMENT does not hand out again after a delete. Several columns are NOT
// NULL, so an insert that leaves out a trip's vehicleID or driverID is refused.
const TableDef kTrips[] = {
    {"Generiek",
     R"(CREATE TABLE Generiek (veld TEXT, info TEXT))"},
    {"Algemeen",
     R"(CREATE TABLE Algemeen (fileFormat TEXT, fileFormatVersion TEXT, dateTimeCreated TEXT, reportingType TEXT, reportingStartDateTime TEXT, reportingEndDateTime TEXT, ITServiceProvider_name TEXT, ITServiceProvider_identificationNr TEXT, employerName TEXT, registrationNr TEXT, sofiNr TEXT, administratie INTEGER DEFAULT 1))"},
    {"Bestuurders",
     R"(CREATE TABLE Bestuurders (driverID TEXT, fiscalStatusCode INTEGER, bsn TEXT, initials TEXT, prefix TEXT, familyName TEXT, streetname TEXT, number TEXT, numberExtension TEXT, locationDescription TEXT,  postalCode TEXT, city TEXT, country TEXT, administratie INTEGER DEFAULT 1, PRIMARY KEY (driverID, administratie)))"},
    {"Voertuigen",
     R"(CREATE TABLE Voertuigen (vehicleID TEXT, vehicleRegistrationNr TEXT, VIN TEXT, vehicleRegistrationType INTEGER, vehicleName TEXT, vehicleMake TEXT, vehicleModel TEXT, country TEXT, administratie INTEGER DEFAULT 1, PRIMARY KEY (vehicleID, administratie)))"},
    {"Voertuigsystemen",
     R"(CREATE TABLE Voertuigsystemen (vehicleSystemID TEXT, distanceDeterminationType TEXT, locationDeterminationType TEXT, productName TEXT, hardwareDesc TEXT, hardwareVersion TEXT, softwareDesc TEXT, softwareVersion TEXT, firmwareVersion TEXT, qualityMark TEXT, qualityMarkNr TEXT, qualityMarkCertNr TEXT, administratie INTEGER DEFAULT 1, PRIMARY KEY (vehicleSystemID, administratie)))"},
    {"Gebruiksperioden",
     R"(CREATE TABLE Gebruiksperioden (usePeriodID TEXT, driverID TEXT NOT NULL, vehicleID TEXT NOT NULL, usePeriodStartDateTime TEXT NOT NULL, usePeriodEndDateTime TEXT, administratie INTEGER DEFAULT 1, PRIMARY KEY (usePeriodID, administratie)))"},
    {"VoertuigEnSysteem",
     R"(CREATE TABLE VoertuigEnSysteem (vehicleAndVehicleSystemID TEXT, vehicleID TEXT NOT NULL, vehicleSystemID TEXT NOT NULL, startDateTime TEXT NOT NULL, endDateTime TEXT, administratie INTEGER DEFAULT 1, PRIMARY KEY (vehicleAndVehicleSystemID, administratie)))"},
    {"Ritten",
     R"(CREATE TABLE Ritten ( tripID TEXT, history TEXT, vehicleID TEXT NOT NULL, driverID TEXT NOT NULL, tripRegType TEXT, tripType TEXT, tripMixedIndicator TEXT, tripCommuteIndicator TEXT, tripDescription TEXT, tripDistance REAL, tripStartDateTime TEXT, tripEndDateTime TEXT, startStreetname TEXT, startNumber TEXT, startNumberExtension TEXT, startPostalCode TEXT, startCity TEXT, startRegion TEXT, startCountry TEXT, startLocationDescription TEXT, endStreetname TEXT, endNumber TEXT, endNumberExtension TEXT, endPostalCode TEXT, endCity TEXT, endRegion TEXT, endCountry TEXT, endLocationDescription TEXT, vehicleOdoMeterCountStart REAL, vehicleOdoMeterCountEnd REAL, vehicleOdoMeterCountEndDateTime TEXT, privateDistance REAL, businessDistance REAL, commuteDistance REAL, deviantIndicator INTEGER, deviantDistance REAL, deviantDescription TEXT, startPointDateTime TEXT, startLat REAL, startLon REAL, startSat INTEGER, startFix INTEGER, startDop REAL, startPoiID TEXT, endPointDateTime TEXT, endLat REAL, endLon REAL, endSat INTEGER, endFix INTEGER, endDop REAL, endPoiID TEXT, changeByUserName TEXT, changeDateTime TEXT, changeDescription TEXT, vehicleOdoMeterCount REAL, administratie INTEGER DEFAULT 1, PRIMARY KEY (tripID, administratie), FOREIGN KEY (vehicleID) REFERENCES tblVehicle(vehicleID), FOREIGN KEY (driverID) REFERENCES tblDriver(driverID)))"},
    {"Ritdetailpunten",
     R"(CREATE TABLE Ritdetailpunten ( tripDetailPointID INTEGER PRIMARY KEY AUTOINCREMENT, tripID TEXT NOT NULL, pointDateTime TEXT NOT NULL, lat REAL NOT NULL, lon REAL NOT NULL, sat INTEGER, fix INTEGER, dop REAL, poiID TEXT, odo REAL, administratie INTEGER DEFAULT 1, FOREIGN KEY (tripID) REFERENCES tblTrip(tripID)))"},
    {"Pois",
     R"(CREATE TABLE Pois ( poiID TEXT, poiName TEXT, poiType INTEGER NOT NULL, startDateTime TEXT, endDateTime TEXT, lat REAL, lon REAL, driverID TEXT, streetname TEXT NOT NULL, number TEXT, locationDescription TEXT, postalCode TEXT NOT NULL, city TEXT NOT NULL, region TEXT, country TEXT NOT NULL, administratie INTEGER DEFAULT 1, PRIMARY KEY (poiID, administratie)))"},
    {"Events",
     R"(CREATE TABLE Events ( eventID TEXT, vehicleSystemID TEXT NOT NULL, dateTime TEXT NOT NULL, predefinedEventType TEXT, customEventTypeID TEXT, administratie INTEGER DEFAULT 1, PRIMARY KEY (eventID, administratie), FOREIGN KEY (vehicleSystemID) REFERENCES tblVehicleSystem(vehicleSystemID)))"},
    {"CustomEventTypes",
     R"(CREATE TABLE CustomEventTypes ( customEventTypeID TEXT, customEventType TEXT NOT NULL, customEventTypeDescription TEXT NOT NULL, administratie INTEGER DEFAULT 1, PRIMARY KEY (customEventTypeID, administratie)))"},
};

// What every part of a split set carries again (the payroll's employer,
// the employee's documents and addresses, the relation's cars and sectors;
// the cashiers, articles, locations and registers of a point of sale) is
// kept once per administration when a later part repeats it value for
// value; one with other values is a row of its own.
constexpr const char* kPayrollOnce[] = {"Inhoudingsplichtige", "legitimatiebewijs", "adressen", "sector", "auto",
                                        "specPremieSectorfonds", "Basics"};
// Each of these tables has administratie and no Persnr, so its index narrows on the first declared
// column: empID for Medewerkers, artID for Artikelen, name for Locaties. Moving another column to
// the front of such a table therefore changes the index that new files get.
constexpr const char* kPointOfSaleOnce[] = {"Medewerkers", "Artikelen", "Locaties", "Kassaregisters", "BTWcodes",
                                            "Perioden"};

// The payroll's master data by its key, once per administration: a later
// part that repeats a wage component, an employee or an income relation
// with other values is refused (and named by the reader), so no line meets
// it twice. A row without a key is no repeat.
constexpr TableDef kPayrollKeys[] = {
    {"looncomponent", "CREATE UNIQUE INDEX IF NOT EXISTS svx_key_looncomponent ON looncomponent (IdLncmp, administratie) "
    "WHERE IdLncmp <> ''"},
    {"werknemer",
     "CREATE UNIQUE INDEX IF NOT EXISTS svx_key_werknemer ON werknemer (Persnr, administratie) WHERE Persnr <> ''"},
    {"inkomstenverhoudingVast",
     "CREATE UNIQUE INDEX IF NOT EXISTS svx_key_inkomstenverhoudingVast ON inkomstenverhoudingVast (Persnr, inkVnr, "
     "administratie) WHERE Persnr <> ''"},
};

// The mark of such a table (formats/xml/row_inserter.h reads it): an index
// named svx_once_<table> on the administration and a column that narrows
// the search for an alike row, the personnel number where there is one.
void CreateOnceIndexes(db::Connection& conn, std::span<const char* const> tables) {
  // The list must name tables of the set that was just created, because the steps below read the
  // columns from the database and not from the texts above.
  for (const char* table : tables) {
    // A table from an earlier file may lack this column, since existing tables are not altered. It
    // is passed over, as the CREATE INDEX below would otherwise throw and end the loop before the
    // remaining tables.
    if (!conn.columnExists(table, "administratie")) continue;
    auto st = conn.prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid LIMIT 1");
    st.bind(1, table);
    // The query is stepped only when there is no Persnr. So sector gives Persnr although SofiNr is
    // declared first, while specPremieSectorfonds gives Sect and Basics gives basicType. No row at
    // all gives an empty string.
    std::string narrow = conn.columnExists(table, "Persnr") ? "Persnr" : (st.step() ? st.getText(0) : "");
    // Without a column to narrow on there is nothing to put second in the index, so the table gets
    // no mark.
    if (narrow.empty()) continue;
    // The index is not UNIQUE: the database still accepts two rows with the same administration
    // and employee, as one person can have several addresses. IF NOT EXISTS lets a later call on
    // the same file pass. For auto the statement makes svx_once_auto on (administratie, Persnr).
    conn.exec("CREATE INDEX IF NOT EXISTS " + db::quoteIdent(std::string("svx_once_") + table) + " ON " +
              db::quoteIdent(table) + " (administratie, " + db::quoteIdent(narrow) + ")");
  }
}

}  // namespace

// The result is a view on a constant array that lives as long as the program, so callers may keep
// it. The order of the array is also the order in which the tables are created.
std::span<const TableDef> TableSet(TableSetKind kind) {
  switch (kind) {
    case TableSetKind::Financial: return kFinancial;
    case TableSetKind::Payroll: return kPayroll;
    case TableSetKind::PointOfSale: return kPointOfSale;
    case TableSetKind::Trips: return kTrips;
  }
  // Reached only with a value outside the four enumerators. The empty span makes every loop over
  // the set do nothing.
  return {};
}

// Case does not matter, so sal and SAL both give Payroll. The whole code has to match: an empty
// text, a longer text or an unknown code gives nullopt, which the caller has to handle before it
// can ask for a set.
std::optional<TableSetKind> TableSetForMainType(std::string_view mainType) {
  if (EqualsNoCase(mainType, "FIN")) return TableSetKind::Financial;
  if (EqualsNoCase(mainType, "SAL")) return TableSetKind::Payroll;
  if (EqualsNoCase(mainType, "POS")) return TableSetKind::PointOfSale;
  if (EqualsNoCase(mainType, "RIT")) return TableSetKind::Trips;
  return std::nullopt;
}

// The reverse of TableSetForMainType: each code returned for one of the four kinds leads back to
// that kind there. A new kind needs a case in both functions and in TableSet, or the three no
// longer agree.
std::string_view MainTypeCode(TableSetKind kind) {
  switch (kind) {
    case TableSetKind::Financial: return "FIN";
    case TableSetKind::Payroll: return "SAL";
    case TableSetKind::PointOfSale: return "POS";
    case TableSetKind::Trips: return "RIT";
  }
  // A value outside the enumerators gives an empty text, which TableSetForMainType answers with
  // nullopt.
  return {};
}

// Works in a fixed order: make the file when absent, open it, drop the risk table on request, list
// the tables present, then create the rest and the indexes in one transaction. Failures to make or
// open the file, and failing CREATE statements, become an outcome. A db::Error from the drop, from
// reading the catalogue or from the commit is not caught here and reaches the caller.
CreateOutcome CreateTableSet(const std::filesystem::path& file, TableSetKind kind, bool dropRisk) {
  std::error_code ec;
  // A bare file name has no parent path and needs no folder. An error from making the folders is
  // not examined here; it shows when the database cannot be created in the next step.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);

  // With the error code overload a failing check answers false instead of throwing, so a path that
  // cannot be examined goes through the creating branch and its message.
  if (!std::filesystem::exists(file, ec)) {
    try {
      // This connection exists only to make the file. It ends with the try block, before the
      // working connection below is opened.
      db::Connection created(file, db::OpenMode::ReadWriteCreate);
    } catch (const db::Error& e) {
      // Only this failure is told to the user from here. A file that exists but does not open
      // returns NotOpened without a message, so telling the user is then up to the caller.
      Notifier().Message(std::string("Fout met aanmaken database. Fout : ") + e.what());
      return CreateOutcome::NotCreated;
    }
  }

  // Declared outside the try block because the rest of the function works on it; the block only
  // guards the opening.
  db::Connection conn;
  try {
    // A file that was there already and one made a moment ago both come through this open, so all
    // later steps run on the same kind of connection.
    conn = db::Connection(file, db::OpenMode::ReadWrite);
  } catch (const db::Error&) {
    return CreateOutcome::NotOpened;
  }

  // This has to come before the names are read: the dropped table then counts as absent and is
  // created again, empty. After the reading it would be marked present and stay away. The drop
  // also runs before the transaction starts, so it stands even if a later step throws. For the
  // other kinds dropRisk has no effect.
  if (dropRisk && kind == TableSetKind::Financial) conn.exec("DROP TABLE IF EXISTS RisicoclassificatieTR");

  const auto set = TableSet(kind);
  // Runs parallel to the set: present[i] belongs to set[i], and both loops below rely on that
  // index.
  std::vector<bool> present(set.size(), false);
  {
    // Only tables count. A view with a name from the set is not seen here, and the CREATE TABLE
    // for that name then fails and makes the outcome Incomplete. The block around the statement
    // ends it before the transaction begins.
    auto st = conn.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    while (st.step()) {
      // The view points into the current row of the statement, so it is used up within this pass,
      // before the next step moves on.
      const auto name = st.getTextView(0);
      // SQLite treats table names without regard to case, and so does this comparison. A file with
      // ADRESSEN already has Adressen; an exact comparison would miss it, and the CREATE TABLE
      // would fail on the existing table. Tables outside the set match nothing and are left alone.
      for (size_t i = 0; i < set.size(); ++i)
        if (EqualsNoCase(name, set[i].name)) present[i] = true;
    }
  }

  // Starts true and can only turn false, so a file that already has all its tables and indexes
  // also ends as Complete.
  bool complete = true;
  // One transaction gathers the new tables and indexes into a single commit instead of one for
  // each statement. In SQLite an ordinary failing statement undoes only its own work and leaves
  // the transaction open, which is what lets the loop go on after an error.
  db::Transaction tx(conn);
  for (size_t i = 0; i < set.size(); ++i) {
    // Only the name decides. An existing table keeps its rows and its columns, even when they
    // differ from the text in the set, so Complete means that no statement failed and not that all
    // columns agree.
    if (present[i]) continue;
    // A statement that fails leaves its table missing; the others still run.
    try {
      // The texts have no IF NOT EXISTS, so running one for a table that is there would be an
      // error. The check on present is what makes a repeated call work.
      conn.exec(set[i].ddl);
    } catch (const db::Error&) {
      complete = false;
    }
  }
  // The indexes come after the loop because they need their tables. They are not tied to the
  // tables made in this call: a file that had all its tables still gets the indexes it lacks.
  if (kind == TableSetKind::Payroll || kind == TableSetKind::PointOfSale) {
    try {
      // One try block covers all the indexes of a set, so the first error skips those after it. If
      // the index for werknemer fails, the one for looncomponent stays and the one for
      // inkomstenverhoudingVast is not attempted.
      if (kind == TableSetKind::Payroll) {
        CreateOnceIndexes(conn, kPayrollOnce);
        // A unique index cannot be made over rows that already break it, so a file holding Persnr
        // 12 twice in administration 1 ends as Incomplete. With the index in place a second Persnr
        // 12 in administration 1 is refused, while one in administration 2 is accepted. Tables
        // without administratie are passed over, as in CreateOnceIndexes.
        for (const TableDef& key : kPayrollKeys)
          if (conn.columnExists(key.name, "administratie")) conn.exec(std::string(key.ddl));
      } else {
        CreateOnceIndexes(conn, kPointOfSaleOnce);
      }
    } catch (const db::Error&) {
      // The tables created above are kept; only the outcome shows that an index is absent.
      complete = false;
    }
  }
  // Commits also when something failed, so the tables that could be made remain. A next call finds
  // them by name and tries only what is still absent.
  tx.commit();
  // Incomplete covers a failed table as well as a failed index, and the result does not say which
  // one it was. The file is usable for whatever was created.
  return complete ? CreateOutcome::Complete : CreateOutcome::Incomplete;
}

}  // namespace sorvex::database
