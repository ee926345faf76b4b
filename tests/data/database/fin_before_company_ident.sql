-- A financial working database in the layout from before company
-- identifiers: no companyIdent or fiscalYear outside Algemeen, VAT and
-- currency amounts under their older names, none of the later columns.
CREATE TABLE Generiek (veld TEXT, info TEXT);
CREATE TABLE Algemeen (fiscalYear TEXT,startDate TEXT, endDate TEXT, curCode TEXT, dateCreated TEXT, softwareDesc TEXT, softwareVersion TEXT, ADFtype TEXT, companyIdent TEXT, companyName TEXT, taxRegistrationCountry TEXT, taxRegIdent TEXT);
CREATE TABLE Adressen (custSupID TEXT, ADRESsoort TEXT, ADRESstatus TEXT, streetname TEXT, number TEXT, numberExtension TEXT, property TEXT, city TEXT, postalCode TEXT, region TEXT, country TEXT, UNIQUE(custSupID, ADRESsoort));
CREATE TABLE Relaties (custSupID TEXT, CUSTstatus TEXT, custSupName TEXT, contact TEXT, telephone TEXT, fax TEXT, eMail TEXT, website TEXT, commerceNr TEXT, taxRegistrationCountry TEXT, taxRegIdent TEXT, relationshipID TEXT, custSupTp TEXT, custSupGrpID TEXT, custCreditLimit REAL, supplierLimit REAL, UNIQUE(custSupID));
CREATE TABLE Bankrekeningen (custSupID TEXT, BANKstatus TEXT, bankAccNr TEXT, bankIdCd TEXT);
CREATE TABLE Logboek (ID TEXT, LOGsoort TEXT, userID TEXT, changeDateTime TEXT, changeDescription TEXT);
CREATE TABLE Grootboek (accID TEXT, accDesc TEXT, accTp TEXT, leadCode TEXT, leadDescription TEXT, leadReference TEXT, leadCrossRef TEXT, UNIQUE(accID));
CREATE TABLE Basics (basicType TEXT, basicID TEXT, basicDesc TEXT);
CREATE TABLE BTWcodes (vatID TEXT, vatDesc TEXT, vatToPayAccID TEXT, vatToClaimAccID TEXT);
CREATE TABLE Perioden (periodNumber TEXT, periodDesc TEXT, startDatePeriod TEXT, startTimePeriod TEXT, endDatePeriod TEXT, endTimePeriod TEXT);
CREATE TABLE Subadministratie (sbType TEXT, sbSoort TEXT,  sbDesc TEXT, linesCount INTEGER, totalDebit REAL, totalCredit REAL);
CREATE TABLE Subadmregel (sbType TEXT, nr TEXT, jrnID TEXT, trNr TEXT, trLineNr TEXT, desc TEXT, amnt REAL, amntTp TEXT, docRef TEXT,recRef TEXT, matchKeyID TEXT,  custSupID TEXT, invRef, invPurSalTp, invTp TEXT, invDt TEXT, invDueDt TEXT, mutTp TEXT, costID TEXT,  prodID TEXT,  projID TEXT,  artGrpID TEXT, qntityID TEXT, qntity REAL, curCode TEXT, curAmntREAL REAL, vatID TEXT, vatPerc REAL, vatAmntREAL REAL);
CREATE TABLE Dagboek (jrnID TEXT, desc TEXT, jrnTp TEXT, offsetAccID TEXT, bankAccNr TEXT, UNIQUE(jrnID));
CREATE TABLE Transacties (nr TEXT, jrnID TEXT, desc TEXT, periodNumber TEXT, trDt TEXT, amnt REAL, amntTp TEXT, sourceID TEXT, userID TEXT);
CREATE TABLE Transactieregels (Trnr TEXT, jrnID TEXT, periodNumber TEXT, trDt TEXT, Trdesc TEXT, sourceID TEXT, userID TEXT, nr TEXT, accID TEXT, docRef TEXT, effDate TEXT, desc TEXT, amnt REAL, amntTp TEXT, recRef TEXT, matchKeyID TEXT, custSupID TEXT, invRef TEXT, orderRef TEXT, receivingDocRef TEXT, shipDocRef TEXT, costID TEXT, prodID TEXT, projID TEXT, artGrpID TEXT, workCostArrRef TEXT, qntityID TEXT, qntity REAL, bankAccNr TEXT, bankIdCd TEXT, curCode TEXT, curAmntREAL REAL, vatID TEXT, vatPerc REAL, vatAmntREAL REAL);
CREATE TABLE BTWdetails (Trnr TEXT, jrnID TEXT, nr TEXT, Soort TEXT, vatID TEXT, vatPerc TEXT,vatAmnt REAL, vatAmntTp TEXT);
CREATE TABLE Kolommenbalans (accID TEXT, accDesc TEXT, CUSTOMmap1 TEXT, AmtCurrent REAL, AmtPrevious REAL, mappingGroup TEXT, companyIdent TEXT, fiscalYear TEXT, UNIQUE(accID, companyIdent, fiscalYear));

