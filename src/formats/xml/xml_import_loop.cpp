#include "formats/xml/xml_import_loop.h"

#include <expat.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <string_view>
#include <unordered_map>

#include "core/job_control.h"
#include "core/module_state.h"
#include "core/text.h"
#include "database/consistency_checks.h"
#include "database/format_recognition.h"
#include "formats/xml/content_marks.h"
#include "formats/xml/import_report.h"
#include "formats/xml/segment_parse.h"
#include "formats/xml/row_queue.h"
#include "formats/xml/text_encoding.h"
#include "formats/xml/xml_namespaces.h"
#include "formats/xml/xml_reader.h"

namespace sorvex::xmlimport {

namespace fs = std::filesystem;

namespace {

// Elements of another namespace passed over in one file, by namespace, in
// the order first met. A lookup per element stays constant whatever the
// number of namespaces: by the view's address first (the scopes hand out
// one lasting copy per namespace), by its text when the address is new.
class ForeignElements {
 public:
  struct Entry {
    std::string uri;
    std::int64_t count = 0;
    std::string first;  // the first one, as written, and where it stands
  };

  void add(std::string_view uri, std::string_view name, const FileState& file) {
    if (const auto at = byAddress_.find(uri.data()); at != byAddress_.end()) {
      ++entries_[at->second].count;
      return;
    }
    if (const auto known = byUri_.find(uri); known != byUri_.end()) {
      byAddress_.emplace(uri.data(), known->second);
      ++entries_[known->second].count;
      return;
    }
    std::string first = "<" + std::string(name) + ">, bestand " + file.fFileInfo.filename().string();
    if (file.currentLine) first += ", regel " + std::to_string(file.currentLine());
    const Entry& e = entries_.emplace_back(Entry{std::string(uri), 1, std::move(first)});
    byUri_.emplace(e.uri, entries_.size() - 1);
    byAddress_.emplace(uri.data(), entries_.size() - 1);
  }
  const std::deque<Entry>& entries() const { return entries_; }

