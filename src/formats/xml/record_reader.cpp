/*
 * Turns the parser's element events into stored rows by following the record kinds a reader
 * declares. declareKinds has to run first, as StartElement and EndElement work from its lookup,
 * roots and phase tables. An element start can open a kind, which moves iXMLfase to that kind's
 * phase, or be pended as a field of the open record. An element's end puts the text in sDataIN
 * into the open row, and the end of the kind itself stores that row and returns to the parent
 * phase.
 */
#include "formats/xml/record_reader.h"

#include <algorithm>

#include "core/module_state.h"
#include "core/normalisers.h"
#include "core/text.h"
#include "core/text_utilities.h"
#include "formats/xml/line_rules.h"
#include "formats/xml/read_progress.h"

namespace sorvex::xmlimport {

std::string RecordReader::takePending() {
  std::string pending = std::move(sXMLtag);
  // With the name cleared, the end of an enclosing element finds nothing pending and cannot fill
  // the field again.
  sXMLtag.clear();
  if (!pending.empty()) finishText();
  return pending;
}

void RecordReader::readRoot(std::string_view name, const char** attributes) {
  rootRead_ = true;
  // Declared on the root or, in an envelope, on the envelope.
  const char* ns = envelope_.of(name, attributes);
  sHulp = ns ? ns : "";
  bEndTag = false;
}

// Only the first key counts; later calls return at once. Rows held until then are inserted here,
// after the labelling is set.
void RecordReader::keyRepeatable(std::string_view key) {
  if (!repeats_.isOpen() || repeats_.keyKnown()) return;
  repeats_.key(key);
  repeats_.labelRowsWith(this, &LabelOf);
  for (auto& [table, row] : repeats_.takeHeld()) {
    insert(table->rows, row);
    inserted(*table, row);
  }
}

void RecordReader::closeRepeatable(std::string_view ownValues) {
  if (!repeats_.isOpen()) return;
  // When no key came, an empty one releases the held rows before the close; otherwise this does
  // nothing.
  keyRepeatable("");
  repeats_.close(ownValues);
}

std::string RecordReader::ValuesOf(const Record& row) {
  std::string values;
  for (std::size_t c = 0; c < row.columnCount(); ++c) {
    const int col = static_cast<int>(c);
    // The flag tells a column set to empty text from an unset one, and the separator below keeps
    // "ab", "c" apart from "a", "bc".
    values += row.isSet(col) ? '1' : '0';
    values += row.get(col);
    values += '\x1f';
  }
  return values;
}

bool RecordReader::setField(Record& row, const RecordTable& table, int column, std::string_view field,
                            std::string_view text) {
  if (column < 0) return false;
  if (table.isNumber(column))
    setAmount(row, column, field, text);
  else if (table.isDate(column))
    setDate(row, column, field, text);
  else if (table.isId(column))
    // Ids and references to them follow the one trimming rule. A table's
    // first column is its own id: ids of one kind (by the column's name)
    // that become one that way are named.
    row.set(column, column == 0 ? takeId(table.columns[0], text) : TrimmedIds::Trimmed(text));
  else
    row.set(column, text);
  return true;
}

void RecordReader::declareKinds(TagLookup lookup, std::array<int, 2> roots, std::span<const RecordKind> kinds,
                                std::vector<RecordTable>& rows) {
  std::vector<RecordTable*> tables;
  // The reader keeps pointers to these elements, so the vector must not grow or go away while the
  // reader is in use.
  for (RecordTable& t : rows) tables.push_back(&t);
  declareKinds(lookup, roots, kinds, tables);
}

void RecordReader::declareKinds(TagLookup lookup, std::array<int, 2> roots, std::span<const RecordKind> kinds,
                                std::span<RecordTable* const> rows) {
  lookup_ = lookup;
  roots_ = roots;
  kinds_ = kinds;
  slots_.clear();
  for (RecordTable* t : rows) slots_.push_back(Slot{t->rows.newRecord(), t});
  int phases = 0;
  for (const RecordKind& kind : kinds) phases = std::max({phases, kind.phase + 1, kind.parent + 1});
  kindOfPhase_.assign(static_cast<std::size_t>(phases), -1);
  openedAt_.assign(static_cast<std::size_t>(phases), 0);
  // Each phase's kinds, so an element start looks only at those.
  opensIn_.assign(static_cast<std::size_t>(phases) + 1, 0);
  // Kinds with parents 1, 2, 1 in five phases make opensIn_ 0,0,2,3,3,3: phase 1 has entries 0 and
  // 1 of byParent_, phase 2 has entry 2. byParent_ becomes 0,2,1, so kinds of one parent keep
  // their declared order and openKind takes the first match.
  for (const RecordKind& kind : kinds) ++opensIn_[static_cast<std::size_t>(kind.parent) + 1];
  for (std::size_t p = 1; p < opensIn_.size(); ++p) opensIn_[p] += opensIn_[p - 1];
  byParent_.assign(kinds.size(), 0);
  std::vector<int> next(opensIn_.begin(), opensIn_.end() - 1);
  for (std::size_t k = 0; k < kinds.size(); ++k)
    byParent_[static_cast<std::size_t>(next[static_cast<std::size_t>(kinds[k].parent)]++)] = static_cast<int>(k);
}

void RecordReader::StartElement(std::string_view name, const char** attributes) {
  bData = true;
  enter(name);
  if (skipDepth_ != 0) {
    skipped(name);
    return;
  }
  const int t = lookup_(name);
  // Outside a root no field is pended; an outermost element that is no root is taken as the
  // envelope, whose namespace readRoot may need.
  if (iXMLfase == 0) {
    if (isRoot(t)) {
      readRoot(name, attributes);
      iXMLfase = 1;
    } else if (depth_ == 1) {
      envelope_.take(attributes);
    }
    return;
  }
  // Looked up before openKind(t) moves the phase: this is the record around the new element.
  const RecordKind* in = openKind();
  const bool inRecord = in && in->row >= 0;
  // An element the reader does not name is a field: nothing opens with it.
  if (t != 0) {
    if (starting(t)) return;
    if (const RecordKind* opened = openKind(t)) {
      if (opened->pended) pend(name);
      return;
    }
  }
  if (inRecord) pend(name);
}

void RecordReader::EndElement(std::string_view name) {
  bData = false;
  leave();
  if (skipDepth_ != 0) {
    // leave has already run: with skipDepth_ at 4, skipping ends once depth_ is 3.
    if (depth_ < skipDepth_) {
      skipDepth_ = 0;
      passedOver();
    }
    sDataIN.clear();
    return;
  }
  const int t = lookup_(name);
  // The field's text has to reach the row first, since closeKind may store that row and leave its
  // phase.
  fillPending();
  if (!closeKind(t)) {
    if (iXMLfase == 1 && isRoot(t)) {
      // Back in phase 0, a later root in the same envelope is read afresh.
      iXMLfase = 0;
      bEndTag = true;
      rootEnded();
    } else {
      ending(t);
    }
  }
  sDataIN.clear();
}

const RecordKind* RecordReader::openKind(int tag) {
  const auto phase = static_cast<std::size_t>(iXMLfase);
  // Tag 0 also marks the unused places in kind.tags, so it must not reach the search.
  if (tag == 0 || phase + 1 >= opensIn_.size()) return nullptr;
  for (int i = opensIn_[phase]; i < opensIn_[phase + 1]; ++i) {
    const auto k = static_cast<std::size_t>(byParent_[static_cast<std::size_t>(i)]);
    const RecordKind& kind = kinds_[k];
    if (std::find(kind.tags.begin(), kind.tags.end(), tag) == kind.tags.end()) continue;
    iXMLfase = kind.phase;
    kindOfPhase_[static_cast<std::size_t>(kind.phase)] = static_cast<int>(k);
    openedAt_[static_cast<std::size_t>(kind.phase)] = depth_;
    if (kind.row >= 0 && kind.fresh) row(kind.row).clear();
    // The hook runs after the row is cleared and before the stamps, so known carried values
    // replace what it put in those columns.
    opening(kind, tag);
    if (kind.row >= 0) stamp(row(kind.row), kind.atOpen);
    return &kind;
  }
  return nullptr;
}

Field RecordReader::fillPending() {
  const RecordKind* kind = openKind();
  // Taken even when no record is open, so the name cannot linger into the next one.
  const std::string pending = takePending();
  if (!kind || kind->row < 0 || pending.empty()) return {};
  const Field f = kind->fields ? kind->fields->find(pending) : Field{};
  if (f.column < 0) {
    filled(*kind, f, pending, sDataIN);
    return f;
  }
  const bool hook = kind->hooked || f.carry >= 0 || f.take == Take::Own;
  Record& r = row(kind->row);
  const std::string_view text = sDataIN;
  switch (f.take) {
    case Take::AsColumn: fillColumn(kind->row, f.column, pending, text); break;
    case Take::Trimmed: fillColumn(kind->row, f.column, pending, TrimView(text)); break;
    case Take::AccountId: fillColumn(kind->row, f.column, pending, takeId(IdKind::Account, text)); break;
    case Take::RelationId: fillColumn(kind->row, f.column, pending, takeId(IdKind::Relation, text)); break;
    case Take::TransactionId: fillColumn(kind->row, f.column, pending, takeId(IdKind::Transaction, text)); break;
    case Take::CountryCode: r.set(f.column, DeclaratiesADF::sLand(text)); break;
    case Take::PeriodNumber:
      if (file_.run.options.bPeriode)
        r.set(f.column, DeclaratiesADF::sPeriode(text));
      else
        fillColumn(kind->row, f.column, pending, text);
      break;
    case Take::CompanyIdent: r.set(f.column, CompanyIdentRule(text, file_.run.options)); break;
    case Take::Own: break;
  }
  if (f.carry >= 0) carry(f.carry, r.get(f.column));
  if (hook) filled(*kind, f, pending, text);
  return f;
}

bool RecordReader::closeKind(int tag) {
  const RecordKind* kind = openKind();
  if (!kind) return false;
  // depth_ is already one lower here: a byDepth kind opened at depth 5 stays open when a child
  // ends (5) and closes at its own end (4).
  if (kind->byDepth ? depth_ >= openedAt_[static_cast<std::size_t>(iXMLfase)]
                    : tag == 0 || std::find(kind->tags.begin(), kind->tags.end(), tag) == kind->tags.end())
    return false;
  // The phase changes first, so the closing and closed hooks run in the parent's phase.
  iXMLfase = kind->parent;
  if (closing(*kind) && kind->stored && kind->row >= 0) {
    Record& r = row(kind->row);
    // These values are put in last, so those that became known after the record opened still
    // count.
    stamp(r, kind->atStore);
    store(table(kind->row), r);
    if (kind->counted) countRow();
  }
  closed(*kind);
  return true;
}

void RecordReader::stamp(Record& row, std::span<const Stamp> stamps) const {
  for (const Stamp& s : stamps) {
    if (s.value < 0) return;
    if (known(s.value)) row.set(s.column, carried(s.value));
  }
}

// Case matters: "transactionDate" and "dateFrom" match, "update" does not.
bool IsDateColumnName(std::string_view name) {
  const auto ends = [&](std::string_view tail) {
    return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
  };
  const auto starts = [&](std::string_view head) { return name.rfind(head, 0) == 0; };
  return ends("Date") || ends("DateTime") || ends("DatePeriod") || starts("date") || starts("Dat") ||
         starts("Aandat") || starts("Ingdat") || starts("Enddat");
}

bool IsIdColumnName(std::string_view name) {
  if (name.size() > 2 && name.substr(name.size() - 2) == "ID") return true;
  // The payroll's keys: the employee's numbers, the income relation, the
  // period and the ids of wage components and premium bases ("IdLncmp").
  for (const std::string_view key : {"SofiNr", "Persnr", "NumIV", "Prdnr", "LnOverPrdnr"})
    if (name == key) return true;
  return name.size() > 2 && name.substr(0, 2) == "Id" && name[2] >= 'A' && name[2] <= 'Z';
}

void RecordReader::section(const char* status, bool resetCount) {
  DeclaratiesADF::sADFstatus = std::string(status);
  if (resetCount) DeclaratiesADF::iADFcurrent.store(0, std::memory_order_relaxed);
}

void RecordReader::countRow() { CountReadRow(); }

std::string RecordReader::MissingRoot(std::string_view format, std::string_view roots) const {
  // An empty result means that a root was read. The first message is for a file without any
  // element, the second for one with other elements only.
  if (rootRead_) return {};
  const std::string kind = std::string(format) + "-auditfile";
  if (rootName_.empty()) return "Het bestand bevat geen enkel XML-element; het is geen " + kind + ".";
  return "Het bestand bevat geen element " + std::string(roots) + "; het is geen " + kind + ".";
}

}  // namespace sorvex::xmlimport
