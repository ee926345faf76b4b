#include "formats/xml/xml_import_loop.h"

#include <expat.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include "core/job_control.h"
#include "core/module_state.h"
#include "core/text.h"
#include "database/consistency_checks.h"
#include "formats/xml/import_report.h"
#include "formats/xml/row_queue.h"
#include "formats/xml/text_encoding.h"
#include "formats/xml/xml_reader.h"

// Expat 2.6 added the switch; Debian's 2.5.0 carries it as a back-port, which
// CMake detects.
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 6) || \
    defined(SORVEX_EXPAT_HAS_REPARSE_DEFERRAL)
#define SORVEX_DISABLE_REPARSE_DEFERRAL 1
#endif

namespace sorvex::xmlimport {

namespace fs = std::filesystem;

std::vector<fs::path> NumberedParts(const fs::path& first) {
  std::vector<fs::path> out{first};
  const std::string name = first.filename().string();
  if (name.size() < 4) return out;
  const std::size_t underscore = name.rfind('_');
  const std::size_t u = underscore == std::string::npos ? 0 : underscore + 1;
  const std::size_t tailStart = name.size() - 4;
  if (u > tailStart) return out;
  const std::int64_t k = LeadingWholeNumber(name.substr(u, tailStart - u));
  const std::string head = name.substr(0, u), tail = name.substr(tailStart);
  for (std::int64_t i = 1;; ++i) {
    const fs::path candidate = first.parent_path() / (head + std::to_string(k + i) + tail);
    std::error_code ec;
    if (!fs::exists(candidate, ec)) break;
    out.push_back(candidate);
  }
  return out;
}

namespace {

// Between expat's C callbacks and the reader: a C++ exception must not cross
// expat's frames, so a failure is kept here and the parser is stopped.
struct ParserGlue {
  XML_Parser parser = nullptr;
  XmlAuditReader* reader = nullptr;
  FileState* file = nullptr;
  std::exception_ptr failure;
  bool textHandler = false;  // onText is set
  std::string rootName;      // the file's first element, as written