 private:
  std::deque<Entry> entries_;  // never moved, so byUri_ may view their text
  std::unordered_map<const char*, std::size_t> byAddress_;
  std::unordered_map<std::string_view, std::size_t> byUri_;
};

// Between expat's C callbacks and the reader: a C++ exception must not cross
// expat's frames, so a failure is kept here and the parser is stopped.
struct ParserGlue {
  XML_Parser parser = nullptr;
  XmlAuditReader* reader = nullptr;
  ContentMarks* marks = nullptr;
  FileState* file = nullptr;
  std::exception_ptr failure;
  bool textHandler = false;  // onText is set
  std::string rootName;      // the file's first element, as written
  OwnElements own;           // which elements the reader and the marks get
  ForeignElements foreign;
  std::string encodingName;  // as the declaration gives it
  int depth = 0;             // elements open
  bool doctype = false;      // the file has a document type (its entities and defaults)
  bool inCdata = false;
  // Of the segments other threads parsed: what this parser skipped, and the
  // event being handed over from one.
  std::int64_t skippedBytes = 0, skippedLines = 0;
  const Segment* replaying = nullptr;
  std::int64_t eventPosition = 0, eventLine = 0;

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
  const bool collecting = !g.own.passingOver() && !g.reader->unreadLines().inside() && g.reader->collectsText();
  if (collecting == g.textHandler) return;
  g.textHandler = collecting;
  XML_SetCharacterDataHandler(g.parser, collecting ? onText : nullptr);
}

// The masked bytes before the tag at hand belong to markup, a comment or
// text the reader did not collect (collected text was handed over before
// the tag): nobody puts them back, so they need not be kept.
void dropPassedMasks(ParserGlue& g) {
  MaskQueue& masks = g.file->masks;
  if (masks.empty()) return;
  const std::int64_t at = static_cast<std::int64_t>(XML_GetCurrentByteIndex(g.parser)) + g.skippedBytes;
  masks.dropBefore(at);
}

// An element start, from the parser or a segment; `depth` is already
// counted. Only the elements of the file's own namespace reach the marks
// and the reader.
void startElement(ParserGlue& g, std::string_view name, const char** attributes) {
  std::string_view uri;
  switch (g.own.start(name, attributes, g.depth, uri)) {
    case OwnElements::Verdict::Read: break;
    case OwnElements::Verdict::Inside: return;
    case OwnElements::Verdict::Foreign: g.foreign.add(uri, name, *g.file); return;
    case OwnElements::Verdict::Unbound: RefuseUnboundPrefix(name);
  }
  if (g.marks) g.marks->start(name, attributes, g.depth);
  // Inside an element where lines stand that the reader does not read as
  // one: its fields are not the transaction's.
  if (g.reader->unreadLines().passStart(name)) return;
  g.reader->StartElement(name, attributes);
}

// An element end; `depth` still counts it.
void endElement(ParserGlue& g, std::string_view name) {
  const bool own = g.own.end(g.depth);
  if (own) g.guarded([&] { if (g.marks) g.marks->end(g.depth); });
  --g.depth;
  if (own)
    g.guarded([&] {
      if (!g.reader->unreadLines().passEnd()) g.reader->EndElement(name);
    });
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* g = static_cast<ParserGlue*>(data);
  dropPassedMasks(*g);
  if (g->rootName.empty()) g->rootName = name;
  ++g->depth;
  g->guarded([&] { startElement(*g, name, attributes); });
  followCollecting(*g);
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
  auto* g = static_cast<ParserGlue*>(data);
  dropPassedMasks(*g);
  endElement(*g, name);
  followCollecting(*g);
}

void XMLCALL onXmlDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
  auto* g = static_cast<ParserGlue*>(data);
  if (encoding) {
    g->file->encoding = EncodingFromName(encoding);
    g->encodingName = encoding;
  }
}

void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<ParserGlue*>(data)->doctype = true;
}
void XMLCALL onCdataStart(void* data) { static_cast<ParserGlue*>(data)->inCdata = true; }
void XMLCALL onCdataEnd(void* data) { static_cast<ParserGlue*>(data)->inCdata = false; }

