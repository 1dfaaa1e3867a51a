#include "bench/bench_text.h"

#include <fstream>
#include <iterator>

#include "corpus/corpus_files.h"

namespace korva {

namespace {

std::string SampleText() {
  std::ifstream in(KORVA_EXAMPLES_DIR "/demo.pas", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string BenchText(size_t bytes) {
  std::string text;
  for (const test::CorpusFile& file :
       test::LoadCorpus(test::kCorpusRoot, test::CorpusKind::kTurboPascal, bytes))
    text += file.text;
  std::string sample = SampleText();
  while (text.size() < bytes && !sample.empty()) text += sample;
  return text;
}

}  // namespace korva
