#include "formats/xml/byte_scan.h"

#include <algorithm>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text.h"
#include "formats/xml/text_encoding.h"

namespace sorvex::xmlimport {

void MaskQueue::clear() {
  pos_.clear();
  byte_.clear();
  head_ = 0;
}

void MaskQueue::push(std::int64_t position, unsigned char byte) {
  // Drop the consumed front before growing, so the queue stays about one
  // chunk's worth of masked bytes long.
  if (head_ > 0 && head_ * 2 >= pos_.size()) {
    pos_.erase(pos_.begin(), pos_.begin() + static_cast<std::ptrdiff_t>(head_));
    byte_.erase(byte_.begin(), byte_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  pos_.push_back(position);
  byte_.push_back(byte);
}

void MaskQueue::pop() {
  ++head_;
  if (head_ == pos_.size()) {
    pos_.clear();
    byte_.clear();
    head_ = 0;
  }
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = kOnes * 0x80;

// A byte needs a look of its own: 128 or more, 14 to 31, or a '!' or '?'
// that may open markup. Tabs and line ends, which indent nearly every line
// of a file, do not.
bool needsALook(unsigned char b) { return b >= 128 || (b >= 14 && b <= 31) || b == '!' || b == '?'; }

// The same for each byte of a word: bit 7 set in some byte where one does
// (exact for "any").
bool needsALook(std::uint64_t w) {
  const std::uint64_t x = w & (kOnes * 0x7F);
  // Per byte without carries: bit 7 set where 14 <= byte <= 31.
  const std::uint64_t controls = (kOnes * (127 + 32) - x) & ~w & (x + kOnes * (127 - 13));
  const std::uint64_t bang = w ^ (kOnes * '!'), question = w ^ (kOnes * '?');
  const std::uint64_t marks = ((bang - kOnes) & ~bang) | ((question - kOnes) & ~question);
  return ((w | controls | marks) & kHigh) != 0;
}

// The first byte from `i` on that needs a look, or `size`: sixteen bytes at
// a time where the processor can, then words, then bytes.
std::size_t skipPlain(const unsigned char* p, std::size_t i, std::size_t size) {
#if defined(__SSE2__)
  const __m128i thirteen = _mm_set1_epi8(13), thirtyTwo = _mm_set1_epi8(32);
  const __m128i bang = _mm_set1_epi8('!'), question = _mm_set1_epi8('?');
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Signed: bytes of 128 or more are negative, and their sign bit counts.
    const __m128i controls = _mm_and_si128(_mm_cmpgt_epi8(v, thirteen), _mm_cmplt_epi8(v, thirtyTwo));
    const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(v, bang), _mm_cmpeq_epi8(v, question));
    const int look = _mm_movemask_epi8(_mm_or_si128(v, _mm_or_si128(controls, marks)));
    if (look != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(look)));
  }
#endif
  for (; i + 8 <= size; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (needsALook(w)) break;
  }
  while (i < size && !needsALook(p[i])) ++i;
  return i;
}

// The length of the well-formed UTF-8 character at p (n bytes there): 0
// when it is not one expat takes (overlong, a surrogate, beyond U+10FFFF,
// U+FFFE or U+FFFF), minus its full length when the bytes end inside it.
int Utf8Length(const unsigned char* p, std::size_t n) {
  const unsigned char b = p[0];
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;  // of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b == 0xE0) {
    length = 3;
    low = 0xA0;
  } else if (b == 0xED) {
    length = 3;
    high = 0x9F;
  } else if (b >= 0xE1 && b <= 0xEF) {
    length = 3;
  } else if (b == 0xF0) {
    length = 4;
    low = 0x90;
  } else if (b >= 0xF1 && b <= 0xF3) {
    length = 4;
  } else if (b == 0xF4) {
    length = 4;
    high = 0x8F;
  } else {
    return 0;
  }
  for (int k = 1; k < length; ++k) {
    if (static_cast<std::size_t>(k) >= n) return -length;
    const unsigned char c = p[k];
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
  }
  if (b == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) return 0;
  return length;
}

// The encoding the declaration names, from the file's first bytes; empty
// when there is no declaration, nullopt while it may still come.
std::optional<std::string> DeclaredEncoding(std::string_view head, bool complete) {
  if (head.size() < 5) return complete ? std::optional<std::string>("") : std::nullopt;
  if (head.substr(0, 5) != "<?xml") return std::string();
  const auto end = head.find("?>");
  if (end == std::string_view::npos) return complete ? std::optional<std::string>("") : std::nullopt;
  const std::string_view decl = head.substr(0, end);
  auto at = decl.find("encoding");
  if (at == std::string_view::npos) return std::string();
  at += 8;
  while (at < decl.size() && (decl[at] == ' ' || decl[at] == '\t' || decl[at] == '\r' || decl[at] == '\n' ||
                              decl[at] == '='))
    ++at;
  if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return std::string();
  const auto close = decl.find(decl[at], at + 1);
  if (close == std::string_view::npos) return std::string();
  return std::string(decl.substr(at + 1, close - at - 1));
}

}  // namespace

