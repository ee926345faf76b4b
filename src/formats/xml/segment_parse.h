#pragma once
// Parsing the long run of repeated elements (the transactions) on more than
// one thread. The reading thread cuts each block of the file at lines that
// start with such an element; worker threads parse the segments between cuts
// on their own, each inside a wrapper element, and record the events. The
// reading thread hands the events to the reader in file order and lets its
// own parser skip the segment: a run of whole elements leaves that parser where
// it was. Whatever a segment cannot show on its own (a parse error, an entity
// of the document type) makes its bytes go through the reading thread's
// parser after all, so the outcome is that of one parser over the file.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

struct XML_ParserStruct;

namespace sorvex::xmlimport {

// A block of the file as read (and masked), shared by its segments.
struct FileBlock {
  // Read straight into, so not cleared first.
  struct Bytes {
    std::unique_ptr<char[]> memory;
    std::size_t length = 0;
    void allocate(std::size_t n) {
      memory.reset(new char[n]);
      length = n;
    }
    char* data() { return memory.get(); }
    const char* data() const { return memory.get(); }
    std::size_t size() const { return length; }
  } bytes;
  std::int64_t start = 0;  // file position of bytes.data()[0]
};

// The positions in `data` where a segment may start: just after a line feed,
// the line holding nothing before a start tag of `element` (with or without
// a prefix) but blanks. Never 0: a segment starts after a line of the block.
std::vector<std::size_t> FindSegmentCuts(std::string_view data, std::string_view element);

// Line breaks as the parser counts them: "\r\n", "\r" and "\n" each one.
class LineBreakCount {
 public:
  void add(std::string_view data);
  std::int64_t total() const { return total_; }
  // Data that ends in a line feed, whose breaks are counted already.
  void skip(std::int64_t breaks) {
    total_ += breaks;
    lastWasCr_ = false;
  }

 private:
  std::int64_t total_ = 0;
  bool lastWasCr_ = false;
};

// The events of one segment, in order.
enum class SegmentEventKind : char { Start = 'S', End = 'E', Text = 'T' };

struct SegmentEvent {
  SegmentEventKind kind;
  std::int64_t position;  // file position of the event
  std::int64_t line;      // line within the segment, from 0
  const char* name;       // Start, End: the name as written (null-terminated)
  std::size_t nameLength;
  const char** attributes;  // Start: expat's list, null-terminated
  std::string_view text;    // Text
};

struct Segment {
  std::shared_ptr<const FileBlock> block;
  std::size_t begin = 0, end = 0;  // within the block
  std::int64_t filePosition() const { return block->start + static_cast<std::int64_t>(begin); }
  std::string_view bytes() const { return {block->bytes.data() + begin, end - begin}; }
  // Filled by a worker.
  bool done = false;
  bool parsed = false;  // the segment is a run of whole content on its own
  std::vector<char> events;
  std::int64_t lineBreaks = 0;
};

// Calls `f(const SegmentEvent&)` for each recorded event of a parsed segment.
template <typename F>
void ForEachSegmentEvent(const Segment& segment, std::vector<const char*>& attributeSpace, F&& f);

// Worker threads parsing segments; the wrapper's start carries the file's
// declared encoding.
class SegmentParsers {
 public:
  SegmentParsers(int workers, std::string encodingName);
  ~SegmentParsers();
  SegmentParsers(const SegmentParsers&) = delete;
  SegmentParsers& operator=(const SegmentParsers&) = delete;

  void submit(Segment& segment);
  void wait(Segment& segment);

 private:
  void work();
  void stop();
  std::string prologue_;
  std::mutex mutex_;
  std::condition_variable workReady_, segmentDone_;
  std::deque<Segment*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Parses one segment on the calling thread (what a worker does).
void ParseSegment(Segment& segment, std::string_view prologue);

// What every parser of an audit file is set to: the single-byte encodings
// expat lacks are accepted, nothing external is loaded, no event waits for
// a next chunk.
void ConfigureAuditParser(XML_ParserStruct* parser);

// The workers a run of the import uses for segments: SORVEX_XML_SEGMENT_WORKERS
// when set (0: none; at most kMostSegmentWorkers), else the usable CPUs but
// two (the reading and the storing thread), at most six, and none where that
// leaves fewer than two.
inline constexpr int kMostSegmentWorkers = 16;
int SegmentWorkerCount();
// The CPUs the process may use: its affinity mask, lowered to a cgroup's
// CPU quota (/sys/fs/cgroup/cpu.max) where one is set; at least 1.
int UsableCpus();
// The CPUs a cgroup quota line ("200000 100000", "max 100000") allows,
// rounded up; nothing when it sets no limit or cannot be read.
std::optional<int> CpuQuota(std::string_view cpuMax);
// The least size of a segment: SORVEX_XML_SEGMENT_BYTES when set, else 1 MB.
std::size_t SegmentSize();

// ---- implementation of the template

namespace segment_detail {
inline std::uint64_t readNumber(const char*& p) {
  std::uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*p++);
    v |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if (byte < 0x80) return v;
  }
}
}  // namespace segment_detail

template <typename F>
void ForEachSegmentEvent(const Segment& segment, std::vector<const char*>& attributeSpace, F&& f) {
  using segment_detail::readNumber;
  const char* p = segment.events.data();
  const char* const end = p + segment.events.size();
  std::int64_t position = segment.filePosition(), line = 0;
  while (p < end) {
    SegmentEvent e{};
    e.kind = static_cast<SegmentEventKind>(*p++);
    position += static_cast<std::int64_t>(readNumber(p));
    line += static_cast<std::int64_t>(readNumber(p));
    e.position = position;
    e.line = line;
    if (e.kind == SegmentEventKind::Text) {
      const auto n = static_cast<std::size_t>(readNumber(p));
      e.text = std::string_view(p, n);
      p += n;
    } else {
      const auto n = static_cast<std::size_t>(readNumber(p));
      e.name = p;
      e.nameLength = n;
      p += n + 1;
      if (e.kind == SegmentEventKind::Start) {
        const std::uint64_t pairs = readNumber(p);
        attributeSpace.clear();
        for (std::uint64_t i = 0; i < 2 * pairs; ++i) {
          attributeSpace.push_back(p);
          p += std::strlen(p) + 1;
        }
        attributeSpace.push_back(nullptr);
        e.attributes = attributeSpace.data();
      }
    }
    f(e);
  }
}

}  // namespace sorvex::xmlimport