INSERT INTO Generiek VALUES ('Type', 'A'), ('linescount', '2');
INSERT INTO Algemeen VALUES ('2019', '2019-01-01', '2019-12-31', 'EUR', '2020-02-01', 'Boekhoud', '7.1', '30', 'ACME', 'Acme BV', 'NL', 'NL001234567B01');
INSERT INTO Adressen VALUES ('R1', 'P', 'A', 'Kerkstraat', '1', 'a', NULL, 'Utrecht', '3511AA', 'UT', 'Nederland'), ('R2', 'S', NULL, 'Hauptstr.', '9', NULL, NULL, 'Köln', '50667', NULL, 'Duitsland');
INSERT INTO Relaties VALUES ('R1', 'A', 'Jansen & Zn', 'P. Jansen', '030-1234567', NULL, 'info@jansen.example', NULL, '12345678', 'NL', 'NL1', 'rel', 'C', 'G1', 1500.5, NULL), ('R2', NULL, 'Müller GmbH', NULL, NULL, NULL, NULL, NULL, NULL, 'DE', NULL, NULL, 'S', NULL, NULL, 2500);
INSERT INTO Bankrekeningen VALUES ('R1', 'A', 'NL91ABNA0417164300', 'ABNANL2A');
INSERT INTO Logboek VALUES ('1', 'X', 'u1', '2019-03-01T10:00:00', 'created');
INSERT INTO Grootboek VALUES ('1000', 'Kas', 'B', 'L1', 'Liquide', 'ref', 'cross'), ('8000', 'Omzet', 'P', NULL, NULL, NULL, NULL);
INSERT INTO Basics VALUES ('02', 'K1', 'Kostenplaats');
INSERT INTO BTWcodes VALUES ('V21', 'Hoog', '1500', '1510');
INSERT INTO Perioden VALUES ('01', 'januari', '2019-01-01', '00:00:00', '2019-01-31', '23:59:59');
INSERT INTO Subadministratie VALUES ('C', 'deb', 'Debiteuren', 2, 121.0, 0.0);
INSERT INTO Subadmregel VALUES ('C', '1', '70', '5', '1', 'factuur', 121.0, 'D', 'F1', 'rec', 'm', 'R1', 'inv', 'S', 'T', '2019-01-05', '2019-02-04', 'M', 'K1', 'P', 'PR', 'AG', 'Q', 2.5, 'USD', 130.25, 'V21', 21.0, 21.0);
INSERT INTO Dagboek VALUES ('70', 'Verkoop', 'S', '1300', NULL);
INSERT INTO Transacties VALUES ('5', '70', 'factuur', '01', '2019-01-05', 121.0, 'D', 's', 'u1');
INSERT INTO Transactieregels VALUES ('5', '70', '01', '2019-01-05', 'factuur', 's', 'u1', '1', '1300', 'F1', '2019-01-05', 'regel 1', 121.0, 'D', 'rec', 'm', 'R1', 'inv', 'ord', 'rcv', 'shp', 'K1', 'P', 'PR', 'AG', 'W', 'Q', 2.5, 'NL91', 'ABNA', 'USD', 130.25, 'V21', 21.0, 21.0),
  ('5', '70', '01', '2019-01-05', 'factuur', 's', 'u1', '2', '8000', 'F1', '2019-01-05', 'regel 2', 100.0, 'C', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'EUR', NULL, 'V21', 21.0, 0.1);
INSERT INTO BTWdetails VALUES ('5', '70', '1', 'S', 'V21', '21', 21.0, 'C');