// Hands the events of a segment parsed on another thread to the reader, as
// the parser would have.
void replay(ParserGlue& g, const Segment& segment, std::int64_t firstLine) {
  std::vector<const char*> attributes;
  g.replaying = &segment;
  ForEachSegmentEvent(segment, attributes, [&](const SegmentEvent& e) {
    if (g.failure) return;
    g.eventPosition = e.position;
    g.eventLine = firstLine + e.line;
    switch (e.kind) {
      case SegmentEventKind::Start:
        ++g.depth;
        g.guarded([&] { startElement(g, std::string_view(e.name, e.nameLength), e.attributes); });
        break;
      case SegmentEventKind::End: endElement(g, std::string_view(e.name, e.nameLength)); break;
      case SegmentEventKind::Text:
        if (!g.own.passingOver() && !g.reader->unreadLines().inside() && g.reader->collectsText())
          g.guarded([&] { g.reader->Characters(e.text); });
        break;
    }
  });
  g.replaying = nullptr;
  followCollecting(g);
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
  XML_SetStartDoctypeDeclHandler(p.get(), onDoctype);
  XML_SetCdataSectionHandler(p.get(), onCdataStart, onCdataEnd);
  ConfigureAuditParser(p.get());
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
    for (const auto& check : run_.atEnd) check();
    run_.atEnd.clear();
    run_.notes.Report(req_.sADFtype);
    ReportRepeatedTransactions(run_.DBbf, req_.sADFtype, transactionsBefore_, &run_.transactionNumbers);
  }

 private:
  FileOutcome failParse(XML_Parser p, const ParserGlue& glue, const fs::path& file, bool atFileEnd,
                        std::int64_t lineBreaks);
  FileOutcome failHandler(const ParserGlue& glue, const fs::path& file);

  const XmlImportRequest& req_;
  RunState run_;
  ReaderFactory factory_;
  const char* chunk_ = nullptr;  // the block the parser was last given
  std::size_t chunkLength_ = 0;
  std::int64_t chunkStart_ = 0;
  std::int64_t transactionsBefore_ = 0;  // rows of Transacties before this run

 public:
  std::int64_t segmentsApart_ = 0;  // segments whose events came from a worker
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
  XML_Parser p = parser.get();
  state.currentByteIndex = [p, &glue] {
    return glue.replaying ? glue.eventPosition : static_cast<std::int64_t>(XML_GetCurrentByteIndex(p)) + glue.skippedBytes;
  };
  state.currentLine = [p, &glue] {
    return glue.replaying ? glue.eventLine : static_cast<std::int64_t>(XML_GetCurrentLineNumber(p)) + glue.skippedLines;
  };
  state.pieceIsVerbatim = [p, &glue](std::string_view piece) {
    if (const Segment* from = glue.replaying) {
      const FileBlock& block = *from->block;
      const std::int64_t at = glue.eventPosition - block.start;
      return at >= 0 && static_cast<std::size_t>(at) + piece.size() <= block.bytes.size() &&
             std::memcmp(block.bytes.data() + at, piece.data(), piece.size()) == 0;
    }
    int offset = 0, size = 0;
    const char* context = XML_GetInputContext(p, &offset, &size);
    if (!context) return true;  // no context kept: trust the position
    return offset >= 0 && static_cast<std::size_t>(size - offset) >= piece.size() &&
           std::memcmp(context + offset, piece.data(), piece.size()) == 0;
  };
  std::unique_ptr<XmlAuditReader> reader = factory_ ? factory_(state) : nullptr;
  glue.reader = reader.get();
  ContentMarks marks(req_.sADFtype);
  glue.marks = &marks;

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

  // The file in blocks, in order: a stretch for this thread's parser, or a
  // segment for the workers (declared before the workers, which stop first).
  struct Stretch {
    std::shared_ptr<const FileBlock> block;
    std::size_t begin = 0, end = 0;
    std::unique_ptr<Segment> segment;
    bool submitted = false;
  };
  std::deque<Stretch> ahead;
  std::size_t blocksAhead = 0;
  const std::string_view element = reader ? reader->SegmentElement() : std::string_view();
  const int workers = element.empty() ? 0 : SegmentWorkerCount();
  const bool useSegments = workers > 0;
  const std::size_t segmentSize = std::max<std::size_t>(SegmentSize(), 1);
  std::optional<SegmentParsers> parsers;
  LineBreakCount linesBefore;  // line breaks before the stretch at hand
  std::int64_t fedBytes = 0;   // bytes this thread's parser was given

  ByteScan scan(run_.options.bDeleteSpecial);
  std::int64_t position = 0;
  // Blocks are read ahead only while they hold segments for the workers: a
  // file without them (or past its transactions) is read a block at a time.
  bool lastBlockHadSegments = true;
  bool atFileEnd = false;
  bool readFailed = false;
  const auto readBlock = [&] {
    auto block = std::make_shared<FileBlock>();
    block->bytes.allocate(req_.chunkSize);
    const std::size_t n = std::fread(block->bytes.data(), 1, req_.chunkSize, in.get());
    if (std::ferror(in.get())) {
      readFailed = true;
      return;
    }
    if (n < req_.chunkSize || atEnd(in.get())) atFileEnd = true;
    if (n == 0) return;
    block->bytes.length = n;
    block->start = position;
    scan.scan(block->bytes.data(), n, position, state.masks);
    position += static_cast<std::int64_t>(n);
    ++blocksAhead;
    std::size_t from = 0;
    lastBlockHadSegments = false;
    if (useSegments) {
      const std::string_view data(block->bytes.data(), n);
      const std::vector<std::size_t> cuts = FindSegmentCuts(data, element);
      lastBlockHadSegments = cuts.size() >= 2;
      // Segments from cut to cut of at least the segment size, the last one up
      // to the last cut, where the block's rest starts.
      for (std::size_t i = 0; i + 1 < cuts.size();) {
        std::size_t j = i + 1;
        while (j + 1 < cuts.size() && cuts[j] - cuts[i] < segmentSize) ++j;
        if (cuts[i] > from) ahead.push_back({block, from, cuts[i], nullptr, false});
        auto segment = std::make_unique<Segment>();
        segment->block = block;
        segment->begin = cuts[i];
        segment->end = cuts[j];
        ahead.push_back({block, cuts[i], cuts[j], std::move(segment), false});
        from = cuts[j];
        i = j;
      }
    }
    ahead.push_back({block, from, n, nullptr, false});
  };
  // A segment may be skipped only where this parser stands between elements
  // inside the root with nothing held back, in a file without a document type.
  const auto mayReplay = [&](const Segment& segment) {
    return segment.parsed && !glue.failure && !glue.doctype && !glue.inCdata && glue.depth >= 1 &&
           static_cast<std::int64_t>(XML_GetCurrentByteIndex(p)) == fedBytes;
  };

  bool segmentsRefused = false;
  const auto submitSegments = [&] {
    if (!parsers) return;
    for (Stretch& later : ahead)
      if (later.segment && !later.submitted) {
        parsers->submit(*later.segment);
        later.submitted = true;
      }
  };

  bool parseOk = true;
  std::shared_ptr<const FileBlock> lastFed;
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
    while (!atFileEnd && !readFailed && blocksAhead < (useSegments && lastBlockHadSegments ? 4u : 1u)) {
      readBlock();
      submitSegments();
    }
    if (readFailed) {
      stopStore();
      tx.rollback();
      ReportUnreadableFile(req_.sADFtype, file);
      return FileOutcome::Failed;
    }
    if (ahead.empty()) break;
    Stretch stretch = std::move(ahead.front());
    ahead.pop_front();
    if (ahead.empty() || ahead.front().block != stretch.block) --blocksAhead;
    if (!reader) continue;
    const std::string_view bytes(stretch.block->bytes.data() + stretch.begin, stretch.end - stretch.begin);
    if (stretch.segment && stretch.submitted) {
      Segment& segment = *stretch.segment;
      parsers->wait(segment);
      if (mayReplay(segment)) {
        replay(glue, segment, linesBefore.total() + 1);
        // What the segment masked and its reader did not collect is passed.
        const std::int64_t segmentEnd = segment.block->start + static_cast<std::int64_t>(segment.end);
        state.masks.dropBefore(segmentEnd);
        ++segmentsApart_;
        glue.skippedBytes += static_cast<std::int64_t>(bytes.size());
        glue.skippedLines += segment.lineBreaks;
        linesBefore.skip(segment.lineBreaks);
        if (glue.failure) {
          parseOk = false;
          break;
        }
        continue;
      }
    }
    lastFed = stretch.block;
    chunk_ = lastFed->bytes.data();
    chunkLength_ = lastFed->bytes.size();
    chunkStart_ = lastFed->start;
    linesBefore.add(bytes);
    fedBytes += static_cast<std::int64_t>(bytes.size());
    if (XML_Parse(p, bytes.data(), static_cast<int>(bytes.size()), XML_FALSE) == XML_STATUS_ERROR) {
      parseOk = false;
      break;
    }
    if (glue.failure) {
      parseOk = false;
      break;
    }
    // Text nobody collects may run on for megabytes without a tag: its
    // masked bytes go as the parser passes them, not at the next tag.
    if (!glue.textHandler) dropPassedMasks(glue);
    // Once the declaration is behind (the first stretch holds it), the
    // workers know the encoding. Without threads the file is read as one.
    if (useSegments && !parsers && !segmentsRefused) {
      try {
        parsers.emplace(workers, glue.encodingName);
      } catch (const std::system_error&) {
        segmentsRefused = true;
      }
    }
    submitSegments();
  }
  bool failedAtEnd = false;  // the parser gave up at the end of the file, not inside it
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
  if (!glue.failure && parseOk && reader) {
    try {
      reader->RowsStored();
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
    return failParse(parser.get(), glue, file, failedAtEnd, linesBefore.total());
  }
  if (reader) {
    std::string missing = reader->MissingParts();
    if (missing.empty()) missing = reader->unreadLines().refusal();
    if (!missing.empty()) {
      tx.rollback();
      ReportUnreadableContent(req_.sADFtype, missing, file);
      return FileOutcome::Failed;
    }
  }
  if (reader && !reader->bEndTag) {
    tx.rollback();
    // Parsed to the end, the root was closed: the reader lost its place in
    // elements that do not follow its format, and the file is not cut off.
    if (glue.depth == 0 && !glue.rootName.empty())
      ReportUnreadableContent(req_.sADFtype,
                              "De elementen in het bestand volgen niet de opbouw van een " +
                                  FormatName(req_.sADFtype) + ": bij de afsluitende </" + glue.rootName +
                                  "> tag was nog een deel van het bestand open. Het bestand is niet afgekapt, maar "
                                  "wordt niet ingelezen.",
                              file);
    else
      ReportMissingEndTag(req_.sADFtype, glue.rootName, file);
    return FileOutcome::Failed;
  }

  tx.commit();
  for (const ForeignElements::Entry& e : glue.foreign.entries()) run_.notes.foreignElements(e.uri, e.count, e.first);
  if (reader) reader->unreadLines().report(run_.notes, file.filename().string());
  return FileOutcome::Committed;
}