void ByteScan::decideEncoding(const unsigned char* p, std::size_t size, std::size_t from) {
  constexpr std::size_t kHead = 512;  // a declaration is far shorter
  for (std::size_t i = from; i < size && head_.size() < kHead; ++i) head_ += static_cast<char>(p[i]);
  const auto encoding = DeclaredEncoding(head_, head_.size() >= kHead);
  if (!encoding) return;
  // Only UTF-8 (named or by default) lets expat read well-formed characters
  // itself; a single-byte file keeps every high byte masked and decoded.
  utf8_ = encoding->empty() || EqualsNoCase(*encoding, "utf-8") || EqualsNoCase(*encoding, "utf8");
  decided_ = true;
  head_.clear();
  head_.shrink_to_fit();
}


std::size_t ByteScan::maskByte(unsigned char* p, std::size_t i, std::size_t size, std::int64_t start,
                               MaskQueue& queue, bool keep) {
  const unsigned char b = p[i];
  if (b >= 14 && b <= 31) {
    p[i] = ' ';  // lost: expat rejects these control characters
    return 1;
  }
  if (b == '&') {
    if (deleteSpecial_ && keep) {
      queue.push(start + static_cast<std::int64_t>(i), ' ');
      p[i] = ' ';
    }
    return 1;
  }
  if (b < 128) return 1;
  if (utf8_ && !deleteSpecial_) {
    // A well-formed character goes to expat as it is: nothing to keep.
    const int length = Utf8Length(p + i, size - i);
    if (length > 0) return static_cast<std::size_t>(length);
    if (length < 0) {
      // Cut by the chunk's end: masked here and in the next chunk, and put
      // back whole where the text is collected.
      pendingContinuation_ = -length - static_cast<int>(size - i);
      for (std::size_t k = i; k < size; ++k) {
        if (keep) queue.push(start + static_cast<std::int64_t>(k), p[k]);
        p[k] = ' ';
      }
      return size - i;
    }
  }
  if (keep) queue.push(start + static_cast<std::int64_t>(i), deleteSpecial_ ? ' ' : b);
  p[i] = ' ';
  return 1;
}

void ByteScan::scan(char* data, std::size_t size, std::int64_t start, MaskQueue& queue) {
  auto* p = reinterpret_cast<unsigned char*>(data);
  std::size_t i = 0;
  // A UTF-8 byte-order mark tells expat the encoding: it stays, and the scan
  // arms right after it, whatever the file holds (or lacks) further on.
  static constexpr unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
  for (; !armed_ && i < size; ++i) {
    const std::int64_t at = start + static_cast<std::int64_t>(i);
    if (at < 3 && p[i] == kBom[at]) {
      ++bomBytes_;
      continue;
    }
    armed_ = true;
    // A mark cut short was text: its bytes in this chunk are scanned too.
    if (bomBytes_ < 3) i -= std::min<std::size_t>(i, bomBytes_);
    break;
  }
  if (!armed_) return;
  if (!decided_) decideEncoding(p, size, i);
  // The rest of a character cut by the previous chunk's end, masked there.
  for (; pendingContinuation_ > 0 && i < size && (p[i] & 0xC0) == 0x80; ++i, --pendingContinuation_) {
    if (!markup_.inComment()) queue.push(start + static_cast<std::int64_t>(i), deleteSpecial_ ? ' ' : p[i]);
    p[i] = ' ';
  }
  pendingContinuation_ = 0;
  while (i < size) {
    // Without the option only high and control bytes, and the '!' or '?'
    // that may open markup, matter in content: skip the rest.
    if (markup_.inContent() && !deleteSpecial_) {
      i = skipPlain(p, i, size);
      if (i >= size) break;
    }
    std::size_t n = markup_.step(p, i, size, i > 0 ? p[i - 1] : prev_);
    if (n == 0) {
      // Nobody reads a comment: its bytes are blanked where they must be,
      // never kept.
      n = maskByte(p, i, size, start, queue, !markup_.inComment());
      markup_.ordinary(n);
    }
    i += n;
  }
  if (size > 0) prev_ = p[size - 1];
}

void AppendRestored(std::string& out, std::string_view piece, std::int64_t start, MaskQueue& queue,
                    SourceEncoding encoding) {
  const auto end = start + static_cast<std::int64_t>(piece.size());
  // Entries before the piece belong to markup or to text nobody collected.
  queue.dropBefore(start);
  if (queue.empty() || queue.frontPosition() >= end) {
    out.append(piece);
    return;
  }
  std::size_t done = 0;
  while (!queue.empty() && queue.frontPosition() < end) {
    const auto offset = static_cast<std::size_t>(queue.frontPosition() - start);
    out.append(piece.substr(done, offset - done));
    const unsigned char b = queue.frontByte();
    if (encoding == SourceEncoding::Utf8)
      out += static_cast<char>(b);
    else
      AppendDecodedByte(out, b, encoding);
    done = offset + 1;
    queue.pop();
  }
  out.append(piece.substr(done));
}

}  // namespace sorvex::xmlimport
