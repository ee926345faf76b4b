// Who a company is, where the program has to infer it. The invariants: a code
// the program made up for a company without an identifier never goes out as
// that company's identifier and never comes back as one; one identifier
// under two names is two companies, both loaded; the same bookings are one
// administration whatever the headers say. Conversions and writes run in
// processes of their own, as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis_runner.h"
#include "app/audit_file_merge.h"
#include "core/db.h"
#include "core/error_report.h"
#include "core/job_control.h"
#include "core/module_state.h"
#include "core/text.h"
#include "database/main_filter_selection.h"
#include "export/auto_export.h"
#include "export/form_module.h"
#include "filters/main_filter.h"
#include "jobs/job_worker.h"
#include "manualimport/xlsx_sheet.h"
#include "support/answering_notifier.h"
#include "support/auto_export_run.h"
#include "support/csv_records.h"
#include "support/ods_cells.h"
#include "support/program_run.h"
#include "support/query_rows.h"
#include "support/small_audit_file.h"
#include "support/text_swaps.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/window_read.h"
#include "support/xlsx_cells.h"
#include "support/xml_check.h"
#include "viewer/file_information.h"

namespace {

namespace fs = std::filesystem;
namespace ADF = DeclaratiesADF;
using sorvex::jobs::JobEnd;
using sorvex::test::ReadFile;
using sorvex::test::Rows;
using sorvex::test::ShellQuote;
using sorvex::test::Swap;
using sorvex::test::TestData;
using sorvex::test::WriteFile;

// The small file of a company: identifier ("" for none), name, year, and an
// amount of its own so that its bookings differ from another's.
std::string Client(const std::string& ident, const std::string& name, const std::string& year,
                   const std::string& amount) {
  std::string text = sorvex::test::SmallXaf32(name);
  Swap(text, "<companyIdent>K1</companyIdent>",
       ident.empty() ? "<companyIdent/>" : "<companyIdent>" + ident + "</companyIdent>");
  Swap(text, "2024", year);
  Swap(text, "12.50", amount);
  return text;
}

// A file as an earlier version wrote it: the made-up code as the company's
// identifier.
std::string WithIdent(std::string text, const std::string& ident) {
  const auto name = text.find("<companyName>");
  const auto empty = text.find("<companyIdent/>");
  if (empty != std::string::npos && empty < name) {
    text.replace(empty, std::string("<companyIdent/>").size(), "<companyIdent>" + ident + "</companyIdent>");
  } else {
    const auto open = text.find("<companyIdent>"), close = text.find("</companyIdent>");
    if (open != std::string::npos && open < name)
      text.replace(open, close + std::string("</companyIdent>").size() - open,
                   "<companyIdent>" + ident + "</companyIdent>");
    else
      text.insert(name, "<companyIdent>" + ident + "</companyIdent>");
  }
  return text;
}

// Exit status 0, or 3: written with warnings.
bool Written(int status) { return status == 0 || status == 3; }

class CompanyIdentity : public sorvex::test::DataFolderReadTest {
 protected:
  fs::path run = dir / "run";
  fs::path banana = TestData("xaf32/banana_auditfile_v3.2_nl_20180101_20181231.xml");
  fs::path exact = TestData("xaf32/rxaf_ExactOnline.xaf");

  void SetUp() override {
    DataFolderReadTest::SetUp();
    fs::create_directories(run);
    ADF::bOPTIONaddrelationType = false;
  }

  // As the window's job: several files as separate administrations, or as
  // the parts of one.
  JobEnd Read(std::vector<fs::path> files, bool parts = false) {
    const bool several = files.size() > 1;
    return sorvex::test::ReadAsTheWindow(std::move(files), working, parts, several);
  }
  std::string CodeOf(const std::string& name) {
    const Rows r = Query("SELECT companyIdent FROM Algemeen WHERE companyName = '" + name + "'");
    return r.empty() ? std::string() : r[0][0];
  }
  static std::string Report() { return ErrorModule::ReportText(); }

