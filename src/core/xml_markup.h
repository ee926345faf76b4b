#pragma once
// Follows the bytes of an XML file far enough to know where comments stand:
// CDATA sections, processing instructions and the document type's literals
// and internal subset are passed over as XML defines them. Nobody reads a
// comment, and expat keeps a whole one in memory: a long comment is cut into
// comments of about kCommentPiece bytes by writing "--><!--" over seven of
// its bytes (no line break among them, no '-' beside them), so every
// position and line of the file stays where it was.
#include <cstddef>
#include <string>

namespace sorvex {

class XmlMarkupTrack {
 public:
  static constexpr std::size_t kCommentPiece = 64 * 1024;
  explicit XmlMarkupTrack(std::size_t commentPiece = kCommentPiece) : commentPiece_(commentPiece) {}

  // Outside markup: only a '!' or '?' after '<' can change that.
  bool inContent() const { return at_ == At::Content; }
  bool inComment() const { return at_ == At::Comment; }

  // Looks at p[i] (a chunk of `size` bytes, `before` the byte before p[i]).
  // Returns the bytes taken as markup: a delimiter, or the cut written at
  // p[i]. Returns 0 for a byte that is plain in the state at hand; the
  // caller handles it and tells ordinary() how many bytes it covered.
  std::size_t step(unsigned char* p, std::size_t i, std::size_t size, unsigned char before) {
    if (at_ == At::Content && p[i] != '!' && p[i] != '?') return 0;  // nearly every byte of a file
    return markup(p, i, size, before);
  }
  void ordinary(std::size_t n) {
    if (at_ == At::Comment) commentBytes_ += n;
  }

 private:
  enum class At : unsigned char { Content, Bang, Comment, Cdata, Pi, Doctype, Subset, Declaration };
  std::size_t markup(unsigned char* p, std::size_t i, std::size_t size, unsigned char before);
  void leave() { at_ = inSubset_ ? At::Subset : At::Content; }

  std::size_t commentPiece_;
  At at_ = At::Content;
  bool inSubset_ = false;     // the markup at hand stands in the document type's internal subset
  unsigned char quote_ = 0;   // the open literal's quote in the document type
  std::string bang_;          // what follows "<!" so far
  int run_ = 0;               // '-' before the byte in a comment, ']' in a CDATA section, '?' in a PI
  std::size_t commentBytes_ = 0;  // since the comment (or its last cut) began
};

}  // namespace sorvex
