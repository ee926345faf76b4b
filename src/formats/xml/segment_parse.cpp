#include "formats/xml/segment_parse.h"

#include <expat.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <sched.h>

#include <pthread.h>

#include "formats/xml/text_encoding.h"

// Expat 2.6 added the switch; Debian's 2.5.0 carries it as a back-port, which
// CMake detects. An expat without the switch defers nothing.
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 6) || \
    defined(SORVEX_EXPAT_HAS_REPARSE_DEFERRAL)
#define SORVEX_DISABLE_REPARSE_DEFERRAL 1
#endif

namespace sorvex::xmlimport {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool endsName(char c) { return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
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

void putNumber(std::vector<char>& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

void putString(std::vector<char>& out, const char* s) { out.insert(out.end(), s, s + std::strlen(s) + 1); }

// A name with its length first, so reading it back needs no search.
void putName(std::vector<char>& out, const char* s) {
  const std::size_t n = std::strlen(s);
  putNumber(out, n);
  out.insert(out.end(), s, s + n + 1);
}

// Positions and lines are kept as steps from the event before: most take a
// byte, which keeps the events of a segment near the segment's own size.
struct Recorder {
  XML_Parser parser = nullptr;
  std::vector<char>* out = nullptr;
  std::int64_t base = 0;  // file position of the wrapper's first byte
  std::int64_t lastPosition = 0, lastLine = 0;
  int depth = 0;
  bool afterEnd = false;  // text here is never collected

  void head(SegmentEventKind kind) {
    out->push_back(static_cast<char>(kind));
    const std::int64_t position = base + static_cast<std::int64_t>(XML_GetCurrentByteIndex(parser));
    const std::int64_t line = static_cast<std::int64_t>(XML_GetCurrentLineNumber(parser)) - 1;
    putNumber(*out, static_cast<std::uint64_t>(position - lastPosition));
    putNumber(*out, static_cast<std::uint64_t>(line - lastLine));
    lastPosition = position;
    lastLine = line;
  }
};

void XMLCALL recordStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* r = static_cast<Recorder*>(data);
  r->afterEnd = false;
  if (r->depth++ == 0) return;  // the wrapper
  r->head(SegmentEventKind::Start);
  putName(*r->out, name);
  std::uint64_t pairs = 0;
  for (const XML_Char** a = attributes; a[0]; a += 2) ++pairs;
  putNumber(*r->out, pairs);
  for (const XML_Char** a = attributes; a[0]; a += 2) {
    putString(*r->out, a[0]);
    putString(*r->out, a[1]);
  }
}

void XMLCALL recordEnd(void* data, const XML_Char* name) {
  auto* r = static_cast<Recorder*>(data);
  r->afterEnd = true;
  if (--r->depth == 0) return;
  r->head(SegmentEventKind::End);
  putName(*r->out, name);
}

void XMLCALL recordText(void* data, const XML_Char* text, int len) {
  auto* r = static_cast<Recorder*>(data);
  if (r->afterEnd) return;
  r->head(SegmentEventKind::Text);
  putNumber(*r->out, static_cast<std::uint64_t>(len));
  r->out->insert(r->out->end(), text, text + len);
}

int envNumber(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return end && *end == '\0' && n >= 0 && n <= 1'000'000'000 ? static_cast<int>(n) : fallback;
}

}  // namespace

std::vector<std::size_t> FindSegmentCuts(std::string_view data, std::string_view element) {
  std::vector<std::size_t> cuts;
  if (element.empty()) return cuts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t hit = data.find(element, from);
    if (hit == std::string_view::npos) break;
    from = hit + 1;
    const std::size_t after = hit + element.size();
    if (after >= data.size() || !endsName(data[after]) || hit == 0) continue;
    std::size_t lt = hit - 1;
    if (data[lt] == ':') {  // a prefix
      while (lt > 0 && isNameChar(data[lt - 1])) --lt;
      if (lt == 0 || lt + 1 == hit) continue;
      --lt;
    }
    if (data[lt] != '<') continue;
    std::size_t lineStart = lt;
    while (lineStart > 0 && isBlank(data[lineStart - 1])) --lineStart;
    if (lineStart == 0 || data[lineStart - 1] != '\n') continue;
    cuts.push_back(lineStart);
  }
  return cuts;
}

namespace {

// The LF bytes of `data`, eight at a time: every byte of the file passes
// here, and a byte-wise count took a twentieth of the reading.
std::int64_t CountLineFeeds(std::string_view data) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  std::int64_t n = 0;
  std::size_t i = 0;
  for (; i + 8 <= data.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, data.data() + i, 8);
    const std::uint64_t x = w ^ (kOnes * '\n');  // a LF byte becomes zero
    // The high bit of each byte that is zero, exactly (no borrow between bytes).
    const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x) & kHigh;
    n += std::popcount(zero);
  }
  for (; i < data.size(); ++i) n += data[i] == '\n';
  return n;
}

}  // namespace

void LineBreakCount::add(std::string_view data) {
  if (data.empty()) return;
  std::int64_t lf = CountLineFeeds(data);
  std::size_t from = 0;
  for (;;) {
    const void* cr = std::memchr(data.data() + from, '\r', data.size() - from);
    if (!cr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(cr) - data.data());
    ++lf;  // the CR breaks the line; a LF right after it belongs to it
    if (at + 1 < data.size() && data[at + 1] == '\n') --lf;
    from = at + 1;
  }
  // A LF that starts this data completes a CR at the end of the last.
  if (lastWasCr_ && data.front() == '\n') --lf;
  total_ += lf;
  lastWasCr_ = data.back() == '\r';
}

