#include "corpus/compilable_texts.h"

#include <fstream>
#include <functional>
#include <sstream>

#include "corpus/assembler.h"
#include "corpus/compiled_tokens.h"
#include "corpus/parallel.h"
#include "corpus/process.h"
#include "support/golden.h"
#include "support/temp_dir.h"

namespace korva::test {

namespace {

// What the answer depends on: the compiler's version and every text under its name.
std::string CacheKey(const std::vector<NamedText>& texts) {
  size_t key = std::hash<std::string>{}(RunProcess({kCompiler, "-iW"}, ".").output);
  for (const NamedText& t : texts) {
    key = key * 1000003u ^ std::hash<std::string>{}(t.name);
    key = key * 1000003u ^ std::hash<std::string>{}(t.text);
  }
  std::ostringstream out;
  out << "texts " << texts.size() << " key " << std::hex << key;
  return out.str();
}

bool ReadCache(const std::string& cache_file, const std::string& key, std::vector<size_t>& found) {
  std::ifstream in(cache_file);
  std::string line;
  if (!std::getline(in, line) || line != key) return false;
  for (size_t index; in >> index;) found.push_back(index);
  return true;
}

void WriteCache(const std::string& cache_file, const std::string& key,
                const std::vector<size_t>& found) {
  std::string temp = cache_file + ".new";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << key << "\n";
    for (size_t index : found) out << index << "\n";
  }
  std::rename(temp.c_str(), cache_file.c_str());
}

std::vector<size_t> AskCompiler(const std::vector<NamedText>& texts) {
  std::vector<char> compiles(texts.size(), 0);
  ParallelFor(texts.size(), [&](size_t i) {
    if (!ReadCompiled(texts[i].text, false).final_end) return;
    TempDir dir;
    WriteBytes(dir.PathOf(texts[i].name), texts[i].text);
    compiles[i] = CompileAlone(dir.path(), texts[i].name).compiled;
  });
  std::vector<size_t> found;
  for (size_t i = 0; i < texts.size(); ++i)
    if (compiles[i]) found.push_back(i);
  return found;
}

}  // namespace

std::vector<size_t> CompilableTexts(const std::vector<NamedText>& texts,
                                    const std::string& cache_file) {
  std::string key = CacheKey(texts);
  std::vector<size_t> found;
  if (ReadCache(cache_file, key, found)) return found;
  found = AskCompiler(texts);
  WriteCache(cache_file, key, found);
  return found;
}

}  // namespace korva::test
