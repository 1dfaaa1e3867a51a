#include "words/dictionary.h"

#include <array>
#include <deque>
#include <new>
#include <vector>

#include "common/case_routines.h"
#include "common/error_codes.h"
#include "frontend/reporter.h"
#include "words/builtin_tables.h"
#include "words/list_file_reader.h"

namespace korva {

namespace {

// Nodes sit in a deque so that their addresses stay fixed while the buckets link them;
// they are released only as a whole.
std::deque<DictNode> NodePool;
// One list head per key length 1 to 20: a lookup only compares keys of its own length.
std::array<DictNode*, kMaxDictWordLength> Buckets{};

// FNV-1a: keys are short words, for which it beats a general-purpose hash.
size_t HashKey(std::string_view key) {
  uint64_t h = 14695981039346656037ull;
  for (char c : key) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return static_cast<size_t>(h ^ (h >> 29));
}

// The head-most node of each key, kept beside the buckets in an open-addressing table (a
// power of two in size, at most a quarter full, so that a word missing from it, the usual
// case, meets an empty slot at once): a lookup runs for every word of every file, so it
// is one probe instead of a walk along the bucket.
std::vector<DictNode*> Newest;
size_t NewestUsed = 0;

size_t SlotOf(std::string_view key) {
  size_t mask = Newest.size() - 1;
  size_t slot = HashKey(key) & mask;
  while (Newest[slot] != nullptr && Newest[slot]->Key != key) slot = (slot + 1) & mask;
  return slot;
}

void IndexNode(DictNode* node);

void GrowIndex() {
  std::vector<DictNode*> old = std::move(Newest);
  Newest.assign(old.empty() ? 4096 : old.size() * 2, nullptr);
  NewestUsed = 0;
  for (DictNode* node : old)
    if (node != nullptr) IndexNode(node);
}

void IndexNode(DictNode* node) {
  if ((NewestUsed + 1) * 4 > Newest.size()) GrowIndex();
  size_t slot = SlotOf(node->Key);
  if (Newest[slot] == nullptr) ++NewestUsed;
  Newest[slot] = node;
}

std::string_view Cut(std::string_view word) {
  return word.substr(0, kMaxDictWordLength);
}

DictNode*& BucketFor(size_t length) {
  return Buckets[length - 1];
}

// The newest node whose key equals `key` (1 to 20 characters), or null.
DictNode* FindNode(std::string_view key) {
  return Newest.empty() ? nullptr : Newest[SlotOf(key)];
}

std::string CasedForm(std::string_view word, CaseMode mode) {
  if (mode == kUpperCase) return UpperCase(word);
  if (mode == kLowerCase) return LowerCase(word);
  return std::string(word);
}

void AddWord(std::string_view word, CaseMode mode) {
  word = Cut(word);
  if (word.empty()) return;
  DictNode& node = NodePool.emplace_back();
  node.Key = UpperCase(word);
  node.Output = CasedForm(word, mode);
  DictNode*& head = BucketFor(word.size());
  node.Next = head;
  head = &node;
  IndexNode(&node);
}

void AddTable(WordTable table, CaseMode mode) {
  for (std::string_view entry : table) AddWord(entry, mode);
}

// An own word replaces the form of the node lookups would find, or becomes a new node.
void AddOwnWord(std::string_view word) {
  word = Cut(word);
  if (DictNode* node = FindNode(UpperCase(word))) {
    node->Output = std::string(word);
  } else {
    AddWord(word, kMixedCase);
  }
}

uint8_t ReadOwnWords(DiskInterface& disk, const std::string& path) {
  ListFile file(disk);
  file.OpenRead(HostPath(path));
  if (uint16_t code = disk.IoResult(); code != 0) return static_cast<uint8_t>(code);
  std::string line;
  while (ReadListLine(file, line))
    for (std::string word = NextListWord(line, 1); !word.empty(); word = NextListWord(line, 1))
      AddOwnWord(word);
  file.Close();
  // A read failure halfway would silently drop the rest of the list: report it instead.
  CheckIoResult(disk);
  return 0;
}

struct TableCase {
  WordTable table;
  CaseMode mode;
};

uint8_t FillDictionary(DiskInterface& disk, bool convert_words, const std::string& own_words_file,
                       const std::array<TableCase, 5>& tables) {
  if (convert_words || !own_words_file.empty()) ClearDictionary();
  if (convert_words)
    for (const TableCase& t : tables) AddTable(t.table, t.mode);
  if (own_words_file.empty()) return 0;
  return ReadOwnWords(disk, own_words_file);
}

}  // namespace

uint8_t BuildDictionary(DiskInterface& disk, bool convert_words, const std::string& own_words_file,
                        CaseMode function_case, CaseMode procedure_case, CaseMode reserved_case,
                        CaseMode type_case, CaseMode variable_case) {
  try {
    // Procedures first: of two tables that hold the same word, the later one's case wins.
    return FillDictionary(disk, convert_words, own_words_file,
                          {{{ProcedureWords, procedure_case},
                            {FunctionWords, function_case},
                            {ReservedWords, reserved_case},
                            {TypeWords, type_case},
                            {VariableWords, variable_case}}});
  } catch (const std::bad_alloc&) {
    DosError = static_cast<int16_t>(kNotEnoughMemory);
    Report(kReportCodes);
  }
  return static_cast<uint8_t>(kNotEnoughMemory);
}

void LookupWord(std::string_view key, std::string& text) {
  if (key.empty() || key.size() > kMaxDictWordLength) return;
  if (const DictNode* node = FindNode(key)) text = node->Output;
}

void ClearDictionary() {
  Buckets.fill(nullptr);
  Newest.clear();
  NewestUsed = 0;
  NodePool.clear();
}

}  // namespace korva