void ConfigureAuditParser(XML_ParserStruct* parser) {
  XML_SetUnknownEncodingHandler(parser, onUnknownEncoding, nullptr);
  // External entities and DTDs are never loaded: no handler for them, and no
  // parameter entity parsing.
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
#ifdef SORVEX_DISABLE_REPARSE_DEFERRAL
  // The last events of a chunk must not wait for a next chunk.
  XML_SetReparseDeferralEnabled(parser, XML_FALSE);
#endif
}

void ParseSegment(Segment& segment, std::string_view prologue) {
  segment.events.clear();
  segment.parsed = false;
  try {
    XML_Parser p = XML_ParserCreate(nullptr);
    if (!p) return;
    struct Free {
      XML_Parser p;
      ~Free() { XML_ParserFree(p); }
    } free{p};
    Recorder r;
    r.parser = p;
    r.out = &segment.events;
    r.base = segment.filePosition() - static_cast<std::int64_t>(prologue.size());
    r.lastPosition = segment.filePosition();
    segment.events.reserve(segment.end - segment.begin);
    XML_SetUserData(p, &r);
    XML_SetElementHandler(p, recordStart, recordEnd);
    XML_SetCharacterDataHandler(p, recordText);
    ConfigureAuditParser(p);
    const std::string_view bytes = segment.bytes();
    static constexpr std::string_view kClose = "</w>";
    const bool ok = XML_Parse(p, prologue.data(), static_cast<int>(prologue.size()), XML_FALSE) == XML_STATUS_OK &&
                    XML_Parse(p, bytes.data(), static_cast<int>(bytes.size()), XML_FALSE) == XML_STATUS_OK &&
                    XML_Parse(p, kClose.data(), static_cast<int>(kClose.size()), XML_TRUE) == XML_STATUS_OK;
    if (!ok) {
      segment.events.clear();
      segment.events.shrink_to_fit();
      return;
    }
    // The wrapper's ends hold no line break.
    segment.lineBreaks = static_cast<std::int64_t>(XML_GetCurrentLineNumber(p)) - 1;
    segment.parsed = true;
  } catch (...) {
    segment.events.clear();
    segment.events.shrink_to_fit();
  }
}

SegmentParsers::SegmentParsers(int workers, std::string encodingName) {
  if (!encodingName.empty()) prologue_ = "<?xml version=\"1.0\" encoding=\"" + encodingName + "\"?>";
  prologue_ += "<w>";
  try {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  } catch (...) {
    stop();
    throw;
  }
}

SegmentParsers::~SegmentParsers() { stop(); }

void SegmentParsers::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  workReady_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void SegmentParsers::submit(Segment& segment) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(&segment);
  }
  workReady_.notify_one();
}

void SegmentParsers::wait(Segment& segment) {
  std::unique_lock lock(mutex_);
  segmentDone_.wait(lock, [&] { return segment.done; });
}

void SegmentParsers::work() {
  pthread_setname_np(pthread_self(), "sorvex-segments");
  for (;;) {
    Segment* segment = nullptr;
    {
      std::unique_lock lock(mutex_);
      workReady_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      segment = queue_.front();
      queue_.pop_front();
    }
    ParseSegment(*segment, prologue_);
    {
      std::lock_guard lock(mutex_);
      segment->done = true;
    }
    segmentDone_.notify_all();
  }
}

std::optional<int> CpuQuota(std::string_view cpuMax) {
  // "max 100000" (no limit) or "<quota> <period>" in microseconds.
  const auto space = cpuMax.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string quota(cpuMax.substr(0, space));
  const std::string period(cpuMax.substr(space + 1));
  char* end = nullptr;
  const long long q = std::strtoll(quota.c_str(), &end, 10);
  if (end == quota.c_str() || *end != '\0' || q <= 0) return std::nullopt;
  const long long p = std::strtoll(period.c_str(), &end, 10);
  if (end == period.c_str() || (*end != '\0' && *end != '\n') || p <= 0) return std::nullopt;
  return static_cast<int>(std::max<long long>(1, (q + p - 1) / p));
}

int UsableCpus() {
  int cpus = static_cast<int>(std::thread::hardware_concurrency());
  // The CPUs this process may run on (taskset, a container's cpuset).
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
  // A cgroup's time quota (docker --cpus, systemd CPUQuota).
  if (std::ifstream in("/sys/fs/cgroup/cpu.max"); in) {
    std::string line;
    std::getline(in, line);
    if (const auto quota = CpuQuota(line)) cpus = std::min(cpus, *quota);
  }
  return std::max(cpus, 1);
}

int SegmentWorkerCount() {
  const int cpus = UsableCpus();
  const int workers = envNumber("SORVEX_XML_SEGMENT_WORKERS", cpus - 2 >= 2 ? std::min(cpus - 2, 6) : 0);
  // A setting beyond reason starts no thousands of threads.
  return std::min(workers, kMostSegmentWorkers);
}

std::size_t SegmentSize() { return static_cast<std::size_t>(envNumber("SORVEX_XML_SEGMENT_BYTES", 1'000'000)); }

}  // namespace sorvex::xmlimport
