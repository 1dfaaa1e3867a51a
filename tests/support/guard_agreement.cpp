/*
 * Runs pairs of texts through both readings of the token guard and records where their verdicts
 * part. CheckAgreement compares the given pair first, then the later text with altered copies from
 * Mutations; Compare adds to the caller's Agreement, so calls for several texts can share one. A
 * mutation need not change the program: what is checked is that the readings agree, not which
 * verdict they give.
 */
#include "support/guard_agreement.h"

#include <cctype>
#include <cstdint>

#include "formatter/pascal_lexer.h"
#include "formatter/token_guard.h"

namespace korva::test {

namespace {

bool IsWhite(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The mutations of `text`, `per_kind` of each kind, at places spread over it.
std::vector<std::pair<std::string, std::string>> Mutations(std::string_view text, size_t per_kind) {
  std::vector<std::pair<std::string, std::string>> out;
  // place() takes a remainder by the size, so an empty text must stop here.
  if (text.empty()) return out;
  // Seeding from the size alone gives the same places for the same text, so a disagreement can be
  // repeated.
  uint64_t state = 0x9e3779b97f4a7c15ull ^ text.size();
  auto place = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short periods, so the upper 31 bits are used.
    return static_cast<size_t>((state >> 33) % text.size());
  };
  auto add = [&](const char* kind, size_t at, std::string mutated) {
    out.emplace_back(std::string(kind) + " at " + std::to_string(at), std::move(mutated));
  };
  for (size_t k = 0; k < per_kind; ++k) {
    std::string t(text);
    size_t at = place();
    add("deleted character", at, t.substr(0, at) + t.substr(at + 1));
    at = place();
    add("inserted blank", at, t.substr(0, at) + " " + t.substr(at));
    at = place();
    while (at < t.size() && !std::isalpha(static_cast<unsigned char>(t[at]))) ++at;
    // A search that runs off the end adds nothing, so there may be fewer than per_kind of this
    // kind.
    if (at < t.size()) {
      std::string flipped = t;
      flipped[at] = static_cast<char>(flipped[at] ^ 0x20);
      add("flipped case", at, flipped);
    }
    at = place();
    add("added line break", at, t.substr(0, at) + "\r\n" + t.substr(at));
    at = place();
    while (at < t.size() && !IsWhite(t[at])) ++at;
    size_t end = at;
    while (end < t.size() && IsWhite(t[end])) ++end;
    // The place may lie inside a run; then just the rest of the run goes.
    if (end > at) add("removed white space", at, t.substr(0, at) + t.substr(end));
  }
  return out;
}

// The exact reading's verdict: the line where the programs part, or 0.
size_t ExactParting(std::string_view a, std::string_view b) {
  static constexpr TokenOptions kFreedoms{
      .fold_concatenation = true, .drop_comment_blanks = true, .keep_spelling = false};
  PascalLexer read_a(a, kFreedoms);
  PascalLexer read_b(b, kFreedoms);
  return FirstParting(read_a, read_b);
}

void Compare(const std::string& what, std::string_view a, std::string_view b,
             Agreement* agreement) {
  ++agreement->pairs;
  size_t exact = ExactParting(a, b);
  bool same = SamePrograms(a, b);
  TokenVerdict verdict = CompareTokens(a, b);
  if (exact != 0) ++agreement->refusals;
  // The canonical answer, the exact line being 0 or not, and the verdict's flag and line must all
  // agree.
  if (same != (exact == 0) || verdict.same != same || verdict.line != exact)
    agreement->disagreements.push_back(what + ": canonical " + (same ? "same" : "differ") +
                                       ", exact line " + std::to_string(exact) + ", verdict line " +
                                       std::to_string(verdict.line));
}

}  // namespace

void CheckAgreement(std::string_view name, std::string_view before, std::string_view after,
                    size_t per_kind, Agreement* agreement) {
  std::string prefix(name);
  Compare(prefix + " (before, after)", before, after, agreement);
  for (const auto& [what, mutated] : Mutations(after, per_kind))
    Compare(prefix + ", " + what, after, mutated, agreement);
}

}  // namespace korva::test
