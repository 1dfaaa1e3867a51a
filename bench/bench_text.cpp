#include "bench/bench_text.h"

#include <fstream>
#include <iterator>

#include "corpus/corpus_files.h"
#include "formatter/text_tail.h"

namespace korva {

namespace {

std::string SampleText() {
  std::ifstream in(KORVA_EXAMPLES_DIR "/demo.pas", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `source` up to its closing END, which ends with ";" instead of its full stop: what followed
// the first full stop of the joined text would be notes, which no pass reads.
void AppendProgram(std::string& text, std::string_view source) {
  std::string_view program = SplitText(source).program;
  if (program.ends_with('.')) program.remove_suffix(1);
  text.append(program).append(";\r\n");
}

}  // namespace

std::string BenchText(size_t bytes) {
  std::string text;
  for (const test::CorpusFile& file :
       test::LoadCorpus(test::kCorpusRoot, test::CorpusKind::kTurboPascal, bytes))
    AppendProgram(text, file.text);
  std::string sample = SampleText();
  while (text.size() < bytes && !sample.empty()) AppendProgram(text, sample);
  return text;
}

}  // namespace korva
