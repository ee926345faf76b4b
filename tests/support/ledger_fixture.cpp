/*
 * Builds a working database and keeps the same bookings as plain structs beside it. The
 * constructor goes through each company and year, writes the master data at once and gathers the
 * transaction lines in memory; these are inserted afterwards, which yields the rowids that the
 * risk rows refer to. Then it creates the encrypted settings database and points the module
 * globals at it. Filter and settings are process-wide, so two fixtures alive together would
 * overwrite each other's state; the destructor clears it. The free functions at the end turn a
 * Dataset into plain values for comparison.
 */
#include "support/ledger_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/module_state.h"
#include "database/table_sets.h"

namespace sorvex::test {

// The order matters: the constructor tests the indexes, with 0 for A1 and 1 for B'2. The quote in
// the second name breaks any SQL text that inserts it without doubling it.
const std::vector<std::string> LedgerFixture::kCompanies = {"A1", "B'2"};
const std::vector<std::string> LedgerFixture::kYears = {"2023", "2024"};
// Static because they mirror the filter in DeclaratiesADF, which is shared by the whole process as
// well.
std::vector<std::string> LedgerFixture::filterEntities_;
std::vector<std::string> LedgerFixture::filterYears_;

namespace {

struct AccountDef {
  const char* acc;
  const char* desc;
  const char* tp;
  const char* rgs;  // nullptr: NULL
};

// The last two accounts differ in their code on purpose: 9998 has an empty text and 9999 has NULL,
// so both forms of "no code" occur.
const AccountDef kAccounts[] = {
    {"1000", "Kas", "B", "BLimKasKas"},       {"1100", "Bank", "B", "BLimBanRba"},
    {"1300", "Debiteuren", "B", "BVorDebHad"}, {"1600", "Crediteuren", "B", "BSchCreHac"},
    {"4000", "Huur", "P", "WBedHuiHur"},       {"8000", "Omzet", "P", "WOmzNopOlh"},
    {"9998", "Zonder code", "P", ""},          {"9999", "Onbekend", "P", nullptr},
};

// Pads to two digits, so 3 becomes "03"; used for months, days and the periods of B'2.
std::string Two(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

}  // namespace

// All rows of the working database go in under one transaction. The tables must exist before the
// first insert, hence the check on the outcome of CreateTableSet.
LedgerFixture::LedgerFixture() : data_(dir_ / "data.sqlite"), settings_(dir_ / "main.sqlite") {
  if (database::CreateTableSet(data_, database::TableSetKind::Financial) != database::CreateOutcome::Complete)
    throw std::runtime_error("working database not created");
  db::Connection c(data_);
  db::Transaction tx(c);

  for (size_t ci = 0; ci < kCompanies.size(); ++ci) {
    for (size_t yi = 0; yi < kYears.size(); ++yi) {
      const std::string& co = kCompanies[ci];
      const std::string& y = kYears[yi];
      const std::string suffix = ci == 0 ? "" : " B";
      // Ledger: B'2 has no account 4000 in 2024.
      for (const auto& a : kAccounts) {
        // Skipping before both the insert and the in-memory copies keeps them equal. The loop
        // below still books on 4000 for this company and year, so those ten lines refer to an
        // account that the ledger lacks.
        if (ci == 1 && yi == 1 && std::string(a.acc) == "4000") continue;
        Opt rgs = a.rgs ? Opt(a.rgs) : std::nullopt;
        c.execute("INSERT INTO Grootboek (accID, accDesc, accTp, leadReference, companyIdent, fiscalYear) "
                  "VALUES (?, ?, ?, ?, ?, ?)",
                  a.acc, std::string(a.desc) + suffix, a.tp, rgs, co, y);
        accounts.push_back({co, y, a.acc, std::string(a.desc) + suffix, a.tp, rgs});
        // The code comes first in a Key, then company and year, unlike the field order of
        // LedgerAccount.
        const Key k{a.acc, co, y};
        ledger.insert(k);
        ledgerDesc[k] = std::string(a.desc) + suffix;
        ledgerType[k] = a.tp;
        ledgerRgs[k] = rgs;
      }
      // Journals; "MEM" is booked on but missing here.
      const char* journals[][4] = {{"*BB*", "Beginbalans", "M", ""},
                                   {"KAS", "Kasboek", "C", ""},
                                   {"BNK", "Bank", "B", "NL01BANK"},
                                   {"VK", "Verkoop", "S", ""},
                                   {"IK", "Inkoop", "P", ""}};
      for (const auto& j : journals)
        c.execute("INSERT INTO Dagboek (jrnID, desc, jrnTp, bankAccNr, companyIdent, fiscalYear) "
                  "VALUES (?, ?, ?, ?, ?, ?)",
                  j[0], std::string(j[1]) + suffix, j[2], j[3], co, y);
      c.execute("INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, custSupTp, companyIdent, "
                "fiscalYear) VALUES ('D001', 'C', ?, 'C', ?, ?), ('C001', 'C', ?, 'S', ?, ?)",
                "Klant" + suffix, co, y, "Leverancier" + suffix, co, y);

      // Lines.
      auto add = [&](Opt trnr, Opt jrn, std::string period, std::string trDt, Opt acc,
                     std::optional<double> amnt, std::string tp, Opt cust, std::string vat, Opt docRef,
                     std::string trdesc, std::string desc) {
        // The values are matched by position, so they must follow the field order of LedgerLine.
        // The final 0 is the rowid, filled in once the line has been inserted.
        lines.push_back({co, y, std::move(trnr), std::move(jrn), std::move(period), std::move(trDt),
                         std::move(acc), amnt, std::move(tp), std::move(cust), std::move(vat),
                         std::move(docRef), std::move(trdesc), std::move(desc), 0});
      };
      const std::string opening = y + "-01-01";
      // Raises the opening amounts of B'2 by 10, on one debit and on the credit, so the opening
      // still balances: 510 + 1000 = 1510.
      const double shift = static_cast<double>(ci) * 10;
      add("*", "*BB*", "0", opening, "1000", 500 + shift, "D", std::nullopt, "", std::nullopt, "Beginbalans", "");
      add("*", "*BB*", "0", opening, "1100", 1000, "D", std::nullopt, "", std::nullopt, "Beginbalans", "");
      add("*", "*BB*", "0", opening, "1600", 1500 + shift, "C", std::nullopt, "", std::nullopt, "Beginbalans", "");
      for (int i = 1; i <= 40; ++i) {
        // Runs through periods 1 to 12 and starts again, so i = 13 falls in period 1. The day, 1 +
        // i % 28, stays within 1 to 28 and thus exists in every month.
        const int p = 1 + (i - 1) % 12;
        // B'2 writes its periods with a leading zero.
        const std::string period = ci == 0 ? std::to_string(p) : Two(p);
        const std::string date = y + "-" + Two(p) + "-" + Two(1 + i % 28);
        // Makes amounts tell company and year apart: for i = 1, A1 in 2023 gets 10.25 and B'2 in
        // 2024 gets 1010.5. Quarters are exact in a double, so sums of these amounts carry no
        // rounding error.
        const double amt = 10.0 * i + 0.25 * static_cast<double>(ci + 1) + static_cast<double>(yi) * 1000;
        const std::string trnr = std::to_string(i);
        // "Huur" here and "HUUR" in the next text differ in case and in column. They coincide only
        // at i = 35, so a search can hit either column alone or both.
        const std::string trdesc = i % 5 == 0 ? "Huur kantoor" : "Boeking " + trnr;
        const std::string desc = i % 7 == 0 ? "HUUR extra" : "";
        // Lines without a relation alternate between NULL (odd i) and an empty text (even i), so
        // both forms are present.
        const Opt none = i % 2 ? std::nullopt : Opt("");
        const Opt doc = "F" + trnr;
        // Each case books one debit and one credit of the same amount, so every numbered
        // transaction balances. Only the sales and purchase cases carry a VAT code.
        switch (i % 4) {
          case 0:
            add(trnr, "KAS", period, date, "1000", amt, "D", none, "", doc, trdesc, desc);
            add(trnr, "KAS", period, date, "8000", amt, "C", none, "", doc, trdesc, desc);
            break;
          case 1:
            add(trnr, "BNK", period, date, "1100", amt, "D", none, "", doc, trdesc, desc);
            add(trnr, "BNK", period, date, "1300", amt, "C", "D001", "", doc, trdesc, desc);
            break;
          case 2:
            add(trnr, "VK", period, date, "1300", amt, "D", "D001", "V21", doc, trdesc, desc);
            add(trnr, "VK", period, date, "8000", amt, "C", none, "V21", doc, trdesc, desc);
            break;
          default:
            add(trnr, "IK", period, date, "4000", amt, "D", none, "I21", doc, trdesc, desc);
            add(trnr, "IK", period, date, "1600", amt, "C", "C001", "I21", doc, trdesc, desc);
            break;
        }
      }
      // A balanced pair on the two accounts without a usable code. The period is "5" for both
      // companies, so B'2 also has one period without a leading zero, next to its opening period
      // "0".
      add("R1", "IK", "5", y + "-05-05", "9998", 7, "D", std::nullopt, "", std::nullopt, "Zonder code", "");
      add("R1", "IK", "5", y + "-05-05", "9999", 7, "C", std::nullopt, "", std::nullopt, "Zonder code", "");
      // These lines exist once, so A1 in 2023 has 103 lines and each other combination has 85, 358
      // in all. The risk rows below pick lines by index and shift when lines are added here.
      if (ci == 0 && yi == 0) {
        // Odd lines of one company and year.
        add("X1", "MEM", "3", "2023-03-03", "4000", 12.5, "D", std::nullopt, "", "M1", "Memoriaal", "");
        add("X1", "MEM", "3", "2023-03-03", "1000", 12.5, "C", std::nullopt, "", "M1", "Memoriaal", "");
        add("X2", std::nullopt, "3", "2023-03-04", "1000", 3, "D", std::nullopt, "", std::nullopt, "Geen dagboek", "");
        add("X2", std::nullopt, "3", "2023-03-04", "1100", 3, "C", std::nullopt, "", std::nullopt, "Geen dagboek", "");
        // Account 7777 is absent from kAccounts, so this line finds no ledger row.
        add("X3", "KAS", "3", "2023-03-05", "7777", 40, "D", std::nullopt, "", std::nullopt, "Onbekende rekening", "");
        add("X3", "KAS", "3", "2023-03-05", "1000", 40, "C", std::nullopt, "", std::nullopt, "Onbekende rekening", "");
        // An amount of NULL counts as 0 in Debit, Credit and Signed. The "X" line after it counts
        // as 0 in Debit and Credit, yet Signed gives -5, since everything but "D" is negated.
        add("X4", "KAS", "3", "2023-03-06", "1000", std::nullopt, "D", std::nullopt, "", std::nullopt, "Zonder bedrag", "");
        add("X4", "KAS", "3", "2023-03-06", "8000", 5, "X", std::nullopt, "", std::nullopt, "Vreemde kant", "");
        // Differs by 0.004 from its counterpart, which vanishes when rounded to cents, whereas U2
        // below has no counterpart at all and stays 50 out of balance.
        add("U1", "VK", "4", "2023-04-01", "1300", 100.004, "D", "D001", "", "U1", "Bijna", "");
        add("U1", "VK", "4", "2023-04-01", "8000", 100, "C", std::nullopt, "", "U1", "Bijna", "");
        add("U2", "VK", "4", "2023-04-02", "1300", 50, "D", "D001", "", "U2", "Half", "");
        // Two transactions that are alike in all but their number.
        for (const char* t : {"D1", "D2"}) {
          add(t, "KAS", "6", "2023-06-15", "1000", 77, "D", std::nullopt, "", "DUP", "Dubbel", "");
          add(t, "KAS", "6", "2023-06-15", "8000", 77, "C", std::nullopt, "", "DUP", "Dubbel", "");
        }
        // The two debits of 66 differ in number and in document reference, NULL against an empty
        // text. The credit of 132 stands wholly under D3, so D3 and D4 balance together but not
        // each by itself.
        add("D3", "KAS", "6", "2023-06-16", "1000", 66, "D", std::nullopt, "", std::nullopt, "Bijna dubbel", "");
        add("D4", "KAS", "6", "2023-06-16", "1000", 66, "D", std::nullopt, "", "", "Bijna dubbel", "");
        add("D3", "KAS", "6", "2023-06-16", "8000", 132, "C", std::nullopt, "", std::nullopt, "Bijna dubbel", "");
      }

      // The supplied trial balance.
      struct Tb {
        const char* acc;
        const char* map;  // nullptr: NULL
      };
      // Covers the ways a mapping can fail to resolve: NULL, blanks only, a code without a row in
      // Mappings (A.10.2) and one listed under another group (Z.99). Account 5555 is not in the
      // ledger, and ledger account 9999 is missing here.
      const Tb tb[] = {{"1000", "A.10.1"}, {"1100", "A.10.2"}, {"1300", "A.20"}, {"1600", nullptr},
                       {"4000", "B"},      {"8000", "  "},     {"9998", "Z.99"}, {"5555", "A.30"}};
      for (size_t k = 0; k < std::size(tb); ++k) {
        // Gives each row its own amount. For account 1100 (k = 1) of B'2 in 2024 it is 200 + 1 +
        // 0.5 = 201.5, with 100.75 as the previous amount.
        const double current = 100.0 * static_cast<double>(k + 1) + static_cast<double>(ci) + 0.5 * static_cast<double>(yi);
        c.execute("INSERT INTO Kolommenbalans (accID, accDesc, CUSTOMmap1, AmtCurrent, AmtPrevious, "
                  "companyIdent, fiscalYear) VALUES (?, ?, ?, ?, ?, ?, ?)",
                  tb[k].acc, std::string("KB ") + tb[k].acc, tb[k].map ? Opt(tb[k].map) : std::nullopt,
                  current, current / 2, co, y);
      }

      // Subledgers.
      const double extra = static_cast<double>(ci);
      // Relation ZZZ has no row in Relaties, and one line has no journal. The placeholders are
      // filled strictly from left to right; only the second line binds its amount too.
      c.execute("INSERT INTO Subadmregel (sbType, custSupID, jrnID, amnt, amntTp, invRef, invDt, trNr, "
                "companyIdent, fiscalYear) VALUES "
                "('CU', 'D001', '*BB*', 100, 'D', 'INV0', ?, '*', ?, ?), "
                "('CU', 'D001', 'VK', ?, 'D', 'INV1', ?, '2', ?, ?), "
                "('CU', 'D001', 'BNK', 150, 'C', 'INV1', ?, '1', ?, ?), "
                "('CU', 'D001', NULL, 10, 'C', 'INV2', ?, '9', ?, ?), "
                "('CU', 'ZZZ', 'VK', 999, 'D', 'INV9', ?, '9', ?, ?), "
                "('SU', 'C001', '*BB*', 80, 'C', 'P0', ?, '*', ?, ?), "
                "('SU', 'C001', 'IK', 120, 'C', 'P1', ?, '3', ?, ?)",
                y + "-01-01", co, y, 200 + extra, y + "-02-01", co, y, y + "-03-01", co, y, y + "-03-02", co, y,
                y + "-03-03", co, y, y + "-01-01", co, y, y + "-04-01", co, y);
      // The CU totals leave out the 999 of ZZZ: four lines, 100 + 200 + extra debit and 150 + 10
      // credit. For SU the credit is 80 + 120 = 200.
      c.execute("INSERT INTO Subadministratie (sbType, sbSoort, sbDesc, linesCount, totalDebit, totalCredit, "
                "companyIdent, fiscalYear) VALUES ('CU', 'D', 'Debiteuren', 4, ?, 160, ?, ?), "
                "('SU', 'C', 'Crediteuren', 2, 0, 200, ?, ?)",
                300 + extra, co, y, co, y);

      // Master data.
      c.execute("INSERT INTO Basics (basicType, basicID, basicDesc, companyIdent, fiscalYear) VALUES "
                "('04', 'PR1', 'Project', ?, ?), ('03', 'PD1', 'Product', ?, ?), ('02', 'KD1', 'Kostendrager', ?, ?), "
                "('29', 'BR1', 'Bron', ?, ?), ('30', 'US1', 'Gebruiker', ?, ?), ('99', 'XX', 'Anders', ?, ?)",
                co, y, co, y, co, y, co, y, co, y, co, y);
      // Only two periods are described, the second without a start date. They are written "1" and
      // "2" for both companies, so as text they do not equal the "01" and "02" in the lines of
      // B'2.
      c.execute("INSERT INTO Perioden (periodNumber, periodDesc, startDatePeriod, endDatePeriod, companyIdent, "
                "fiscalYear) VALUES ('1', 'Januari', ?, ?, ?, ?), ('2', 'Februari', NULL, ?, ?, ?)",
                y + "-01-01", y + "-01-31", co, y, y + "-02-28", co, y);
      // I21, used on the purchase lines, gets no row here.
      c.execute("INSERT INTO BTWcodes (vatID, vatDesc, vatToPayAccID, vatToClaimAccID, companyIdent, fiscalYear) "
                "VALUES ('V21', 'BTW hoog', '1500', '1510', ?, ?)",
                co, y);
    }
  }

  // Relation details of D001 and C001.
  c.exec("INSERT INTO Relaties (custSupID, CUSTstatus, custSupName, companyIdent, fiscalYear) "
         "VALUES ('OLD1', 'H', 'Historisch', 'A1', '2023')");
  // Relation D001 has several addresses that differ in kind, status, year and company, one with a
  // lowercase kind. In SQL text the quote of B'2 has to be doubled; bound values do not need that.
  c.exec("INSERT INTO Adressen (custSupID, ADRESsoort, ADRESstatus, streetname, number, city, postalCode, "
         "country, companyIdent, fiscalYear) VALUES "
         "('D001', 'S', 'C', 'Dorpsstraat', '1', 'Utrecht', '3511AA', 'NL', 'A1', '2023'), "
         "('D001', 'P', 'C', 'Postbus', '12', 'Utrecht', '3500AA', 'NL', 'A1', '2023'), "
         "('D001', 's', 'C', 'Nieuwstraat', '2', 'Zeist', '3700AA', 'NL', 'A1', '2024'), "
         "('D001', 'X', 'H', 'Oudstraat', '3', 'Ede', '6711AA', 'NL', 'B''2', '2023'), "
         "('C001', 'S', 'C', 'Fabrieksweg', '9', 'Delft', '2600AA', 'NL', 'A1', '2023')");
  // NL11 belongs to D001 in one company and to C001 in the other, NL44 repeats over two years, and
  // one number is empty.
  c.exec("INSERT INTO Bankrekeningen (custSupID, BANKstatus, bankAccNr, companyIdent, fiscalYear) VALUES "
         "('D001', 'C', 'NL11', 'A1', '2023'), ('D001', 'C', '', 'A1', '2024'), "
         "('D001', 'C', 'NL33', 'B''2', '2023'), ('D001', 'H', 'NL99', 'B''2', '2024'), "
         "('C001', 'C', 'NL44', 'A1', '2023'), ('C001', 'C', 'NL44', 'A1', '2024'), "
         "('C001', 'C', 'NL11', 'B''2', '2023')");
  // Changes the D001 rows of every company and year, so it must follow their insertion. The phone
  // number of blanks and the NULL fax are two kinds of missing detail.
  c.exec("UPDATE Relaties SET contact = 'Jan', telephone = '   ', fax = NULL, website = 'www.klant.nl' "
         "WHERE custSupID = 'D001'");

  db::Statement ins = c.prepare(
      "INSERT INTO Transactieregels (Trnr, jrnID, periodNumber, trDt, Trdesc, sourceID, userID, accID, docRef, "
      "effDate, desc, amnt, amntTp, custSupID, vatID, companyIdent, fiscalYear) "
      "VALUES (?, ?, ?, ?, ?, 'SRC', 'USR', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Taken by reference, so the rowid stays in `lines`; it must be read before the next insert
  // replaces it. The transaction date is bound twice, as trDt and as effDate.
  for (auto& l : lines) {
    ins.bindAll(l.trnr, l.jrn, l.period, l.trDt, l.trdesc, l.acc, l.docRef, l.trDt, l.desc, l.amnt, l.tp, l.cust,
                l.vat, l.company, l.year);
    ins.run();
    l.rowid = c.lastInsertRowid();
  }

  // A risk classification of a few lines: scores 0 to 3 (one without), flags
  // in pairs.
  db::Statement risk = c.prepare(
      "INSERT INTO RisicoclassificatieTR (trRowID, amnt, RiskScore, flag_Z2, flag_Round, flag_jrnID, flag_sign, "
      "flag_words, flag_weekend, flag_holiday, flag_error, flag_amnt, flag_rare) "
      "VALUES (?, ?, ?, ?, ?, 0, 0, 0, 0, 0, ?, 0, 0)");
  for (size_t i = 0; i < 12; ++i) {
    // Starts after the three opening lines and takes steps of 29, so the indexes run from 3 to 322
    // and touch all four combinations of company and year.
    const LedgerLine& l = lines[3 + i * 29];
    const std::optional<std::int64_t> score =
        i == 11 ? std::nullopt : std::optional<std::int64_t>(static_cast<std::int64_t>(i % 4));
    // Scores and flags are set independently: i = 0 has score 0 with two flags on, and i = 3 has
    // score 3 with flag_Round and flag_error.
    risk.bindAll(l.rowid, l.amnt, score, static_cast<std::int64_t>(i % 2 == 0), static_cast<std::int64_t>(i % 3 == 0),
                 static_cast<std::int64_t>(i == 3));
    risk.run();
  }
  // Until this point other connections, such as those from Open(), cannot see the rows.
  tx.commit();

  // Path and key are set first, because the connection below is opened with that same key.
  DECLenFUNCTIES::DBfolderALG = settings_;
  DECLenFUNCTIES::sALGkey = "TestSettingsKey";
  db::Connection s = db::Connection::openEncrypted(settings_, DECLenFUNCTIES::sALGkey);
  s.exec("CREATE TABLE Mappings (Mappingnr TEXT, Omschrijving TEXT, Mappinggroep TEXT)");
  s.exec("INSERT INTO Mappings VALUES ('A', 'Activa', 'CasewareWP'), ('A.10', 'Liquide middelen', 'CasewareWP'), "
         "('A.10.1', 'Kas', 'CasewareWP'), ('A.20', 'Vorderingen', 'CasewareWP'), ('B', 'Kosten', 'CasewareWP'), "
         "('A.30', 'Overig', 'CasewareWP'), ('Z.99', 'Elders', 'Andere'), ('Z', 'Elders', 'Andere')");
  // Clears any filter that earlier code left in the shared state.
  SetFilter({}, {});
}

// Runs before dir_ and the other members are destroyed, so the globals no longer name the settings
// file by then.
LedgerFixture::~LedgerFixture() {
  SetFilter({}, {});
  DeclaratiesADF::sSHARE.set("");
  DeclaratiesADF::sVALUE = std::string();
  DeclaratiesADF::sExtraInfo.set("");
  DECLenFUNCTIES::DBfolderALG.clear();
  DECLenFUNCTIES::sALGkey.clear();
}

// Sets only the database; the filter is not part of the returned object but comes from SetFilter.
ADFanalyse LedgerFixture::Analyse() const {
  ADFanalyse a;
  a.fDatabase = data_;
  return a;
}

// Keeps the lists for Passes and turns them into SQL conditions, so both views of the filter stay
// equal. An empty list gives an empty condition. FilterUPDATE comes last, when both texts are new.
void LedgerFixture::SetFilter(const std::vector<std::string>& entities, const std::vector<std::string>& years) {
  filterEntities_ = entities;
  filterYears_ = years;
  DeclaratiesADF::sFILTERentity = entities.empty() ? "" : DeclaratiesADF::BuildInCondition("companyIdent", entities);
  DeclaratiesADF::sFILTERyear = years.empty() ? "" : DeclaratiesADF::BuildInCondition("fiscalYear", years);
  DeclaratiesADF::FilterUPDATE();
}

// An empty list lets every value through, and both lists must agree: with {"A1"} and {"2023"}, A1
// in 2024 fails.
bool LedgerFixture::Passes(const std::string& company, const std::string& year) const {
  auto in = [](const std::vector<std::string>& list, const std::string& v) {
    return list.empty() || std::find(list.begin(), list.end(), v) != list.end();
  };
  return in(filterEntities_, company) && in(filterYears_, year);
}

// Gives one letter per entry of stype, in that order; types not named in the switch become "S"
// too.
std::string Letters(const Dataset& ds) {
  std::string out;
  for (auto t : ds.stype) {
    switch (t) {
      case kTypeAmount: out += 'R'; break;
      case kTypeWhole: out += 'I'; break;
      case kTypeDate: out += 'D'; break;
      case kTypeCode: out += 'C'; break;
      default: out += 'S'; break;
    }
  }
  return out;
}

// Rows and columns of a Dataset count from 1. When two columns share a head, the later cell
// replaces the earlier one.
std::vector<std::map<std::string, std::string>> RowMaps(const Dataset& ds) {
  std::vector<std::map<std::string, std::string>> out;
  for (std::int64_t r = 1; r <= ds.rowcount; ++r) {
    std::map<std::string, std::string> row;
    for (std::int64_t c = 1; c <= ds.colcount; ++c) row[ds.GetHead(c)] = ds.GetCell(r, c);
    out.push_back(std::move(row));
  }
  return out;
}

// Reads the leading number only; text that does not start with one also gives 0.
double Num(const std::string& cell) { return cell.empty() ? 0.0 : std::strtod(cell.c_str(), nullptr); }

}  // namespace sorvex::test