FileOutcome Importer::failParse(XML_Parser p, const ParserGlue& glue, const fs::path& file, bool atFileEnd,
                                std::int64_t lineBreaks) {
  ParserFailure f;
  f.errorNumber = static_cast<int>(XML_GetErrorCode(p));
  f.message = ExpatErrorText(f.errorNumber);
  f.cutOff = atFileEnd;
  f.rootName = glue.rootName;
  // Positions in the file: this parser did not see the segments others parsed.
  // Expat counts columns from 0; the user counts from 1.
  f.line = static_cast<std::int64_t>(XML_GetCurrentLineNumber(p)) + glue.skippedLines;
  f.column = static_cast<std::int64_t>(XML_GetCurrentColumnNumber(p)) + 1;
  if (atFileEnd) {
    // Expat points at the start of the token the file ends in; the user
    // looks for where the file ends.
    f.line = lineBreaks + 1;
    f.column = ColumnAfterLastCharacter(file, glue.file->encoding == SourceEncoding::Utf8);
    if (f.rootName.empty())
      f.headProblem = database::HeadProblemText(database::RecogniseFile(file), file.filename().string());
  }
  const std::int64_t index = static_cast<std::int64_t>(XML_GetCurrentByteIndex(p)) + glue.skippedBytes;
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
  } else {
    // The job decided which parts belong together; they are read as given.
    files = req.fAuditfileIN;
    iADFfileCount.store(static_cast<std::int64_t>(files.size()));
  }

  std::optional<db::Connection> own;
  db::Connection* conn = req.connection;
  if (!conn) {
    try {
      // The reading thread and the store thread use it in turn, never at
      // once (the store thread starts after the inserts are prepared and is
      // joined before anything else runs on it): no lock per call.
      own.emplace(req.fDatabase, db::OpenMode::ReadWriteOneThread);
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
    result.segmentsParsedApart = importer.segmentsApart_;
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