  // The program on the command line: one file or a folder, into `output`.
  int Convert(const fs::path& input, const std::string& type, const fs::path& output) {
    return sorvex::test::RunProgram(run, ShellQuote(input) + " -e " + type +
                                             (fs::is_directory(input) ? " -m " : " -o ") + ShellQuote(output));
  }
  std::string ProgramReport() { return ReadFile(run / "err.txt"); }
  // The working database of the program's own runs.
  fs::path ProgramDatabase() const { return run / "xdg" / "Sorvex" / "data.sqlite"; }
  Rows ProgramQuery(const std::string& sql) {
    sorvex::db::Connection c(ProgramDatabase(), sorvex::db::OpenMode::ReadOnly);
    return sorvex::test::QueryRows(c, sql);
  }
  // The probe's writer on `database`, for the company `entity` ("" all).
  int Probe(const fs::path& database, const std::string& entity, const std::string& type, const fs::path& output) {
    return sorvex::test::RunProbe(run,
                                  "--db " + ShellQuote(database) +
                                      (entity.empty() ? std::string() : " --entity " + ShellQuote(entity)) +
                                      " write " + type + " " + ShellQuote(output),
                                  "2>" + ShellQuote(run / "probe.txt"));
  }
};

struct Output {
  std::string type;    // of the command line
  std::string probe;   // of the probe
  std::string ext;
  fs::path schema;     // "" none
};

std::vector<Output> Outputs() {
  return {{"XAF32", "XAF32", ".xaf", TestData("xaf32/XmlAuditfileFinancieel3.2.xsd")},
          {"XAF31", "XAF31", ".xaf", TestData("xaf31/AuditfileFinancieelVersie3.1.xsd")},
          {"XAF20", "XAF20", ".xml", TestData("xaf20/clair2-auditfile.xsd")},
          {"ADF10", "ADF", ".adf", {}},
          {"", "XAF40", ".xaf", TestData("xaf40/XmlAuditfileFinancieel4.0.xsd")}};
}

// The identifier each output gives its company: XAF 3.x companyIdent
// elements, XAF 2.0 companyID, the flat file's header field (trimmed; the
// field is always there). The ids of relations are no company's.
std::vector<std::string> IdentsWritten(const fs::path& file) {
  if (file.extension() == ".adf") {
    const std::string text = ReadFile(file);
    return {std::string(sorvex::TrimView(text.substr(62, 20)))};
  }
  auto a = sorvex::test::XmlElementTexts(file, "companyIdent");
  const auto b = sorvex::test::XmlElementTexts(file, "companyID");
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> Idents(const Output& o) {
  // Left out where the format allows it; empty where it requires the element.
  if (o.type == "XAF20") return {""};
  if (o.type == "ADF10") return {""};
  return {};
}

// A client without an identifier, converted by the program into every
// output that has a company identifier, alone (the code made up is "ONB")
// and beside another client (SVX001, SVX002): no output names a made-up
// code as the company's; where the format requires the element it is
// written empty and the report says why; every file is valid.
TEST_F(CompanyIdentity, AMadeUpCodeIsNeverWrittenAsTheCompanysIdentifier) {
  SORVEX_NEED_TEST_DATA(banana);
  const fs::path clients = dir / "klanten";
  fs::create_directories(clients);
  fs::copy_file(banana, clients / "banana.xml");
  WriteFile(clients / "kiwi.xml", Client("", "Kiwi BV", "2018", "77.70"));
  for (const auto& o : Outputs()) {
    std::vector<fs::path> written;
    if (!o.type.empty()) {
      const fs::path single = dir / ("alleen_" + o.type + o.ext);
      EXPECT_TRUE(Written(Convert(banana, o.type, single))) << o.type << "\n" << ProgramReport();
      written.push_back(single);
      if (o.type == "XAF20" || o.type == "ADF10")
        EXPECT_NE(ProgramReport().find("de administratie heeft geen eigen bedrijfsnummer; de code ONB is door "
                                       "Sorvex bedacht en niet als bedrijfsnummer geschreven"),
                  std::string::npos)
            << o.type << "\n" << ProgramReport();
      const fs::path both = dir / ("samen_" + o.type + o.ext);
      EXPECT_EQ(Convert(clients, o.type, both), 3) << o.type << "\n" << ProgramReport();
      for (const char* code : {"SVX001", "SVX002"}) {
        written.push_back(dir / ("samen_" + o.type + "_" + code + "_2018" + o.ext));
        if (o.type == "XAF20" || o.type == "ADF10")
          EXPECT_NE(ProgramReport().find("de code " + std::string(code) + " is door Sorvex bedacht"),
                    std::string::npos)
              << o.type << "\n" << ProgramReport();
      }
    } else {
      // XAF 4.0 is written by the window and the probe only.
      ASSERT_TRUE(Written(Convert(clients, "CSV00", dir / "samen.csv"))) << ProgramReport();
      const fs::path file = dir / ("samen_" + o.probe + o.ext);
      EXPECT_TRUE(Written(Probe(ProgramDatabase(), "Kiwi BV", o.probe, file))) << ReadFile(run / "probe.txt");
      written.push_back(file);
    }
    for (const auto& file : written) {
      ASSERT_TRUE(fs::exists(file)) << file;
      EXPECT_EQ(IdentsWritten(file), Idents(o)) << file.filename();
      const std::string text = ReadFile(file);
      for (const char* code : {"ONB", "SVX001", "SVX002"})
        EXPECT_EQ(text.find(code), std::string::npos) << file.filename() << " " << code;
      if (!o.schema.empty()) EXPECT_EQ(sorvex::test::XmlSchemaErrors(file, o.schema), "") << file.filename();
    }
  }
}

// A file's own identifier is the company's, whatever it looks like: one of
// the form the program makes up for a company without one ("ONB", "SVX001",
// "SVX123") is kept, alone and beside another client, and written back by
// every writer, with no word that Sorvex made it up.
TEST_F(CompanyIdentity, AFilesOwnIdentifierIsKeptWhateverItLooksLike) {
  SORVEX_NEED_TEST_DATA(banana);
  for (const std::string ident : {"SVX123", "SVX001", "SVX002", "ONB", "SVX1000", "ONB-7"}) {
    const fs::path folder = dir / "klanten";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path own = folder / "kiwi_eigen.xaf";
    WriteFile(own, WithIdent(Client("", "Kiwi BV", "2018", "77.70"), ident));
    ASSERT_EQ(Read({own}), JobEnd::Completed) << ident << "\n" << Report();
    EXPECT_EQ(Query("SELECT companyIdent, companyKey, ownIdent, codeMadeUp FROM Administraties"),
              (Rows{{ident, "id:" + sorvex::ToLowerUtf8(ident), ident, "0"}}))
        << ident;
    // Beside a client without an identifier (made up SVX001 or SVX002 by
    // its place in the read) and alone, in a process of its own, to every
    // output with a company identifier.
    fs::copy_file(banana, folder / "banana.xml");
    for (const auto& o : Outputs()) {
      if (o.type.empty()) continue;
      const fs::path alone = dir / ("alleen" + o.ext);
      ASSERT_TRUE(Written(Convert(own, o.type, alone))) << ident << " " << o.type << "\n" << ProgramReport();
      EXPECT_EQ(IdentsWritten(alone), std::vector<std::string>{ident}) << ident << " " << o.type;
      EXPECT_EQ(ProgramReport().find("door Sorvex bedacht"), std::string::npos) << ident << "\n" << ProgramReport();
      if (!o.schema.empty()) EXPECT_EQ(sorvex::test::XmlSchemaErrors(alone, o.schema), "") << o.type;
    }
    ASSERT_TRUE(Written(Convert(folder, "XAF32", dir / "samen.xaf"))) << ident << "\n" << ProgramReport();
    const Rows per = ProgramQuery(
        "SELECT a.companyName, a.ownIdent, a.codeMadeUp, (SELECT count(*) FROM Transactieregels t WHERE "
        "t.companyIdent = a.companyIdent AND t.fiscalYear = a.fiscalYear) FROM Administraties a ORDER BY 1");
    ASSERT_EQ(per.size(), 2u) << ident;
    EXPECT_EQ(per[1], (std::vector<std::string>{"Kiwi BV", ident, "0", "2"})) << ident;
    EXPECT_EQ(per[0][1], "") << ident;
    EXPECT_EQ(per[0][2], "1") << ident;
    // The written files, read by the test itself: Kiwi's under its own
    // identifier, Banana's under none.
    std::map<std::string, std::vector<std::string>> written;
    for (const auto& item : fs::directory_iterator(dir.path()))
      if (item.path().filename().string().rfind("samen_", 0) == 0) {
        written[item.path().filename().string()] = sorvex::test::XmlElementTexts(item.path(), "companyIdent");
        fs::remove(item.path());
      }
    std::vector<std::vector<std::string>> idents;
    for (const auto& [name, texts] : written) idents.push_back(texts);
    std::sort(idents.begin(), idents.end());
    EXPECT_EQ(idents, (std::vector<std::vector<std::string>>{{}, {ident}})) << ident;
  }
}

// Two clients without an identifier, each converted by the program, read
// back side by side (in a process of its own) and as parts: two
// administrations side by side, each with its own lines; as parts the read
// is refused naming both files. The same with the files an earlier version
// wrote, which gave both the code ONB.
TEST_F(CompanyIdentity, TwoClientsWithoutIdentifierConvertedByTheProgramStayTwo) {
  SORVEX_NEED_TEST_DATA(banana);
  const fs::path kiwiIn = dir / "kiwi_in.xml";
  WriteFile(kiwiIn, Client("", "Kiwi BV", "2018", "77.70"));
  const fs::path now = dir / "nu", before = dir / "eerder";
  fs::create_directories(now);
  fs::create_directories(before);
  ASSERT_TRUE(Written(Convert(banana, "XAF32", now / "ban.xaf"))) << ProgramReport();
  const Rows bananaLines = ProgramQuery("SELECT count(*) FROM Transactieregels");
  ASSERT_TRUE(Written(Convert(kiwiIn, "XAF32", now / "kiwi.xaf"))) << ProgramReport();
  const Rows kiwiLines = ProgramQuery("SELECT count(*) FROM Transactieregels");
  for (const char* name : {"ban.xaf", "kiwi.xaf"})
    WriteFile(before / name, WithIdent(ReadFile(now / name), "ONB"));

  for (const fs::path& folder : {now, before}) {
    const std::string what = folder.filename().string();
    ASSERT_TRUE(Written(Convert(folder, "CSV00", dir / (what + ".csv")))) << what << "\n" << ProgramReport();
    Rows per = ProgramQuery(
        "SELECT a.companyKey, a.ownIdent, (SELECT count(*) FROM Transactieregels t WHERE t.companyIdent = "
        "a.companyIdent AND t.fiscalYear = a.fiscalYear) FROM Administraties a ORDER BY a.companyKey");
    // The earlier files' ONB is their own identifier, shared by two
    // companies: still two administrations.
    const bool own = folder == before;
    EXPECT_EQ(per, own ? (Rows{{"id:onb", "ONB", bananaLines[0][0]}, {"id:onb", "ONB", kiwiLines[0][0]}})
                       : (Rows{{"naam:banana.ch sa", "", bananaLines[0][0]}, {"naam:kiwi bv", "", kiwiLines[0][0]}}))
        << what;

    EXPECT_EQ(Read({folder / "ban.xaf", folder / "kiwi.xaf"}, true), JobEnd::Failed) << what;
    EXPECT_NE(Report().find(own ? "Het bestand kiwi.xaf is geen deel van dezelfde administratie als het eerste deel "
                                  "ban.xaf: bedrijf ONB (Kiwi BV) tegenover ONB (Banana.ch SA)."
                                : "Het bestand kiwi.xaf is geen deel van dezelfde administratie als het eerste deel "
                                  "ban.xaf: bedrijf Kiwi BV (zonder bedrijfsnummer) tegenover Banana.ch SA "
                                  "(zonder bedrijfsnummer)."),
              std::string::npos)
        << what << "\n" << Report();
  }
}

// XAF 4.0 names a company by its chamber of commerce number, which is
// optional: two clients without one, of one year, read side by side are two
// administrations, each with its own lines.
TEST_F(CompanyIdentity, TwoXaf40ClientsWithoutNumberStayTwo) {
  const fs::path sample = TestData("xaf40/pyxaf_example_2024.xaf");
  SORVEX_NEED_TEST_DATA(sample);
  std::string a = ReadFile(sample);
  Swap(a, "<Commercenr>12345678</Commercenr>", "");
  std::string b = a;
  Swap(b, "Voorbeeld &amp; Zonen B.V.", "Ander Bedrijf BV");
  Swap(b, "3612.16", "3612.17");
  WriteFile(dir / "a.xaf", a);
  WriteFile(dir / "b.xaf", b);
  ASSERT_EQ(Read({dir / "a.xaf"}), JobEnd::Completed) << Report();
  const Rows alone = Query("SELECT count(*) FROM Transactieregels");
  ASSERT_EQ(Read({dir / "a.xaf", dir / "b.xaf"}), JobEnd::Completed) << Report();
  EXPECT_EQ(Query("SELECT a.companyKey, (SELECT count(*) FROM Transactieregels t WHERE t.companyIdent = "
                  "a.companyIdent AND t.fiscalYear = a.fiscalYear) FROM Administraties a ORDER BY a.companyKey"),
            (Rows{{"naam:ander bedrijf bv", alone[0][0]}, {"naam:voorbeeld & zonen b.v.", alone[0][0]}}));
}

// Payroll files keep each file's rows apart without a company code: two
// employers of one year, with other numbers or one number under two names,
// load side by side.
TEST_F(CompanyIdentity, PayrollOfTwoEmployersOfOneYearLoadsSideBySide) {
  const std::string payroll = ReadFile(fs::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml");
  struct Case {
    std::string number, name;
  };
  for (const auto& c : std::vector<Case>{{"009876543L02", "Ander Loon BV"}, {"001234567L01", "Ander Loon BV"}}) {
    std::string other = payroll;
    Swap(other, "001234567L01", c.number);
    Swap(other, "Voorbeeld Loon BV", c.name);
    Swap(other, "<Bdr>3000.00</Bdr>", "<Bdr>3100.00</Bdr>");
    WriteFile(dir / "loon_a.xml", payroll);
    WriteFile(dir / "loon_b.xml", other);
    ASSERT_EQ(Read({dir / "loon_a.xml", dir / "loon_b.xml"}), JobEnd::Completed) << c.number << "\n" << Report();
    EXPECT_EQ(Query("SELECT companyName, fiscalYear FROM Administraties ORDER BY rowid"),
              (Rows{{"Voorbeeld Loon BV Vestiging Zuid", "2025"}, {"Ander Loon BV Vestiging Zuid", "2025"}}))
        << c.number;
  }
}

// One client exported from two reads of two clients, in either order (its
// made-up code SVX002 once, SVX001 the other time), read back side by side:
// one administration twice, refused naming both files, whether written now
// (no identifier) or as an earlier version wrote them (the two codes).
TEST_F(CompanyIdentity, OneClientExportedFromTwoReadsIsRefusedAsARepeat) {
  WriteFile(dir / "a_appel.xml", Client("", "Appel BV", "2018", "111.11"));
  WriteFile(dir / "b_banana.xml", Client("", "Banana BV", "2018", "222.22"));
  const fs::path now = dir / "nu", before = dir / "eerder";
  fs::create_directories(now);
  fs::create_directories(before);
  int n = 0;
  for (const auto& order : {std::vector<fs::path>{dir / "a_appel.xml", dir / "b_banana.xml"},
                            std::vector<fs::path>{dir / "b_banana.xml", dir / "a_appel.xml"}}) {
    ASSERT_EQ(Read(order), JobEnd::Completed) << Report();
    const std::string code = CodeOf("Banana BV");
    const fs::path file = now / ("banana" + std::to_string(++n) + ".xaf");
    ASSERT_TRUE(Written(Probe(working, "Banana BV", "XAF32", file))) << ReadFile(run / "probe.txt");
    EXPECT_EQ(sorvex::test::XmlElementTexts(file, "companyIdent"), std::vector<std::string>{}) << code;
    WriteFile(before / file.filename(), WithIdent(ReadFile(file), code));
  }
  ASSERT_NE(ReadFile(before / "banana1.xaf"), ReadFile(before / "banana2.xaf"));
  for (const fs::path& folder : {now, before}) {
    const std::string what = folder.filename().string();
    ASSERT_EQ(Read({dir / "a_appel.xml"}), JobEnd::Completed) << Report();
    const Rows loaded = Query("SELECT * FROM Administraties");
    EXPECT_EQ(Read({folder / "banana1.xaf", folder / "banana2.xaf"}), JobEnd::Failed) << what;
    // The earlier files name the company by two identifiers of their own
    // and one name: its same bookings are refused.
    const std::string refused = folder == now ? "De administratie van Banana BV (zonder bedrijfsnummer) over boekjaar "
                                                "2018 komt in twee bestanden voor: banana1.xaf en banana2.xaf."
                                              : "De bestanden banana1.xaf en banana2.xaf bevatten dezelfde boekingen";
    EXPECT_NE(Report().find(refused), std::string::npos) << what << "\n" << Report();
    EXPECT_EQ(Query("SELECT * FROM Administraties"), loaded) << what;
    // The command line refuses them too.
    EXPECT_EQ(Convert(folder, "CSV00", dir / (what + ".csv")), 1) << what;
    EXPECT_NE(ProgramReport().find(refused.substr(0, 40)), std::string::npos) << ProgramReport();
  }
}

// Two clients of one year whose software gave both the identifier 1 (the
// public Exact Online sample and another), with other names and other
// bookings: both load side by side in either order, each with its own
// lines, and the report says they share the identifier; the filter and the
// writers keep them apart, each written with its identifier 1. As parts
// they are refused naming both files; the same identifier, name and year
// with other bookings is a repeat.
TEST_F(CompanyIdentity, TwoClientsSharingAnIdentifierAreTwoAdministrations) {
  SORVEX_NEED_TEST_DATA(exact);
  const fs::path clients = dir / "klanten";
  fs::create_directories(clients);
  fs::copy_file(exact, clients / "a_toro.xaf");
  WriteFile(clients / "b_ander.xaf", Client("1", "Ander Bedrijf BV", "2016", "55.55"));
  const fs::path toro = clients / "a_toro.xaf", ander = clients / "b_ander.xaf";
  const std::string lines =
      "SELECT a.companyName, a.ownIdent, a.companyKey, (SELECT count(*) FROM Transactieregels t WHERE "
      "t.companyIdent = a.companyIdent AND t.fiscalYear = a.fiscalYear) FROM Administraties a ORDER BY "
      "a.companyName";
  const Rows expected{{"Ander Bedrijf BV", "1", "id:1", "2"}, {"Toro Rosso BV", "1", "id:1", "167"}};
  for (const bool toroFirst : {true, false}) {
    const auto order = toroFirst ? std::vector<fs::path>{toro, ander} : std::vector<fs::path>{ander, toro};
    ASSERT_EQ(Read(order), JobEnd::Completed) << Report();
    EXPECT_EQ(Query(lines), expected) << toroFirst;
    const std::string first = order[0].filename().string(), second = order[1].filename().string();
    const std::string firstName = toroFirst ? "Toro Rosso BV" : "Ander Bedrijf BV";
    const std::string secondName = toroFirst ? "Ander Bedrijf BV" : "Toro Rosso BV";
    EXPECT_EQ(CodeOf(firstName), "1");
    EXPECT_EQ(CodeOf(secondName), "SVX002");
    EXPECT_NE(Report().find("De bestanden " + first + " en " + second +
                            " geven hetzelfde bedrijfsnummer 1 aan twee bedrijven met andere boekingen: " +
                            firstName + " en " + secondName + " (boekjaar 2016). Ze zijn als twee administraties "
                            "ingelezen; " + secondName + " heeft in Sorvex de code SVX002, " + firstName +
                            " de code 1."),
              std::string::npos)
        << Report();
    EXPECT_TRUE(ErrorModule::bIsError.load());
    // The filter on one of them follows it into this order, not widened to
    // the other.
    if (!toroFirst) {
      EXPECT_EQ(ADF::sFILTERentity.get(), "companyIdent IN ('SVX002')");
    }
    {
      sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
      sorvex::database::ChooseMainFilter(c, {CodeOf("Toro Rosso BV")}, {});
    }
    // Each written in a process of its own, under its identifier 1.
    for (const auto& [name, amount] : {std::pair{"Ander Bedrijf BV", "55.55"}, std::pair{"Toro Rosso BV", ""}}) {
      for (const char* type : {"XAF32", "XAF20"}) {
        const fs::path file = dir / (std::string(type) + (name[0] == 'A' ? "_ander.xml" : "_toro.xml"));
        EXPECT_TRUE(Written(Probe(working, name, type, file))) << type << ReadFile(run / "probe.txt");
        const std::vector<std::string> ident{"1"};
        EXPECT_EQ(IdentsWritten(file), ident) << file.filename();
        if (std::string(type) == "XAF32")
          EXPECT_EQ(sorvex::test::XmlElementTexts(file, "companyName"), std::vector<std::string>{name});
        if (*amount) EXPECT_NE(ReadFile(file).find(amount), std::string::npos);
        EXPECT_EQ(ReadFile(file).find("SVX"), std::string::npos) << file.filename();
      }
    }
  }
  // The command line: both read, each file with its identifier 1, and said.
  ASSERT_EQ(Convert(clients, "XAF32", dir / "alles.xaf"), 3) << ProgramReport();
  EXPECT_NE(ProgramReport().find("geven hetzelfde bedrijfsnummer 1 aan twee bedrijven"), std::string::npos)
      << ProgramReport();
  for (const char* name : {"alles_1_2016.xaf", "alles_SVX002_2016.xaf"}) {
    const fs::path file = dir / name;
    ASSERT_TRUE(fs::exists(file)) << name << "\n" << ProgramReport();
    EXPECT_EQ(sorvex::test::XmlElementTexts(file, "companyIdent"), std::vector<std::string>{"1"}) << name;
    EXPECT_EQ(sorvex::test::XmlSchemaErrors(file, TestData("xaf32/XmlAuditfileFinancieel3.2.xsd")), "") << name;
  }

  // As parts: refused, both named, nothing read.
  EXPECT_EQ(Read({toro, ander}, true), JobEnd::Failed);
  EXPECT_NE(Report().find("Het bestand b_ander.xaf is geen deel van dezelfde administratie als het eerste deel "
                          "a_toro.xaf: bedrijf 1 (Ander Bedrijf BV) tegenover 1 (Toro Rosso BV)."),
            std::string::npos)
      << Report();
  // The same identifier, name and year: a repeat, other bookings or not.
  WriteFile(clients / "b_ander.xaf", Client("1", "Toro Rosso BV", "2016", "55.55"));
  EXPECT_EQ(Read({toro, ander}), JobEnd::Failed);
  EXPECT_NE(Report().find("De administratie van 1 (Toro Rosso BV) over boekjaar 2016 komt in twee bestanden voor: "
                          "a_toro.xaf en b_ander.xaf."),
            std::string::npos)
      << Report();
}

// The same bookings under a header that writes the company otherwise (a
// leading zero, a country prefix, a separator, another spelling of the
// name): one administration twice, refused naming both files, in the
// window's job and on the command line; the loaded data stays.
TEST_F(CompanyIdentity, TheSameBookingsUnderAnotherHeaderAreARepeat) {
  SORVEX_NEED_TEST_DATA(exact);
  struct Case {
    std::string identA, nameA, identB, nameB;
    bool byHeaders;  // one company by the headers alone: refused before the bookings are compared
  };
  const std::vector<Case> cases = {
      {"0123", "Toro Rosso BV", "123", "Toro Rosso BV", true},
      {"NL123", "Toro Rosso BV", "123", "Toro Rosso BV", true},
      {"12.345", "Toro Rosso BV", "12345", "Toro Rosso BV", true},
      {"1", "Toro Rosso BV", "1", "Toro Rosso B.V.", true},
      {"0123", "Toro Rosso BV", "123", "Andere Naam BV", false},
  };
  const std::string sample = ReadFile(exact);
  WriteFile(dir / "loaded.xml", Client("L1", "Geladen BV", "2020", "1.00"));
  for (const auto& c : cases) {
    const std::string what = c.identA + "/" + c.identB + " " + c.nameB;
    const fs::path folder = dir / "paar";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string a = WithIdent(sample, c.identA), b = WithIdent(sample, c.identB);
    Swap(a, "<companyName>Toro Rosso BV<", "<companyName>" + c.nameA + "<");
    Swap(b, "<companyName>Toro Rosso BV<", "<companyName>" + c.nameB + "<");
    WriteFile(folder / "a.xaf", a);
    WriteFile(folder / "b.xaf", b);
    ASSERT_EQ(Read({dir / "loaded.xml"}), JobEnd::Completed) << Report();
    const Rows loaded = Query("SELECT * FROM Administraties");
    EXPECT_EQ(Read({folder / "a.xaf", folder / "b.xaf"}), JobEnd::Failed) << what;
    const std::string said =
        c.byHeaders ? "De administratie van " + c.identA + " (" + c.nameA +
                          ") over boekjaar 2016 komt in twee bestanden voor: a.xaf en b.xaf."
                    : "De bestanden a.xaf en b.xaf bevatten dezelfde boekingen (167 regels): het is twee keer "
                      "dezelfde administratie, ook al noemen de koppen haar " +
                          c.identA + " (" + c.nameA + ") en " + c.identB + " (" + c.nameB + ").";
    EXPECT_NE(Report().find(said), std::string::npos) << what << "\n" << Report();
    EXPECT_EQ(Query("SELECT * FROM Administraties"), loaded) << what;
    EXPECT_EQ(Convert(folder, "CSV00", dir / "paar.csv"), 1) << what;
    EXPECT_NE(ProgramReport().find(said), std::string::npos) << what << "\n" << ProgramReport();
  }
}

// An identifier the user gives a company that came without one (a code of
// the program's own, "ONB") is the company's own: after a rename in
// "Auditfile Info" or in the main filter window, every writer writes it,
// run as its own process, and none says Sorvex made it up.
TEST_F(CompanyIdentity, AnIdentifierTheUserGaveIsWrittenByEveryWriter) {
  SORVEX_NEED_TEST_DATA(banana);
  using Renamer = std::function<bool(const fs::path&)>;
  const std::vector<std::pair<std::string, Renamer>> renamers = {
      {"Auditfile Info",
       [](const fs::path& db) { return sorvex::viewer::RenameCompany(db, "ONB", "NL12345").ok; }},
      {"Entiteit en jaarselectie",
       [](const fs::path& db) {
         return sorvex::filters::RenameCompany(db, sorvex::filters::RenameField::Ident, "ONB", "ONB", "NL12345")
             .changed;
       }},
  };
  for (const auto& [where, rename] : renamers) {
    ASSERT_EQ(Read({banana}), JobEnd::Completed) << Report();
    ASSERT_EQ(Query("SELECT companyIdent, codeMadeUp FROM Administraties"), (Rows{{"ONB", "1"}}));
    ASSERT_TRUE(rename(working)) << where;
    EXPECT_EQ(Query("SELECT companyIdent, ownIdent, codeMadeUp FROM Administraties"),
              (Rows{{"NL12345", "NL12345", "0"}}))
        << where;
    for (const auto& o : Outputs()) {
      const fs::path file = dir / ("hernoemd_" + o.probe + o.ext);
      ASSERT_TRUE(Written(Probe(working, "", o.probe, file))) << where << " " << o.probe << ReadFile(run / "probe.txt");
      // XAF 4.0 has no element for the company's identifier.
      EXPECT_EQ(IdentsWritten(file),
                o.probe == "XAF40" ? std::vector<std::string>{} : std::vector<std::string>{"NL12345"})
          << where << " " << o.probe;
      EXPECT_EQ(ReadFile(run / "probe.txt").find("bedacht"), std::string::npos) << where << " " << o.probe;
      if (!o.schema.empty()) EXPECT_EQ(sorvex::test::XmlSchemaErrors(file, o.schema), "") << file.filename();
    }
    // The journal table: the identifier on every line.
    const fs::path csv = dir / "hernoemd.csv";
    ASSERT_TRUE(Written(Probe(working, "", "CSV", csv))) << where << ReadFile(run / "probe.txt");
    EXPECT_EQ(ReadFile(run / "probe.txt").find("bedacht"), std::string::npos) << where;
    const auto records = sorvex::test::ParseCsv(ReadFile(csv));
    ASSERT_GT(records.size(), 1u);
    const auto column = std::find(records[0].begin(), records[0].end(), "companyIdent");
    ASSERT_NE(column, records[0].end());
    const auto at = static_cast<std::size_t>(column - records[0].begin());
    for (std::size_t r = 1; r < records.size(); ++r) EXPECT_EQ(records[r].at(at), "NL12345") << where << " " << r;
  }
}

// A corrected re-export (one booking changed) whose header writes the
// identifier otherwise is the same company and year: refused naming both
// files in the window's read and on the command line, the loaded data
// kept; opened alone, the re-export replaces what was loaded.
TEST_F(CompanyIdentity, ACorrectedReExportUnderAnIdentifierWrittenOtherwiseIsRefused) {
  struct ReExportCase {
    std::string oldIdent, newIdent;
  };
  WriteFile(dir / "loaded.xml", Client("L1", "Geladen BV", "2020", "1.00"));
  for (const auto& c : std::vector<ReExportCase>{{"0123", "123"}, {"NL0123", "0123"}, {"123", "nl 0123"}}) {
    const std::string what = c.oldIdent + "/" + c.newIdent;
    const fs::path folder = dir / "export";
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteFile(folder / "kiwi.xaf", Client(c.oldIdent, "Kiwi BV", "2018", "77.70"));
    WriteFile(folder / "kiwi opnieuw.xaf", Client(c.newIdent, "Kiwi BV", "2018", "77.71"));
    ASSERT_EQ(Read({dir / "loaded.xml"}), JobEnd::Completed) << Report();
    const Rows loaded = Query("SELECT * FROM Transactieregels");
    const std::string said = "De administratie van " + c.oldIdent +
                             " (Kiwi BV) over boekjaar 2018 komt in twee bestanden voor: kiwi.xaf en kiwi opnieuw.xaf.";
    EXPECT_EQ(Read({folder / "kiwi.xaf", folder / "kiwi opnieuw.xaf"}), JobEnd::Failed) << what;
    EXPECT_NE(Report().find(said), std::string::npos) << what << "\n" << Report();
    EXPECT_EQ(Query("SELECT * FROM Transactieregels"), loaded) << what;
    EXPECT_EQ(Convert(folder, "CSV00", dir / "kiwi.csv"), 1) << what;
    // The command line takes the folder in its own order.
    const std::string saidOtherWay = "De administratie van " + c.newIdent +
                                     " (Kiwi BV) over boekjaar 2018 komt in twee bestanden voor: kiwi opnieuw.xaf en "
                                     "kiwi.xaf.";
    EXPECT_TRUE(ProgramReport().find(said) != std::string::npos ||
                ProgramReport().find(saidOtherWay) != std::string::npos)
        << what << "\n" << ProgramReport();
    // The re-export alone: its own lines, the corrected amount among them.
    ASSERT_EQ(Read({folder / "kiwi opnieuw.xaf"}), JobEnd::Completed) << what << Report();
    EXPECT_EQ(Query("SELECT DISTINCT companyIdent, fiscalYear FROM Transactieregels"), (Rows{{c.newIdent, "2018"}}))
        << what;
    EXPECT_EQ(Query("SELECT count(*) FROM Transactieregels WHERE amnt = 77.71"), (Rows{{"2"}})) << what;
  }
}

// Two holdings with the same opening balance and nothing else: where the
// headers name two companies that differ in identifier and in name, the
// window's read asks (naming both files and what they share) and reads
// both when told, each its own administration, each written with its own
// lines; told no, and on the command line, nothing is read. Where the
// headers name one company (the same identifier after normalising, the
// same name, or none at all) it is refused without a question.
TEST_F(CompanyIdentity, TwoHoldingsWithOneIdenticalOpeningBalance) {
  struct Case {
    std::string identA, nameA, identB, nameB;
    bool asks;
  };
  const std::vector<Case> cases = {
      {"H100", "Holding Een BV", "H200", "Holding Twee BV", true},
      {"", "Holding Een BV", "", "Holding Twee BV", true},
      {"H100", "Holding Een BV", "NL0H100", "Holding Twee BV", false},
      {"H100", "Holding Een BV", "H200", "holding  een bv", false},
      {"", "", "", "", false},
  };
  WriteFile(dir / "loaded.xml", Client("L1", "Geladen BV", "2020", "1.00"));
  for (const auto& c : cases) {
    const std::string what = c.identA + "/" + c.nameA + " " + c.identB + "/" + c.nameB;
    const fs::path folder = dir / "holdings";
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteFile(folder / "een.xaf", sorvex::test::HoldingXaf32(c.identA, c.nameA));
    // Written on another day: never the same bytes.
    std::string other = sorvex::test::HoldingXaf32(c.identB, c.nameB);
    Swap(other, "<dateCreated>2021-02-01<", "<dateCreated>2021-02-02<");
    WriteFile(folder / "twee.xaf", other);
    for (const bool answer : {false, true}) {
      ASSERT_EQ(Read({dir / "loaded.xml"}), JobEnd::Completed) << Report();
      const Rows loaded = Query("SELECT * FROM Administraties");
      auto notifier = std::make_shared<sorvex::test::AnsweringNotifier>(std::deque<bool>{answer});
      sorvex::SetNotifier(notifier);
      const JobEnd end = Read({folder / "een.xaf", folder / "twee.xaf"});
      sorvex::SetNotifier(nullptr);
      const std::string shared = "De bestanden een.xaf en twee.xaf bevatten dezelfde boekingen (2 regels)";
      if (!c.asks) {
        EXPECT_EQ(end, JobEnd::Failed) << what;
        EXPECT_TRUE(notifier->questions.empty()) << what;
        EXPECT_NE(Report().find(shared + ": het is twee keer dezelfde administratie"), std::string::npos)
            << what << "\n" << Report();
        EXPECT_EQ(Query("SELECT * FROM Administraties"), loaded) << what;
        continue;
      }
      ASSERT_EQ(notifier->questions.size(), 1u) << what;
      EXPECT_EQ(notifier->questions[0].rfind(shared + ", maar hun koppen noemen twee verschillende bedrijven: ", 0), 0u)
          << notifier->questions[0];
      EXPECT_NE(notifier->questions[0].find("Holding Een BV"), std::string::npos);
      EXPECT_NE(notifier->questions[0].find("Holding Twee BV"), std::string::npos);
      EXPECT_EQ(notifier->buttons[0], "Beide inlezen|Niet inlezen");
      if (!answer) {
        EXPECT_EQ(end, JobEnd::Failed) << what;
        // What was done, in the question's words; no advice to answer otherwise.
        EXPECT_NE(Report().find(shared + ", maar hun koppen noemen twee verschillende bedrijven: "), std::string::npos)
            << Report();
        EXPECT_NE(Report().find("U koos \"Niet inlezen\": er is niets ingelezen; de geladen gegevens zijn "
                                "ongewijzigd."),
                  std::string::npos)
            << Report();
        EXPECT_EQ(Report().find("Beide inlezen"), std::string::npos) << Report();
        EXPECT_EQ(Query("SELECT * FROM Administraties"), loaded) << what;
        continue;
      }
      ASSERT_EQ(end, JobEnd::Completed) << what << "\n" << Report();
      EXPECT_NE(Report().find("Ze zijn op uw verzoek als twee administraties ingelezen."), std::string::npos)
          << Report();
      EXPECT_EQ(Query("SELECT a.companyName, a.ownIdent, (SELECT count(*) FROM Transactieregels t WHERE "
                      "t.companyIdent = a.companyIdent AND t.fiscalYear = a.fiscalYear) FROM Administraties a "
                      "ORDER BY a.companyName"),
                (Rows{{"Holding Een BV", c.identA, "2"}, {"Holding Twee BV", c.identB, "2"}}))
          << what;
      // Each written alone, in a process of its own, read back by the test.
      for (const auto& [name, ident] : {std::pair{c.nameA, c.identA}, std::pair{c.nameB, c.identB}}) {
        const fs::path file = dir / "holding.xaf";
        ASSERT_TRUE(Written(Probe(working, name, "XAF32", file))) << ReadFile(run / "probe.txt");
        EXPECT_EQ(sorvex::test::XmlElementTexts(file, "companyName"), std::vector<std::string>{name});
        EXPECT_EQ(sorvex::test::XmlElementTexts(file, "companyIdent"),
                  ident.empty() ? std::vector<std::string>{} : std::vector<std::string>{ident});
        EXPECT_EQ(sorvex::test::XmlElementTexts(file, "obLine").size() +
                      sorvex::test::XmlElementTexts(file, "trLine").size(),
                  2u)
            << name;
        EXPECT_EQ(sorvex::test::XmlSchemaErrors(file, TestData("xaf32/XmlAuditfileFinancieel3.2.xsd")), "") << name;
      }
    }
    // The command line asks nothing and reads nothing.
    EXPECT_EQ(Convert(folder, "CSV00", dir / "holdings.csv"), 1) << what << "\n" << ProgramReport();
    EXPECT_NE(ProgramReport().find("bevatten dezelfde boekingen (2 regels)"), std::string::npos) << ProgramReport();
    if (c.asks)
      EXPECT_NE(ProgramReport().find("lees ze samen in vanuit het venster en kies daar \"Beide inlezen\"."),
                std::string::npos)
          << ProgramReport();
  }
}

// Two payroll years of one employer whose wage lines are the same (one
// contract, one wage) are two years, never one administration twice.
TEST_F(CompanyIdentity, TwoPayrollYearsWithIdenticalWageLinesAreTwo) {
  const std::string payroll = ReadFile(fs::path(SORVEX_TEST_FIXTURES) / "formats" / "xas2025_payroll.xml");
  std::string earlier = payroll;
  Swap(earlier, "2025-", "2024-");
  Swap(earlier, "<Bljr>2025<", "<Bljr>2024<");
  ASSERT_NE(earlier, payroll);
  WriteFile(dir / "loon_2024.xml", earlier);
  WriteFile(dir / "loon_2025.xml", payroll);
  ASSERT_EQ(Read({dir / "loon_2025.xml"}), JobEnd::Completed) << Report();
  const Rows alone = Query("SELECT count(*) FROM wknrLooncomponent");
  for (const auto& order : {std::vector<fs::path>{dir / "loon_2024.xml", dir / "loon_2025.xml"},
                            std::vector<fs::path>{dir / "loon_2025.xml", dir / "loon_2024.xml"}}) {
    ASSERT_EQ(Read(order), JobEnd::Completed) << Report();
    EXPECT_EQ(Query("SELECT fiscalYear FROM Administraties ORDER BY fiscalYear"), (Rows{{"2024"}, {"2025"}}));
    const Rows prints = Query("SELECT DISTINCT fingerprint FROM Administraties");
    EXPECT_EQ(prints.size(), 2u);
    EXPECT_EQ(Query("SELECT count(*) FROM wknrLooncomponent"),
              (Rows{{std::to_string(2 * std::stoll(alone[0][0]))}}));
  }
  // The same year twice is still refused.
  WriteFile(dir / "kopie.xml", payroll);
  EXPECT_EQ(Read({dir / "loon_2025.xml", dir / "kopie.xml"}), JobEnd::Failed);
}

}  // namespace

// The journal tables (CSV, XLSX, ODS) and the archive's general table name
// each line's company by the identifier its file gave: empty for a company
// without one, 1 for both companies that share it, never a code the program
// made up (ONB, SVX00n), whatever the order of the read.
TEST_F(CompanyIdentity, JournalTablesAndTheArchiveCarryTheCompanysOwnIdentifier) {
  SORVEX_NEED_TEST_DATA(banana);
  SORVEX_NEED_TEST_DATA(exact);
  const fs::path kiwi = dir / "kiwi.xml", ander = dir / "ander.xaf";
  WriteFile(kiwi, Client("", "Kiwi BV", "2018", "77.70"));
  WriteFile(ander, Client("1", "Ander Bedrijf BV", "2016", "55.55"));
  // What each file says: its identifier, by year (the tables without a name
  // column), and by name.
  const std::map<std::string, std::string> own{
      {"Banana.ch SA", ""}, {"Kiwi BV", ""}, {"Toro Rosso BV", "1"}, {"Ander Bedrijf BV", "1"}};
  using Count = std::map<std::pair<std::string, std::string>, int>;
  const auto fromIdents = [](const std::vector<std::vector<std::string>>& rows, std::size_t a, std::size_t b) {
    Count c;
    for (const auto& r : rows)
      if (r.size() > std::max(a, b)) ++c[{r[a], r[b]}];
    return c;
  };
  for (const bool bananaFirst : {true, false}) {
    const std::vector<fs::path> order =
        bananaFirst ? std::vector<fs::path>{banana, kiwi, exact, ander} : std::vector<fs::path>{ander, exact, kiwi, banana};
    ASSERT_NE(Read(order), JobEnd::Failed) << Report();
    // The lines each company has, under the identifier its file gave.
    Count byName, byYear;
    for (const auto& r : Query("SELECT a.companyName, a.fiscalYear, count(*) FROM Transactieregels t JOIN Algemeen a "
                               "ON a.companyIdent = t.companyIdent AND a.fiscalYear = t.fiscalYear GROUP BY 1, 2")) {
      ASSERT_TRUE(own.count(r[0])) << r[0];
      byName[{own.at(r[0]), r[0]}] += std::stoi(r[2]);
      byYear[{own.at(r[0]), r[1]}] += std::stoi(r[2]);
    }
    ASSERT_EQ(byName.size(), 4u);

    const fs::path csv = dir / "lijnen.csv", xlsx = dir / "lijnen.xlsx", ods = dir / "lijnen.ods",
                   gdpdu = dir / "archief.zip";
    // The tables without a name column cannot tell two such companies
    // apart, and the run says so; the workbook names each.
    const std::string noIdent = bananaFirst ? "Banana.ch SA en Kiwi BV" : "Kiwi BV en Banana.ch SA";
    const std::string shared = bananaFirst ? "Toro Rosso BV en Ander Bedrijf BV" : "Ander Bedrijf BV en Toro Rosso BV";
    for (const auto& [type, file] : {std::pair{"CSV", csv}, {"XLSX", xlsx}, {"ODS", ods}, {"GDPDU", gdpdu}}) {
      const int status = Probe(working, "", type, file);
      const std::string said = ReadFile(run / "probe.txt");
      ASSERT_TRUE(Written(status)) << type << said;
      const bool named = std::string(type) == "CSV" || std::string(type) == "ODS";
      EXPECT_EQ(said.find("De regels van " + noIdent + " staan in deze tabel onder hetzelfde bedrijfsnummer (leeg: "
                          "geen eigen bedrijfsnummer) en boekjaar 2018: de tabel houdt ze niet uit elkaar.") !=
                    std::string::npos,
                named)
          << type << said;
      EXPECT_EQ(said.find("De regels van " + shared + " staan in deze tabel onder hetzelfde bedrijfsnummer (1) en "
                          "boekjaar 2016") != std::string::npos,
                named)
          << type << said;
      if (named) EXPECT_EQ(status, 3) << type;
    }
    // One of them chosen: its lines alone, nothing to say.
    const fs::path one = dir / "kiwi.csv";
    ASSERT_EQ(Probe(working, "Kiwi BV", "CSV", one), 0) << ReadFile(run / "probe.txt");
    const auto kiwiRecords = sorvex::test::ParseCsv(ReadFile(one));
    EXPECT_EQ(kiwiRecords.size(), 1u + byName.at({"", "Kiwi BV"}));
    for (std::size_t r = 1; r < kiwiRecords.size(); ++r) EXPECT_EQ(kiwiRecords[r][52], "") << r;

    const auto records = sorvex::test::ParseCsv(ReadFile(csv));
    ASSERT_FALSE(records.empty());
    const auto csvAt = std::find(records[0].begin(), records[0].end(), "companyIdent") - records[0].begin();
    ASSERT_LT(csvAt + 1, static_cast<long>(records[0].size()));
    EXPECT_EQ(fromIdents({records.begin() + 1, records.end()}, csvAt, csvAt + 1), byYear) << bananaFirst;

    const auto book = sorvex::test::ReadXlsx(xlsx);
    std::vector<std::vector<std::string>> sheetRows;
    for (const auto& sheet : book.sheets) {
      if (!sheet.count("BA1") || sheet.at("BA1").value != "companyIdent") continue;
      for (int r = 2; sheet.count("A" + std::to_string(r)); ++r) {
        const auto cell = [&](const char* col) {
          const auto it = sheet.find(col + std::to_string(r));
          return it == sheet.end() ? std::string() : it->second.value;
        };
        sheetRows.push_back({cell("BA"), cell("BC")});
      }
    }
    EXPECT_EQ(fromIdents(sheetRows, 0, 1), byName) << bananaFirst;
    // Its "Auditfile info" sheet names each company by its file's own
    // identifier too, in every row of its block.
    const auto info = std::find(book.sheetNames.begin(), book.sheetNames.end(), "Auditfile info");
    ASSERT_NE(info, book.sheetNames.end());
    const auto& infoSheet = book.sheets[static_cast<std::size_t>(info - book.sheetNames.begin())];
    std::map<std::string, std::string> infoIdent;
    std::string block;
    for (int r = 5; r < 400; ++r) {
      const auto cell = [&](const char* col) {
        const auto it = infoSheet.find(col + std::to_string(r));
        return it == infoSheet.end() ? std::string() : it->second.value;
      };
      if (cell("C") == "companyName") block = cell("D"), infoIdent[block] = cell("A");
      if (cell("C") == "GENERIEK") break;
      if (!cell("C").empty()) EXPECT_EQ(cell("A"), infoIdent[block]) << r << " " << cell("C");
    }
    EXPECT_EQ(infoIdent, own) << bananaFirst;

    for (const auto& table : sorvex::test::ParseOdsContent(sorvex::test::ReadZipEntry(ods, "content.xml"))) {
      const auto rows = table.Texts();
      if (rows.empty()) continue;
      const auto at = std::find(rows[0].begin(), rows[0].end(), "companyIdent") - rows[0].begin();
      if (at == static_cast<long>(rows[0].size())) continue;
      std::vector<std::vector<std::string>> lines(rows.begin() + 1, rows.end());
      // A trailing empty cell is left out of a row's texts.
      for (auto& l : lines) l.resize(std::max<std::size_t>(l.size(), at + 2));
      EXPECT_EQ(fromIdents(lines, at, at + 1), byYear) << bananaFirst;
    }

    // The general table names the first company read.
    std::string general = sorvex::test::ReadZipEntry(gdpdu, "generalinfo.csv");
    std::vector<std::vector<std::string>> fields;
    for (std::size_t start = 0; start < general.size();) {
      auto end = general.find("\r\n", start);
      if (end == std::string::npos) end = general.size();
      fields.emplace_back();
      const std::string line = general.substr(start, end - start);
      for (std::size_t f = 0; f <= line.size();) {
        auto semi = line.find(';', f);
        if (semi == std::string::npos) semi = line.size();
        std::string v = line.substr(f, semi - f);
        if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
        fields.back().push_back(v);
        f = semi + 1;
      }
      start = end + 2;
    }
    ASSERT_EQ(fields.size(), 2u) << general;
    const auto gAt = std::find(fields[0].begin(), fields[0].end(), "companyIdent") - fields[0].begin();
    ASSERT_LT(gAt, static_cast<long>(fields[1].size()));
    EXPECT_EQ(fields[1][gAt], bananaFirst ? "" : "1") << general;

    for (const char* code : {"SVX00", "ONB"}) EXPECT_EQ(ReadFile(csv).find(code), std::string::npos) << code;
  }
}

// "Samenvoegen auditfiles" after a read of two clients (without an
// identifier, or sharing one): one administration remains, with one
// identity; a filter on the one merged away does not stay behind selecting
// nothing; every writer then writes the one, with all lines, under the
// identifier the kept file gave.
TEST_F(CompanyIdentity, MergedAdministrationsAreOneEverywhere) {
  SORVEX_NEED_TEST_DATA(exact);
  const fs::path kiwi = dir / "kiwi.xml", appel = dir / "appel.xml", ander = dir / "ander.xaf";
  WriteFile(kiwi, Client("", "Kiwi BV", "2016", "77.70"));
  WriteFile(appel, Client("", "Appel BV", "2016", "12.34"));
  WriteFile(ander, Client("1", "Ander Bedrijf BV", "2016", "55.55"));
  struct Case {
    std::vector<fs::path> files;
    std::string kept, ident;  // the kept company and the identifier written
  };
  const std::vector<Case> cases{{{kiwi, appel}, "Kiwi BV", ""},
                                {{exact, ander}, "Toro Rosso BV", "1"},
                                {{ander, exact}, "Ander Bedrijf BV", "1"},
                                {{appel, exact}, "Appel BV", ""}};
  for (const auto& c : cases) {
    const std::string what = c.files[0].filename().string() + "+" + c.files[1].filename().string();
    ASSERT_EQ(Read(c.files), JobEnd::Completed) << what << Report();
    const std::string lines = Query("SELECT count(*) FROM Transactieregels")[0][0];
    const std::string second = Query("SELECT companyIdent FROM Algemeen ORDER BY rowid LIMIT 1 OFFSET 1")[0][0];
    {
      sorvex::db::Connection conn(working, sorvex::db::OpenMode::ReadOnly);
      sorvex::database::ChooseMainFilter(conn, {second}, {});
    }
    sorvex::RecordingNotifier user;
    ASSERT_EQ(sorvex::app::MergeAuditFiles(working, user), sorvex::app::MergeOutcome::Merged) << what;
    EXPECT_EQ(Query("SELECT companyName, count(*) FROM Administraties"), (Rows{{c.kept, "1"}})) << what;
    EXPECT_EQ(ADF::sFILTERentity.get(), "") << what;
    EXPECT_FALSE(ADF::sFILTERnotice.get().empty()) << what;
    for (const char* type : {"XAF32", "XAF20", "CSV"}) {
      const fs::path file = dir / ("samen_" + std::string(type) + ".out");
      fs::remove(file);
      ASSERT_TRUE(Written(Probe(working, "", type, file))) << type << ReadFile(run / "probe.txt");
      ASSERT_TRUE(fs::exists(file)) << what << " " << type << ReadFile(run / "probe.txt");
      const std::string text = ReadFile(file);
      EXPECT_EQ(text.find("SVX"), std::string::npos) << what << " " << type;
      if (std::string(type) == "CSV") {
        const auto records = sorvex::test::ParseCsv(text);
        EXPECT_EQ(std::to_string(records.size() - 1), lines) << what;
        for (std::size_t r = 1; r < records.size(); ++r) EXPECT_EQ(records[r][52], c.ident) << what << " " << r;
      } else {
        EXPECT_EQ(IdentsWritten(file), std::string(type) == "XAF20" || !c.ident.empty()
                                           ? std::vector<std::string>{c.ident}
                                           : std::vector<std::string>{})
            << what << " " << type;
      }
    }
  }
}

// Point-of-sale files, as the window reads them side by side: the same
// sales under an identifier written otherwise are one administration twice;
// two shops without an identifier, or sharing one under other names, with
// their own sales are two.
TEST_F(CompanyIdentity, PointOfSaleFilesAreWhoTheySay) {
  const fs::path sample = TestData("xaa/XmlAuditfileAfrekensystemen3.2_example.xml");
  SORVEX_NEED_TEST_DATA(sample);
  const auto shop = [&](const std::string& ident, const std::string& name, const std::string& amount) {
    std::string text = ReadFile(sample);
    Swap(text, "<fiscalYear>String</fiscalYear>", "<fiscalYear>2018</fiscalYear>");
    Swap(text, "<companyIdent>String</companyIdent>",
         ident.empty() ? "<companyIdent/>" : "<companyIdent>" + ident + "</companyIdent>");
    Swap(text, "<companyName>String</companyName>", "<companyName>" + name + "</companyName>");
    Swap(text, "<transAmntIn>3.14</transAmntIn>", "<transAmntIn>" + amount + "</transAmntIn>");
    Swap(text, "1967-08-13", "2018-03-01");
    return text;
  };
  struct Case {
    std::string identA, nameA, amountA, identB, nameB, amountB;
    bool two;  // loaded as two administrations, else refused as a repeat
  };
  const std::vector<Case> cases{
      {"0123", "Kassa BV", "3.14", "123", "Kassa BV", "3.14", false},
      {"NL123", "Kassa BV", "3.14", "123", "Kassa BV", "3.14", false},
      {"", "Kassa Een", "3.14", "", "Kassa Twee", "9.99", true},
      {"1", "Kassa Een", "3.14", "1", "Kassa Twee", "9.99", true},
  };
  for (const auto& c : cases) {
    const std::string what = c.identA + "/" + c.identB + " " + c.nameB;
    WriteFile(dir / "a.xml", shop(c.identA, c.nameA, c.amountA));
    WriteFile(dir / "b.xml", shop(c.identB, c.nameB, c.amountB));
    const JobEnd end = Read({dir / "a.xml", dir / "b.xml"});
    if (!c.two) {
      EXPECT_EQ(end, JobEnd::Failed) << what << Report();
      // One company however its identifier is written: refused by the
      // headers already, both files named.
      EXPECT_NE(Report().find("De kassa-administratie van " + c.identA + " (Kassa BV) over periode 2018"),
                std::string::npos)
          << what << Report();
      EXPECT_NE(Report().find("komt in twee bestanden voor: a.xml en b.xml."), std::string::npos) << what;
      continue;
    }
    ASSERT_NE(end, JobEnd::Failed) << what << Report();
    const Rows names = Query("SELECT companyName FROM Administraties ORDER BY rowid");
    EXPECT_EQ(names, (Rows{{c.nameA}, {c.nameB}})) << what;
    EXPECT_EQ(Query("SELECT count(DISTINCT companyIdent) FROM Algemeen"), (Rows{{"2"}})) << what;
  }
}

// The automated exports of one of two companies that share identifier 1,
// chosen by the main filter: each file holds that company's lines alone,
// under identifier 1 and its own name, in either order of the read.
TEST_F(CompanyIdentity, AutomatedExportsOfACompanySharingAnIdentifierHoldItAlone) {
  SORVEX_NEED_TEST_DATA(exact);
  const fs::path ander = dir / "ander.xaf";
  WriteFile(ander, Client("1", "Ander Bedrijf BV", "2016", "55.55"));
  for (const bool anderFirst : {true, false}) {
    ASSERT_NE(Read(anderFirst ? std::vector<fs::path>{ander, exact} : std::vector<fs::path>{exact, ander}),
              JobEnd::Failed)
        << Report();
    const std::string code = CodeOf("Ander Bedrijf BV");
    {
      sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
      sorvex::database::ChooseMainFilter(c, {code}, {});
    }
    const fs::path out = dir / (anderFirst ? "auto1" : "auto2");
    fs::create_directories(out);
    const auto outcome = sorvex::test::RunAutoExport(working, out, code, "2016", [](auto& e) {
      if (e.sTag == "transacties") e.sFormWaarde = "true";
    });
    EXPECT_TRUE(outcome.refused.empty()) << outcome.refused;
    bool sawLines = false;
    for (const auto& e : fs::directory_iterator(out)) {
      const std::string name = e.path().filename().string();
      if (name.find("Transacties") == std::string::npos) continue;
      sorvex::manualimport::SheetCells cells;
      ASSERT_EQ(sorvex::manualimport::ReadXlsxFirstSheet(e.path(), cells), "") << name;
      std::string all;
      for (std::size_t i = 0; i < cells.texts.size(); ++i) all += std::string(cells.texts[i]) + "|";
      EXPECT_NE(all.find("|55,55|0|55,55|1|2016|Ander Bedrijf BV|"), std::string::npos) << all;
      EXPECT_EQ(all.find("Toro Rosso"), std::string::npos) << name;
      EXPECT_EQ(all.find("SVX"), std::string::npos) << name;
      sawLines = true;
    }
    EXPECT_TRUE(sawLines) << anderFirst;
  }
}

// A client converted by the program into XAF 2.0 or the flat file, its
// header then given another identifier and name, read beside the file it
// came from: the same bookings, though the conversion renumbered the lines,
// filled in their descriptions or cut them to the field's width. Refused
// naming both files, in the window's job and on the command line.
TEST_F(CompanyIdentity, AClientConvertedByTheProgramIsTheSameBookings) {
  SORVEX_NEED_TEST_DATA(banana);
  for (const char* type : {"XAF20", "ADF10"}) {
    const bool flat = std::string(type) == "ADF10";
    const fs::path clients = dir / (std::string("klanten_") + type);
    fs::create_directories(clients);
    fs::copy_file(banana, clients / "banana.xml");
    const fs::path converted = dir / (flat ? "omgezet.adf" : "omgezet.xml");
    ASSERT_TRUE(Written(Convert(banana, type, converted))) << type << ProgramReport();
    std::string text = ReadFile(converted);
    if (flat) {
      text.replace(62, 20, std::string("777").append(17, ' '));
      const auto name = text.find("Banana.ch SA");
      ASSERT_NE(name, std::string::npos);
      text.replace(name, 12, "Banana Zwits");
    } else {
      Swap(text, "<companyID/>", "<companyID>777</companyID>");
      Swap(text, "<companyID></companyID>", "<companyID>777</companyID>");
      Swap(text, "<companyName>Banana.ch SA</companyName>", "<companyName>Banana Zwits</companyName>");
    }
    const fs::path other = clients / ("zwits" + converted.extension().string());
    WriteFile(other, text);
    const std::string said = "De bestanden banana.xml en " + other.filename().string() +
                             " bevatten dezelfde boekingen (123 regels)";
    EXPECT_EQ(Read({clients / "banana.xml", other}), JobEnd::Failed) << type << Report();
    EXPECT_NE(Report().find(said), std::string::npos) << type << Report();
    EXPECT_NE(Report().find("777 (Banana Zwits)"), std::string::npos) << type << Report();
    EXPECT_EQ(Convert(clients, "XAF32", dir / "samen.xaf"), 1) << type << ProgramReport();
    // The folder is read in the program's own order of files.
    const std::string swapped = "De bestanden " + other.filename().string() +
                                " en banana.xml bevatten dezelfde boekingen (123 regels)";
    EXPECT_TRUE(ProgramReport().find(said) != std::string::npos ||
                ProgramReport().find(swapped) != std::string::npos)
        << type << ProgramReport();
  }
}

namespace {

// Parts of one administration whose headers write its identifier otherwise
// ("0123", "123", "NL0123") are one company everywhere: stored under the
// first part's identifier in every table, written so by every writer (one
// company in each output, by the test's own reading), and a rename in
// either window moves every row of it.
TEST_F(CompanyIdentity, PartsUnderIdentifiersWrittenOtherwiseAreOneCompanyEverywhere) {
  const std::vector<std::pair<std::string, std::string>> parts = {{"0123", "11.11"}, {"123", "22.22"}, {"NL0123", "33.33"}};
  std::vector<fs::path> files;
  std::size_t lines = 0;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    std::string text = Client(parts[k].first, "Berg BV", "2024", parts[k].second);
    // Each part its own booking.
    Swap(text, "<nr>1</nr><desc>Verkoop", "<nr>" + std::to_string(k + 1) + "</nr><desc>Verkoop");
    lines += 2;
    files.push_back(dir / ("berg_" + std::to_string(k + 1) + ".xaf"));
    WriteFile(files.back(), text);
  }
  // Every code of every table with a company column.
  const auto codes = [&] {
    std::set<std::string> out;
    for (const auto& t : Query("SELECT name FROM sqlite_master WHERE type = 'table'")) {
      sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
      if (!c.columnExists(t[0], "companyIdent")) continue;
      // The analyses' own caches are rebuilt from these.
      if (t[0].rfind("svx_", 0) == 0) continue;
      for (const auto& r : Query("SELECT DISTINCT ifnull(companyIdent, '') FROM \"" + t[0] + "\"")) out.insert(r[0]);
    }
    return out;
  };
  for (const bool joinParts : {true, false}) {
    const std::string how = joinParts ? "samen" : "apart";
    // One part chosen: the others found beside it.
    ASSERT_EQ(sorvex::test::ReadAsTheWindow({files[1]}, working, joinParts, true), JobEnd::Completed) << how << Report();
    EXPECT_EQ(codes(), (std::set<std::string>{"0123"})) << how;
    EXPECT_EQ(Query("SELECT count(*) FROM Transactieregels"), (Rows{{std::to_string(lines)}})) << how;
    EXPECT_NE(Report().find("De delen berg_1.xaf, berg_2.xaf en berg_3.xaf schrijven het bedrijfsnummer verschillend "
                            "(\"0123\", \"123\", \"NL0123\"). Ze zijn als één administratie opgeslagen onder het "
                            "bedrijfsnummer van het eerste deel, berg_1.xaf: 0123."),
              std::string::npos)
        << how << Report();
    {
      sorvex::db::Connection c(working, sorvex::db::OpenMode::ReadOnly);
      EXPECT_FALSE(sorvex::analysis::AccountsSpanAdministrations(c)) << how;
    }
  }
  // Every writer: one company, one file.
  const fs::path out = dir / "uit";
  fs::create_directories(out);
  for (const auto& o : Outputs()) {
    const fs::path file = out / ("berg_" + o.probe + o.ext);
    ASSERT_TRUE(Written(Probe(working, "", o.probe, file))) << o.probe << ReadFile(run / "probe.txt");
    auto idents = IdentsWritten(file);
    EXPECT_EQ(std::set<std::string>(idents.begin(), idents.end()),
              o.probe == "XAF40" ? std::set<std::string>{} : std::set<std::string>{"0123"})
        << o.probe;
    if (o.ext != ".adf") EXPECT_EQ(sorvex::test::XmlElementTexts(file, "companyName").size(), 1u) << o.probe;
    if (!o.schema.empty()) EXPECT_EQ(sorvex::test::XmlSchemaErrors(file, o.schema), "") << o.probe;
  }
  std::size_t written = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(out)) ++written;
  EXPECT_EQ(written, Outputs().size());
  // The journal tables: every line under the one identifier.
  const fs::path csv = dir / "berg.csv", xlsx = dir / "berg.xlsx", ods = dir / "berg.ods";
  for (const auto& [type, file] : {std::pair{"CSV", csv}, {"XLSX", xlsx}, {"ODS", ods}})
    ASSERT_TRUE(Written(Probe(working, "", type, file))) << type << ReadFile(run / "probe.txt");
  const auto column = [](const std::vector<std::vector<std::string>>& rows) {
    std::map<std::string, std::size_t> out;
    if (rows.empty()) return out;
    const auto at = static_cast<std::size_t>(std::find(rows[0].begin(), rows[0].end(), "companyIdent") - rows[0].begin());
    for (std::size_t r = 1; r < rows.size(); ++r) ++out[at < rows[r].size() ? rows[r][at] : std::string()];
    return out;
  };
  const std::map<std::string, std::size_t> expected{{"0123", lines}};
  EXPECT_EQ(column(sorvex::test::ParseCsv(ReadFile(csv))), expected);
  std::vector<std::vector<std::string>> sheetRows;
  for (const auto& sheet : sorvex::test::ReadXlsx(xlsx).sheets) {
    if (!sheet.count("BA1") || sheet.at("BA1").value != "companyIdent") continue;
    sheetRows.push_back({"companyIdent"});
    for (int r = 2; sheet.count("A" + std::to_string(r)); ++r) {
      const auto it = sheet.find("BA" + std::to_string(r));
      sheetRows.push_back({it == sheet.end() ? std::string() : it->second.value});
    }
  }
  EXPECT_EQ(column(sheetRows), expected);
  std::map<std::string, std::size_t> inOds;
  for (const auto& table : sorvex::test::ReadOds(ods))
    if (!table.Texts().empty() &&
        std::find(table.Texts()[0].begin(), table.Texts()[0].end(), "companyIdent") != table.Texts()[0].end())
      inOds = column(table.Texts());
  EXPECT_EQ(inOds, expected);

  // Both renames move every row of the company.
  using Renamer = std::function<bool(const fs::path&)>;
  const std::vector<std::pair<std::string, Renamer>> renamers = {
      {"Auditfile Info", [](const fs::path& db) { return sorvex::viewer::RenameCompany(db, "0123", "BERG").ok; }},
      {"Entiteit en jaarselectie",
       [](const fs::path& db) {
         return sorvex::filters::RenameCompany(db, sorvex::filters::RenameField::Ident, "0123", "0123", "BERG")
             .changed;
       }},
  };
  for (const auto& [where, rename] : renamers) {
    ASSERT_EQ(sorvex::test::ReadAsTheWindow({files[0]}, working, true, true), JobEnd::Completed) << Report();
    ASSERT_TRUE(rename(working)) << where;
    EXPECT_EQ(codes(), (std::set<std::string>{"BERG"})) << where;
    EXPECT_EQ(Query("SELECT count(*) FROM Transactieregels WHERE companyIdent = 'BERG'"),
              (Rows{{std::to_string(lines)}}))
        << where;
  }
}

}  // namespace
