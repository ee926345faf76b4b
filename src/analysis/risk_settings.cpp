/*
 * Translates the "key|value|..." settings record into typed values for the scoring, and to and
 * from the texts of the settings window. Both readers walk the record with EachPair and ignore the
 * case of keys. ReadRiskSettings fills its result through pointer tables that run parallel to the
 * key arrays, while RiskWindowValues keeps maps by key, which Make writes out in a fixed order.
 */
#include "analysis/risk_settings.h"

#include <cmath>
#include <limits>
#include <vector>

#include "core/amount_text.h"
#include "core/number_text.h"
#include "core/text.h"

namespace sorvex::analysis {

namespace {

// Walks the pairs; f(key, value) for every key that has a value after it.
template <typename F>
void EachPair(std::string_view record, F&& f) {
  const auto fields = SplitAt(record, '|');
  // Pairs go purely by position: "a|1|b" yields a=1 and drops b. A '|' inside a value would shift
  // every pair after it.
  for (std::size_t p = 0; p + 1 < fields.size(); p += 2) f(fields[p], fields[p + 1]);
}

std::int64_t Weight(std::string_view text) {
  const double v = std::trunc(ReadNumber(text));
  // Infinity and NaN become 0, and the clamp below keeps the cast within int64. "2.9" gives 2 and
  // "-2.9" gives -2.
  if (!std::isfinite(v)) return 0;
  constexpr double kMax = 9.2e18;
  return static_cast<std::int64_t>(std::fmax(-kMax, std::fmin(kMax, v)));
}

template <typename Key>
const std::string* Canonical(std::string_view key, const Key& keys) {
  // The result points at this one string per thread, which the next hit for the same key array
  // overwrites. Use it at once and do not keep the pointer.
  static thread_local std::string found;
  for (std::string_view k : keys)
    if (EqualsNoCase(k, key)) {
      found = std::string(k);
      return &found;
    }
  return nullptr;
}

}  // namespace

RiskSettings ReadRiskSettings(std::string_view record) {
  RiskSettings s;
  // The order must match kRiskTestKeys followed by kRiskJournalTypeKeys, since the position picks
  // the switch; the journal types start at index 9.
  bool* const switches[] = {&s.feestdag, &s.sign, &s.round, &s.weekend, &s.zterm, &s.z2,
                            &s.dagb,     &s.amnt, &s.rare,  &s.dagbTpM, &s.dagbTpZ};
  // Runs parallel to kRiskFieldKeys without its last key, amntsize, which is no whole number and
  // is read separately below.
  std::int64_t* const weights[] = {&s.fct_feestdag, &s.fct_sign, &s.fct_round,   &s.fct_weekend,
                                   &s.fct_zterm,    &s.fct_dagb, &s.fct_amnt,    &s.fct_rare,
                                   &s.fct_zscore1,  &s.fct_zscore2, &s.fct_zscore3};
  EachPair(record, [&](std::string_view key, std::string_view value) {
    // "date|T|date|E" therefore ends with both dates on, whereas RiskWindowValues::Load would keep
    // only E.
    if (EqualsNoCase(key, "date")) {
      if (value == "T" || value == "t") s.dateT = true;
      else if (value == "E" || value == "e") s.dateE = true;
      else if (value == "B" || value == "b") s.dateT = s.dateE = true;
      return;
    }
    for (std::size_t i = 0; i < kRiskTestKeys.size(); ++i)
      if (EqualsNoCase(key, kRiskTestKeys[i])) *switches[i] = EqualsNoCase(value, "true");
    for (std::size_t i = 0; i < kRiskJournalTypeKeys.size(); ++i)
      if (EqualsNoCase(key, kRiskJournalTypeKeys[i])) *switches[9 + i] = EqualsNoCase(value, "true");
    for (std::size_t i = 0; i + 1 < kRiskFieldKeys.size(); ++i)
      if (EqualsNoCase(key, kRiskFieldKeys[i])) *weights[i] = Weight(value);
    if (EqualsNoCase(key, "amntsize")) {
      // The threshold as the user typed it: "100.000" is a hundred thousand.
      const AmountReading typed = ReadTypedNumber(value);
      const double v = typed.kind == AmountReading::Kind::Number ? ReadNumber(typed.text) : ReadNumber(value);
      s.amntsize = std::isfinite(v) ? v : 0;
    }
  });
  return s;
}

RiskWindowValues RiskWindowValues::Defaults() {
  RiskWindowValues v;
  for (auto k : kRiskTestKeys) v.switches[std::string(k)] = true;
  for (auto k : kRiskJournalTypeKeys) v.switches[std::string(k)] = true;
  // Fills all fields first; the lines below then replace the three that differ, so they must come
  // after it.
  for (auto k : kRiskFieldKeys) v.fields[std::string(k)] = "1";
  v.fields["fct_zscore2"] = "2";
  v.fields["fct_zscore3"] = "3";
  v.fields["amntsize"] = "100000";
  v.date = "E";
  return v;
}

void RiskWindowValues::Load(std::string_view record) {
  EachPair(record, [&](std::string_view key, std::string_view value) {
    if (EqualsNoCase(key, "date")) {
      // Anything but T, E or B leaves the buttons as they are.
      const std::string upper = ToUpperUtf8(value);
      if (upper == "T" || upper == "E" || upper == "B") date = upper;
      return;
    }
    // The maps are case-sensitive, so the key is first turned into its spelling in the arrays;
    // otherwise Make would not find it.
    if (const std::string* k = Canonical(key, kRiskTestKeys)) switches[*k] = EqualsNoCase(value, "true");
    else if (const std::string* j = Canonical(key, kRiskJournalTypeKeys)) switches[*j] = EqualsNoCase(value, "true");
    else if (const std::string* f = Canonical(key, kRiskFieldKeys)) fields[*f] = std::string(value);
  });
}

std::string RiskWindowValues::Make() const {
  std::string out;
  const auto add = [&out](std::string_view key, std::string_view value) {
    if (!out.empty()) out += '|';
    out.append(key).append("|").append(value);
  };
  const auto on = [this](std::string_view key) {
    const auto it = switches.find(key);
    return it != switches.end() && it->second ? "true" : "false";
  };
  for (auto k : kRiskTestKeys) add(k, on(k));
  add("date", date);
  for (auto k : kRiskJournalTypeKeys) add(k, on(k));
  for (auto k : kRiskFieldKeys) {
    const auto it = fields.find(k);
    // A missing field is written with an empty value, not left out, so that the pairs stay
    // aligned.
    add(k, it == fields.end() ? std::string_view() : std::string_view(it->second));
  }
  return out;
}

}  // namespace sorvex::analysis
