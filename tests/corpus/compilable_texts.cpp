#include "corpus/compilable_texts.h"

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "corpus/assembler.h"
#include "corpus/compiled_tokens.h"
#include "corpus/parallel.h"
#include "corpus/process.h"
#include "support/golden.h"
#include "support/temp_dir.h"

namespace korva::test {

namespace {

using Answers = std::map<std::string, bool>;  // by TextKey

std::string Hex(size_t value) {
  std::ostringstream out;
  out << std::hex << value;
  return out.str();
}

// What the compiler's answer for one text depends on besides the compiler: name, bytes and
// mode (the Turbo Pascal keys stay as they were).
std::string TextKey(const NamedText& t, CompilerMode mode) {
  std::string key = t.name + '\0' + t.text;
  if (mode != CompilerMode::kTurboPascal) key += "\0own mode";
  return Hex(std::hash<std::string>{}(key)) + "-" + Hex(t.text.size());
}

std::string CompilerKey() {
  // "2": the answers since a unit that installed units depend on counts as not alone.
  return "compiler 2 " + Hex(std::hash<std::string>{}(RunProcess({kCompiler, "-iW"}, ".").output));
}

// The answers kept for this compiler; none when the file is missing or for another one.
Answers ReadCache(const std::string& cache_file, const std::string& compiler) {
  Answers answers;
  std::ifstream in(cache_file);
  std::string line;
  if (!std::getline(in, line) || line != compiler) return answers;
  std::string key;
  for (bool compiles; in >> key >> compiles;) answers[key] = compiles;
  return answers;
}

void WriteCache(const std::string& cache_file, const std::string& compiler,
                const Answers& answers) {
  std::string temp = cache_file + ".new";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << compiler << "\n";
    for (const auto& [key, compiles] : answers) out << key << " " << compiles << "\n";
  }
  std::rename(temp.c_str(), cache_file.c_str());
}

bool CompilesAlone(const NamedText& t, CompilerMode mode) {
  if (!ReadCompiled(t.text, false).final_end) return false;
  TempDir dir;
  WriteBytes(dir.PathOf(t.name), t.text);
  Compilation alone = CompileAlone(dir.path(), t.name, mode, true);
  return alone.compiled && !UsedByInstalledUnits(alone.log, t.name);
}

// Asks the compiler about every text that `answers` does not know yet.
void AskCompiler(const std::vector<NamedText>& texts, const std::vector<std::string>& keys,
                 CompilerMode mode, Answers& answers) {
  std::vector<size_t> unknown;
  for (size_t i = 0; i < texts.size(); ++i)
    if (!answers.contains(keys[i])) unknown.push_back(i);
  std::vector<char> compiles(unknown.size(), 0);
  ParallelFor(unknown.size(),
              [&](size_t u) { compiles[u] = CompilesAlone(texts[unknown[u]], mode); });
  for (size_t u = 0; u < unknown.size(); ++u) answers[keys[unknown[u]]] = compiles[u];
}

}  // namespace

std::vector<size_t> CompilableTexts(const std::vector<NamedText>& texts,
                                    const std::string& cache_file, CompilerMode mode) {
  std::string compiler = CompilerKey();
  Answers answers = ReadCache(cache_file, compiler);
  std::vector<std::string> keys;
  for (const NamedText& t : texts) keys.push_back(TextKey(t, mode));
  size_t known = answers.size();
  AskCompiler(texts, keys, mode, answers);
  if (answers.size() != known) WriteCache(cache_file, compiler, answers);
  std::vector<size_t> found;
  for (size_t i = 0; i < texts.size(); ++i)
    if (answers[keys[i]]) found.push_back(i);
  return found;
}

}  // namespace korva::test
