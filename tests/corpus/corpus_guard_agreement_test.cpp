// The token guard's two readings agree on real code: each corpus file against its formatted
// text under every option set, and the formatted text against mutations of it.
#include <gtest/gtest.h>

#include "corpus/corpus_files.h"
#include "formatter/engine.h"
#include "support/builtin_words.h"
#include "support/guard_agreement.h"

namespace korva::test {
namespace {

constexpr size_t kCorpusBytes = 30'000'000;  // a good part of the corpus
constexpr size_t kShown = 20;

TEST(CorpusGuardAgreementTest, BothReadingsGiveOneVerdict) {
  std::vector<CorpusFile> files = LoadCorpus(kCorpusRoot, CorpusKind::kEverySource, kCorpusBytes);
  if (files.empty()) GTEST_SKIP() << "no corpus at " << kCorpusRoot;
  const FormatOptions plain = WithBuiltinWords({});
  FormatOptions wrapped = plain;
  wrapped.LineLength = 60;
  Agreement agreement;
  for (size_t i = 0; i < files.size(); ++i) {
    // Mutations of every fourth file suffice: each costs two readings of the whole text.
    size_t per_kind = i % 4 == 0 ? 3 : 0;
    for (const FormatOptions& options : {plain, wrapped})
      CheckAgreement(files[i].path, files[i].text, FormatText(files[i].text, options), per_kind,
                     &agreement);
  }
  std::cout << agreement.pairs << " pairs, " << agreement.refusals << " of them refusals\n";
  for (size_t i = 0; i < agreement.disagreements.size() && i < kShown; ++i)
    ADD_FAILURE() << agreement.disagreements[i];
  EXPECT_EQ(agreement.disagreements.size(), 0u);
}

}  // namespace
}  // namespace korva::test
