#include "formatter/conditionals.h"

#include <algorithm>
#include <array>

#include "common/char_sets.h"

namespace korva {

namespace {

enum class Branching : uint8_t { kOpens, kElse, kCloses };

struct ConditionalDirective {
  std::string_view name;
  Branching branching;
};

// Turbo Pascal's conditional directives, with those of Free Pascal (IF, ELSEIF, IFEND) and
// of its Mac Pascal mode (IFC, ELSEC, ELIFC, ENDC).
constexpr std::array<ConditionalDirective, 12> kConditionalDirectives{{
    {"IFDEF", Branching::kOpens},
    {"IFNDEF", Branching::kOpens},
    {"IFOPT", Branching::kOpens},
    {"IF", Branching::kOpens},
    {"IFC", Branching::kOpens},
    {"ELSE", Branching::kElse},
    {"ELSEIF", Branching::kElse},
    {"ELSEC", Branching::kElse},
    {"ELIFC", Branching::kElse},
    {"ENDIF", Branching::kCloses},
    {"IFEND", Branching::kCloses},
    {"ENDC", Branching::kCloses},
}};

constexpr size_t kLongestName = 6;

// Conditionals nested deeper than this are not followed (each holds a copy of the stack);
// their directives act on nothing.
constexpr size_t kMaxConditionals = 32;

// The conditional directive that `text` begins with, or null.
const ConditionalDirective* FindDirective(std::string_view text) {
  std::array<char, kLongestName> name{};
  size_t n = 0;
  for (; n < text.size() && IdentChars.Has(text[n]); ++n) {
    if (n == kLongestName || text[n] == '_') return nullptr;
    name[n] = static_cast<char>(text[n] & ~0x20);  // a letter in capitals
  }
  if (n < text.size() && IsDigit(text[n])) return nullptr;
  std::string_view found(name.data(), n);
  for (const ConditionalDirective& d : kConditionalDirectives)
    if (d.name == found) return &d;
  return nullptr;
}

StructureAt Save(const FormatState& s) {
  StructureAt at;
  at.entries.assign(s.Stack.begin(), s.Stack.begin() + s.StackTop);
  at.overflow = s.Overflow;
  at.case_level = s.CaseLevel;
  at.paren_depth = s.ParenDepth;
  at.in_asm = s.InAsm;
  return at;
}

void Restore(FormatState& s, const StructureAt& at) {
  std::copy(at.entries.begin(), at.entries.end(), s.Stack.begin());
  s.StackTop = static_cast<uint8_t>(at.entries.size());
  s.Overflow = at.overflow;
  s.CaseLevel = at.case_level;
  s.ParenDepth = at.paren_depth;
  s.InAsm = at.in_asm;
}

}  // namespace

void NoteDirective(FormatState& s, std::string_view text) {
  if (!s.Structure) return;
  const ConditionalDirective* directive = FindDirective(text);
  if (directive == nullptr) return;
  std::vector<StructureAt>& open = s.Conditionals;
  switch (directive->branching) {
    case Branching::kOpens:
      if (open.size() < kMaxConditionals && s.UntrackedConditionals == 0)
        open.push_back(Save(s));
      else
        ++s.UntrackedConditionals;
      return;
    case Branching::kElse:
      if (s.UntrackedConditionals == 0 && !open.empty()) Restore(s, open.back());
      return;
    case Branching::kCloses:
      if (s.UntrackedConditionals > 0)
        --s.UntrackedConditionals;
      else if (!open.empty())
        open.pop_back();
      return;
  }
}

}  // namespace korva