  template <typename F>
  void guarded(F&& f) {
    if (failure) return;
    try {
      f();
    } catch (...) {
      failure = std::current_exception();
      XML_StopParser(parser, XML_FALSE);
    }
  }
};

void XMLCALL onText(void* data, const XML_Char* text, int len) {
  auto* g = static_cast<ParserGlue*>(data);
  g->guarded([&] { g->reader->Characters(std::string_view(text, static_cast<std::size_t>(len))); });
}

// Expat reports text only while the reader collects it: most text between
// elements is indentation that nobody reads, and a call per piece of it
// costs more than switching the handler.
void followCollecting(ParserGlue& g) {
  const bool collecting = g.reader->collectsText();
  if (collecting == g.textHandler) return;
  g.textHandler = collecting;
  XML_SetCharacterDataHandler(g.parser, collecting ? onText : nullptr);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* g = static_cast<ParserGlue*>(data);
  if (g->rootName.empty()) g->rootName = name;
  g->guarded([&] { g->reader->StartElement(name, attributes); });
  followCollecting(*g);
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
  auto* g = static_cast<ParserGlue*>(data);
  g->guarded([&] { g->reader->EndElement(name); });
  followCollecting(*g);
}

void XMLCALL onXmlDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
  auto* g = static_cast<ParserGlue*>(data);
  if (encoding) g->file->encoding = EncodingFromName(encoding);
}

// Single-byte encodings that expat lacks. After the declaration every byte
// above 127 is masked and the text is converted by us, so expat only needs
// to accept the name.
int XMLCALL onUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  if (!IsSingleByteEncodingName(name)) return XML_STATUS_ERROR;
  for (int i = 0; i < 256; ++i) info->map[i] = i;
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

struct ParserDeleter {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

ParserPtr makeParser(ParserGlue& glue) {
  ParserPtr p(XML_ParserCreate(nullptr));
  if (!p) throw std::bad_alloc();
  glue.parser = p.get();
  XML_SetUserData(p.get(), &glue);
  XML_SetElementHandler(p.get(), onStart, onEnd);
  XML_SetXmlDeclHandler(p.get(), onXmlDecl);
  XML_SetUnknownEncodingHandler(p.get(), onUnknownEncoding, nullptr);
  // External entities and DTDs are never loaded: no handler for them, and no
  // parameter entity parsing.
  XML_SetParamEntityParsing(p.get(), XML_PARAM_ENTITY_PARSING_NEVER);
#ifdef SORVEX_DISABLE_REPARSE_DEFERRAL
  // The last events of a chunk must not wait for a next chunk.
  XML_SetReparseDeferralEnabled(p.get(), XML_FALSE);
#endif
  return p;
}

bool atEnd(std::FILE* f) {
  const int c = std::getc(f);
  if (c == EOF) return true;
  std::ungetc(c, f);
  return false;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

enum class FileOutcome { Committed, Failed, Cancelled };

// Points the run at the store thread of the file being read, for as long as
// the file is read.
struct StoreThreadUse {
  RunState& run;
  StoreThreadUse(RunState& r, RowQueue* queue) : run(r) { run.rows = queue; }
  ~StoreThreadUse() { run.rows = nullptr; }
  StoreThreadUse(const StoreThreadUse&) = delete;
  StoreThreadUse& operator=(const StoreThreadUse&) = delete;
};

class Importer {
 public:
  Importer(const XmlImportRequest& req, db::Connection& conn, const ImportOptions& opts,
           database::LineReferences* lines)
      : req_(req), run_(conn, opts, req.stop), factory_(req.reader) {
    if (conn.tableExists("Transacties"))
      transactionsBefore_ = conn.queryInt("SELECT ifnull(max(rowid), 0) FROM Transacties");
    // Into a database without lines, the lines this run stores are all the
    // checks have to look at.
    if (lines && conn.tableExists("Transactieregels") &&
        conn.queryInt("SELECT count(*) FROM (SELECT 1 FROM Transactieregels LIMIT 1)") == 0)
      run_.lineReferences = lines;
  }
  bool gathersLines() const { return run_.lineReferences != nullptr; }

  FileOutcome readFile(const fs::path& file, bool first);
  // After the last file: what was not taken as the files gave it.
  void reportNotes() {
    run_.notes.Report(req_.sADFtype);
    ReportRepeatedTransactions(run_.DBbf, req_.sADFtype, transactionsBefore_, &run_.transactionNumbers);
  }

 private:
  FileOutcome failParse(XML_Parser p, const ParserGlue& glue, const fs::path& file, bool atFileEnd);
  FileOutcome failHandler(const ParserGlue& glue, const fs::path& file);

  const XmlImportRequest& req_;
  RunState run_;
  ReaderFactory factory_;
  std::vector<char> own_;         // the chunk when no reader parses it
  const char* chunk_ = nullptr;  // the last chunk, as the parser saw it
  std::size_t chunkLength_ = 0;
  std::int64_t chunkStart_ = 0;
  std::int64_t transactionsBefore_ = 0;  // rows of Transacties before this run
};

FileOutcome Importer::readFile(const fs::path& file, bool first) {
  DeclaratiesADF::sADFstatus = std::string("START");
  DeclaratiesADF::sADFsoftware = std::string();
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(file.c_str(), "rb"));
  if (!in) {
    ReportUnreadableFile(req_.sADFtype, file);
    return FileOutcome::Failed;
  }

  FileState state(run_, file, first, DeclaratiesADF::iADFfileCurrent.load());
  ParserGlue glue;
  glue.file = &state;
  ParserPtr parser = makeParser(glue);
  state.currentByteIndex = [p = parser.get()] { return static_cast<std::int64_t>(XML_GetCurrentByteIndex(p)); };
  state.currentLine = [p = parser.get()] { return static_cast<std::int64_t>(XML_GetCurrentLineNumber(p)); };
  state.pieceIsVerbatim = [p = parser.get()](std::string_view piece) {
    int offset = 0, size = 0;
    const char* context = XML_GetInputContext(p, &offset, &size);
    if (!context) return true;  // no context kept: trust the position
    return offset >= 0 && static_cast<std::size_t>(size - offset) >= piece.size() &&
           std::memcmp(context + offset, piece.data(), piece.size()) == 0;
  };
  std::unique_ptr<XmlAuditReader> reader = factory_ ? factory_(state) : nullptr;
  glue.reader = reader.get();

  db::Transaction tx(run_.DBbf);
  // The reader's rows are stored on a second thread while expat reads on;
  // the store thread ends before the transaction is committed or rolled back
  // (declared after it, so an exception unwinds in that order too).
  std::optional<RowQueue> queue;
  if (reader) queue.emplace([this] {
      if (run_.stopRequested()) throw ImportCancelled{};
    });
  StoreThreadUse use(run_, queue ? &*queue : nullptr);
  // Ends the store thread without storing the rest; a store failure wins
  // over what the reading thread saw after it.
  const auto stopStore = [&queue] { return queue ? queue->abandon() : std::exception_ptr(); };

  ByteScan scan(run_.options.bDeleteSpecial);
  std::int64_t position = 0;
  bool parseOk = true;
  bool failedAtEnd = false;  // the parser gave up at the end of the file, not inside it
  chunk_ = nullptr;
  chunkLength_ = 0;
  chunkStart_ = 0;
  for (;;) {
    if (run_.stopRequested()) {
      stopStore();
      tx.rollback();
      ReportCancelled(req_.sADFtype, file);
      return FileOutcome::Cancelled;
    }
    // The chunk is read straight into expat's buffer and masked there.
    char* buf = nullptr;
    if (reader) {
      buf = static_cast<char*>(XML_GetBuffer(parser.get(), static_cast<int>(req_.chunkSize)));
      if (!buf) throw std::bad_alloc();
    } else {
      own_.resize(req_.chunkSize);
      buf = own_.data();
    }
    const std::size_t n = std::fread(buf, 1, req_.chunkSize, in.get());
    if (std::ferror(in.get())) {
      stopStore();
      tx.rollback();
      ReportUnreadableFile(req_.sADFtype, file);
      return FileOutcome::Failed;
    }
    if (n == 0) break;
    chunk_ = buf;
    chunkLength_ = n;
    chunkStart_ = position;
    scan.scan(buf, n, position, state.masks);
    position += static_cast<std::int64_t>(n);
    if (reader && XML_ParseBuffer(parser.get(), static_cast<int>(n), XML_FALSE) == XML_STATUS_ERROR) {
      parseOk = false;
      break;
    }
    // Stop at the end without asking expat for another buffer, so the last
    // chunk stays where it is for the error window of the final call.
    if (n < req_.chunkSize || atEnd(in.get())) break;
  }

  if (reader && parseOk) {
    // The final call lets expat report what it still held back; at the end of
    // a file cut short it fails: a cut-off file is a failed read.
    if (XML_Parse(parser.get(), "", 0, XML_TRUE) == XML_STATUS_ERROR) {
      parseOk = false;
      failedAtEnd = !glue.failure;
    }
  }
  if (!glue.failure && parseOk && queue) {
    try {
      queue->finish();
      // A cancel that came while the last rows were stored.
      if (run_.stopRequested()) throw ImportCancelled{};
    } catch (...) {
      glue.failure = std::current_exception();
    }
  }
  if (glue.failure || !parseOk) {
    if (const std::exception_ptr stored = stopStore()) glue.failure = stored;
  }
  if (glue.failure) {
    try {
      std::rethrow_exception(glue.failure);
    } catch (const ImportCancelled&) {
      tx.rollback();
      ReportCancelled(req_.sADFtype, file);
      return FileOutcome::Cancelled;
    } catch (...) {
      tx.rollback();
      return failHandler(glue, file);
    }
  }
  if (!parseOk) {
    tx.rollback();
    return failParse(parser.get(), glue, file, failedAtEnd);
  }
  if (reader) {
    const std::string missing = reader->MissingParts();
    if (!missing.empty()) {
      tx.rollback();
      ReportUnreadableContent(req_.sADFtype, missing, file);
      return FileOutcome::Failed;
    }
  }
  if (reader && !reader->bEndTag) {
    // Parsed to the end without its root closed cannot happen with expat;
    // should it, the file still is no whole audit file.
    tx.rollback();
    ReportMissingEndTag(req_.sADFtype, glue.rootName, file);
    return FileOutcome::Failed;
  }

  tx.commit();
  return FileOutcome::Committed;
}

FileOutcome Importer::failParse(XML_Parser p, const ParserGlue& glue, const fs::path& file, bool atFileEnd) {
  ParserFailure f;
  f.errorNumber = static_cast<int>(XML_GetErrorCode(p));
  f.message = ExpatErrorText(f.errorNumber);
  f.cutOff = atFileEnd;
  f.rootName = glue.rootName;
  f.line = static_cast<std::int64_t>(XML_GetCurrentLineNumber(p));
  f.column = static_cast<std::int64_t>(XML_GetCurrentColumnNumber(p));
  const std::int64_t index = static_cast<std::int64_t>(XML_GetCurrentByteIndex(p));
  const std::string_view chunk(chunk_ ? chunk_ : "", chunk_ ? chunkLength_ : 0);
  f.window = !chunk_                                    ? std::string()
             : CarriesPersonalNumbers(req_.sADFtype) ? MaskedErrorWindow(chunk, index - chunkStart_)
                                                       : ErrorWindow(chunk, index - chunkStart_);
  ReportParserFailure(req_.sADFtype, f, file);
  return FileOutcome::Failed;
}

FileOutcome Importer::failHandler(const ParserGlue& glue, const fs::path& file) {
  int code = 0;
  std::string message;
  try {
    std::rethrow_exception(glue.failure);
  } catch (const UnreadableContent& e) {
    ReportUnreadableContent(req_.sADFtype, e.what(), file);
    return FileOutcome::Failed;
  } catch (const db::Error& e) {
    code = e.code();
    message = e.what();
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "onbekende fout";
  }
  ReportStoreFailure(req_.sADFtype, code, message, file);
  return FileOutcome::Failed;
}

// A completed call announces the end of the reading; after a failure the job
// is asked to stop, so that nothing of it runs on the half-read data.
void finish(XmlImportOutcome outcome) {
  if (outcome == XmlImportOutcome::Finished)
    DeclaratiesADF::bADFklaar.store(true, std::memory_order_release);
  else if (outcome != XmlImportOutcome::Cancelled)
    job::RequestAbort();
}

}  // namespace

XmlImportResult ReadXAF3bf(const XmlImportRequest& req) {
  using namespace DeclaratiesADF;
  XmlImportResult result;
  const ImportOptions opts = ImportOptions::FromModuleState();

  std::error_code ec;
  if (req.fAuditfileIN.empty() || !fs::is_regular_file(req.fAuditfileIN.front(), ec)) {
    ReportMissingFile(req.sADFtype, req.fAuditfileIN.empty() ? fs::path() : req.fAuditfileIN.front());
    finish(result.outcome);
    return result;
  }
  sDGrootboeknr.clear();
  sDDagboeknr.clear();
  sDVATcode.clear();

  const bool bMultiple = opts.bOPTIONmultiple && opts.bMultipleOpgedeeld;
  iADFfileCurrent.fetch_sub(1);
  std::vector<fs::path> files;
  if (!bMultiple) {
    files.push_back(req.fAuditfileIN.front());
  } else if (req.fAuditfileIN.size() >= 2) {
    files = req.fAuditfileIN;
    iADFfileCount.store(static_cast<std::int64_t>(files.size()));
  } else {
    files = NumberedParts(req.fAuditfileIN.front());
    iADFfileCount.store(static_cast<std::int64_t>(files.size()));
  }

  std::optional<db::Connection> own;
  db::Connection* conn = req.connection;
  if (!conn) {
    try {
      own.emplace(req.fDatabase, db::OpenMode::ReadWrite);
      conn = &*own;
    } catch (const db::Error& e) {
      ReportDatabaseNotOpened(req.sADFtype, req.fDatabase, e.what());
      finish(result.outcome);
      return result;
    }
  }

  XmlImportOutcome outcome = XmlImportOutcome::Finished;
  database::LineReferences lines;
  bool linesGathered = false;
  try {
    Importer importer(req, *conn, opts, req.checks ? &lines : nullptr);
    linesGathered = importer.gathersLines();
    for (std::size_t j = 0; j < files.size(); ++j) {
      if (opts.bMultipleOpgedeeld)
        iADFfileCurrent.store(static_cast<std::int64_t>(j) + 1);
      else
        iADFfileCurrent.fetch_add(1);
      const FileOutcome fo = importer.readFile(files[j], j == 0);
      if (fo == FileOutcome::Failed) {
        outcome = XmlImportOutcome::Failed;
        break;
      }
      if (fo == FileOutcome::Cancelled) {
        outcome = XmlImportOutcome::Cancelled;
        break;
      }
      ++result.filesCommitted;
    }
    if (outcome == XmlImportOutcome::Finished) importer.reportNotes();
    // Only when every line in the table passed through the gathering (rowids
    // count up from an empty table; a line stored another way, or removed,
    // shows as a difference).
    linesGathered = linesGathered && outcome == XmlImportOutcome::Finished &&
                    conn->queryInt("SELECT ifnull(max(rowid), 0) FROM Transactieregels") == lines.lineCount();
  } catch (const std::exception& e) {
    // Preparing the inserts or opening a transaction failed.
    ReportStoreFailure(req.sADFtype, e, files.empty() ? fs::path() : files.front());
    outcome = XmlImportOutcome::Failed;
  }
  own.reset();

  if (outcome == XmlImportOutcome::Finished && req.checks) {
    try {
      req.checks(linesGathered && lines.complete() ? &lines : nullptr);
    } catch (const std::exception& e) {
      ReportStoreFailure(req.sADFtype, e, fs::path());
      outcome = XmlImportOutcome::Failed;
    }
  }
  result.outcome = outcome;
  finish(outcome);
  return result;
}

}  // namespace sorvex::xmlimport
