#pragma once
// Bytes that expat would reject or decode wrongly are blanked before a chunk
// reaches the parser and remembered with their position in the file; the
// readers' character handler puts them back into the text they collect.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/xml_markup.h"

namespace sorvex::xmlimport {

// The masked bytes of one file (sDROP and iDROP kept as one queue): positions
// ascend, entries are consumed from the front.
class MaskQueue {
 public:
  void clear();
  void push(std::int64_t position, unsigned char byte);
  bool empty() const { return head_ == pos_.size(); }
  std::size_t size() const { return pos_.size() - head_; }
  std::int64_t frontPosition() const { return pos_[head_]; }
  unsigned char frontByte() const { return byte_[head_]; }
  void pop();
  // Drops the entries before `position`: bytes the parser has passed.
  void dropBefore(std::int64_t position) {
    while (!empty() && frontPosition() < position) pop();
  }

 private:
  std::vector<std::int64_t> pos_;
  std::vector<unsigned char> byte_;
  std::size_t head_ = 0;
};

// The scan over the chunks of one file. It arms after a UTF-8 byte-order mark
// at the file's start (at once without one) and stays armed. In a UTF-8
// file (declared so, or without a declared encoding) well-formed characters
// go to expat as they are and only bytes that are no part of one are masked;
// in a file of another encoding every high byte is masked and decoded where
// the text is collected. Nothing depends on an unrelated earlier byte.
//
// It follows the markup (XmlMarkupTrack): a comment's bytes are never
// queued, and a long comment reaches expat in short pieces.
class ByteScan {
 public:
  // `commentPiece`: the length a long comment is cut to (tests cut short ones).
  explicit ByteScan(bool deleteSpecial, std::size_t commentPiece = XmlMarkupTrack::kCommentPiece)
      : deleteSpecial_(deleteSpecial), markup_(commentPiece) {}
  // Changes the chunk in place; `start` is the file position of its first byte.
  void scan(char* data, std::size_t size, std::int64_t start, MaskQueue& queue);
  bool armed() const { return armed_; }

 private:
  void decideEncoding(const unsigned char* p, std::size_t size, std::size_t from);

  // Masks the byte at p[i] where expat would reject or misread it, queued
  // when `keep` (text that may be collected); returns the bytes it took.
  std::size_t maskByte(unsigned char* p, std::size_t i, std::size_t size, std::int64_t start, MaskQueue& queue,
                       bool keep);

  bool deleteSpecial_;
  XmlMarkupTrack markup_;
  unsigned char prev_ = 0;  // the byte before this chunk
  bool armed_ = false;
  bool decided_ = false;  // the declaration has been read (or is known absent)
  bool utf8_ = false;     // decided so: well-formed characters go to expat as they are
  std::string head_;      // the file's first bytes until then
  int pendingContinuation_ = 0;
  std::size_t bomBytes_ = 0;  // of a byte-order mark at the file's start
};

// How restored bytes become text: a UTF-8 file keeps them as they are (the
// field is checked once it is complete); a single-byte file converts each.
enum class SourceEncoding { Utf8, Latin1, Windows1252, Latin9 };

// Appends `piece` (reported by the parser at file position `start`) to `out`,
// putting back the masked bytes that fall inside it and dropping queue entries
// that lie before it.
void AppendRestored(std::string& out, std::string_view piece, std::int64_t start, MaskQueue& queue,
                    SourceEncoding encoding);

}  // namespace sorvex::xmlimport
