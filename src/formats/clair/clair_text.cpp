#include "formats/clair/clair_text.h"

#include <algorithm>
#include <cmath>

#include "core/amount_text.h"
#include "core/encoding.h"
#include "core/number_text.h"
#include "core/stored_date.h"
#include "core/text.h"

namespace sorvex::clair {

FlatLine::FlatLine(std::string_view bytes) {
  if (IsValidUtf8(bytes)) {
    text_.assign(bytes);
  } else if (auto converted = ToUtf8(bytes, TextEncoding::Windows1252)) {
    text_ = std::move(*converted);
  } else {
    text_ = ToUtf8(bytes, TextEncoding::Latin1).value_or(std::string());
  }
  starts_.reserve(text_.size());
  for (std::size_t i = 0; i < text_.size();) {
    if (text_[i] == '\0') text_[i] = ' ';
    starts_.push_back(i);
    const std::size_t n = Utf8SequenceAt(text_, i);
    i += n == 0 ? 1 : n;
  }
}

std::string FlatLine::chars(std::size_t from, std::size_t count) const {
  if (from == 0 || from > starts_.size() || count == 0) return {};
  const std::size_t first = from - 1;
  const std::size_t last = std::min(starts_.size(), first + count);  // one past
  const std::size_t end = last < starts_.size() ? starts_[last] : text_.size();
  return text_.substr(starts_[first], end - starts_[first]);
}

std::string FlatLine::field(Field f) const { return Trim(chars(f.start, f.width)); }

namespace {

// A text's characters, so that date parts are cut at character positions as
// the layout counts them (a byte position could split a character).
class Chars {
 public:
  explicit Chars(std::string_view t) : t_(t) {
    for (std::size_t i = 0; i < t.size();) {
      starts_.push_back(i);
      const std::size_t n = Utf8SequenceAt(t, i);
      i += n == 0 ? 1 : n;
    }
  }
  std::size_t size() const { return starts_.size(); }
  // Characters from..from+count-1 (1-based) that lie inside the text.
  std::string part(std::size_t from, std::size_t count) const {
    if (from == 0 || from > size()) return {};
    const std::size_t last = std::min(size(), from - 1 + count);  // one past
    const std::size_t end = last < size() ? starts_[last] : t_.size();
    return std::string(t_.substr(starts_[from - 1], end - starts_[from - 1]));
  }
  bool dashAt(std::size_t pos) const { return pos >= 1 && pos <= size() && t_[starts_[pos - 1]] == '-'; }

 private:
  std::string_view t_;
  std::vector<std::size_t> starts_;
};

bool isWholeNumber(std::string_view t) {
  std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

}  // namespace

std::string FileDateToStored(std::string_view text, bool& monthFirst) {
  if (text.empty()) return {};
  const Chars t(text);
  if (text.find('-') == std::string_view::npos) {
    const std::string month = t.part(3, 2);
    if (ReadNumber(month) > 12) monthFirst = true;
    return t.part(5, 4) + "-" + month + "-" + t.part(1, 2);
  }
  std::string day, month, year;
  std::size_t h = 0, k = 0;
  if (t.dashAt(3)) {
    day = t.part(1, 2);
    h = 3;
  } else {
    day = "0" + t.part(1, 1);
    h = 2;
  }
  if (t.dashAt(h + 3)) {
    month = t.part(h + 1, 2);
    k = h + 3;
  } else {
    month = "0" + t.part(h + 1, 1);
    k = h + 2;
  }
  const std::size_t n = t.size();
  if (n >= k && n - k == 4) {
    year = t.part(n - 3, 4);
  } else {
    const std::string last2 = t.part(n >= 2 ? n - 1 : 1, 2);
    year = (!last2.empty() && last2[0] == '9' ? "19" : "20") + last2;
  }
  // The dashed form sets no flag: one odd date must not turn every other
  // date of the file round.
  return year + "-" + month + "-" + day;
}

std::string FileAmountText(std::string_view t) {
  if (t.find_first_of(",.") == std::string_view::npos) {
    if (t.empty()) return "0,00";
    if (!isWholeNumber(t)) return std::string(t);
    // Cents, shifted on the digits so no value is rounded.
    std::string sign;
    std::string digits(t);
    if (digits[0] == '-' || digits[0] == '+') {
      if (digits[0] == '-') sign = "-";
      digits.erase(0, 1);
    }
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return sign + digits.substr(0, digits.size() - 2) + "," + digits.substr(digits.size() - 2);
  }
  if (t.size() <= 2) return std::string(t);
  const std::size_t c = t.size() - 3;
  const std::string head(t.substr(0, c));
  const auto without = [&](char drop) {
    std::string out;
    for (char ch : head)
      if (ch != drop) out += ch;
    return out;
  };
  if (t[c] == ',') return without('.') + std::string(t.substr(c));
  if (t[c] == '.') return without(',') + "," + std::string(t.substr(c + 1));
  return std::string(t);
}

void PutField(std::string& record, std::string_view text, std::size_t width) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size() && chars < width; ++chars) {
    const std::size_t n = Utf8SequenceAt(text, i);
    if (n == 0) {
      record += '?';
      ++i;
      continue;
    }
    if (n == 1 && (text[i] == '\r' || text[i] == '\n' || text[i] == '\0'))
      record += ' ';
    else
      record.append(text.substr(i, n));
    i += n;
  }
  record.append(width - chars, ' ');
}

std::optional<std::string> DateForm(std::string_view stored) {
  const auto d = ReadStoredDate(stored);
  if (!d) return std::nullopt;
  const auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
  return two(d->day) + "-" + two(d->month) + "-" + std::to_string(d->year);
}

std::string AmountForm(double value) { return FormatNumber(std::fabs(value), 2, ',', '\0'); }

std::string StoredAmount(double magnitude) {
  std::string s = FormatNumber(std::fabs(magnitude), 4, '.', '\0');
  const std::size_t point = s.find('.');
  while (s.size() > point + 3 && s.back() == '0') s.pop_back();
  return s;
}

}  // namespace sorvex::clair
