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

// The head-most node of each key, kept beside the buckets in an open-addressing table (a
// power of two in size, at most a quarter full, so that a word missing from it, the usual
// case, meets an empty slot at once): a lookup runs for every word of every file, so it
// is one probe instead of a walk along the bucket.
// Each slot keeps its key's hash, so that a probe compares keys only when the hashes agree.
struct IndexSlot {
  uint64_t hash = 0;
  DictNode* node = nullptr;
};
std::vector<IndexSlot> Newest;
size_t NewestUsed = 0;

size_t SlotOf(const WordKey& key) {
  size_t mask = Newest.size() - 1;
  size_t slot = key.Hash() & mask;
  while (Newest[slot].node != nullptr &&
         (Newest[slot].hash != key.Hash() || Newest[slot].node->Key != key.View()))
    slot = (slot + 1) & mask;
  return slot;
}

void IndexNode(DictNode* node);

void GrowIndex() {
  std::vector<IndexSlot> old = std::move(Newest);
  Newest.assign(old.empty() ? 4096 : old.size() * 2, IndexSlot{});
  NewestUsed = 0;
  for (const IndexSlot& entry : old)
    if (entry.node != nullptr) IndexNode(entry.node);
}

void IndexNode(DictNode* node) {
  if ((NewestUsed + 1) * 4 > Newest.size()) GrowIndex();
  WordKey key(node->Key);
  size_t slot = SlotOf(key);
  if (Newest[slot].node == nullptr) ++NewestUsed;
  Newest[slot] = {key.Hash(), node};
}

std::string_view Cut(std::string_view word) {
  return word.substr(0, kMaxDictWordLength);
}

DictNode*& BucketFor(size_t length) {
  return Buckets[length - 1];
}

// The newest node whose key equals `key` (1 to 20 characters), or null.
DictNode* FindNode(const WordKey& key) {
  return Newest.empty() ? nullptr : Newest[SlotOf(key)].node;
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
  if (DictNode* node = FindNode(WordKey(word))) {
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

namespace {

// The capitals of eight characters at once: a byte from "a" to "z" loses its 0x20 bit;
// bytes above 127 and all others stay.
uint64_t UpCaseEight(uint64_t x) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  uint64_t low7 = x & ~kHigh;
  uint64_t from_a = low7 + (0x80 - 'a') * kOnes;      // high bit set where byte >= 'a'
  uint64_t past_z = low7 + (0x80 - 'z' - 1) * kOnes;  // high bit set where byte > 'z'
  uint64_t lower = from_a & ~past_z & ~x & kHigh;
  return x ^ (lower >> 2);
}

}  // namespace

WordKey::WordKey(std::string_view word) : size_(static_cast<uint8_t>(word.size())) {
  std::memcpy(text_.data(), word.data(), word.size());
  // Eight characters per step, and three multiplications over the zero-padded key for the
  // hash: a key is made for every word of every file.
  std::array<uint64_t, 3> parts;
  std::memcpy(parts.data(), text_.data(), sizeof parts);
  for (uint64_t& part : parts) part = UpCaseEight(part);
  std::memcpy(text_.data(), parts.data(), sizeof parts);
  uint64_t h = size_ ^ parts[0] * 0x9E3779B97F4A7C15ull ^ parts[1] * 0xC2B2AE3D27D4EB4Full ^
               parts[2] * 0x165667B19E3779F9ull;
  hash_ = h ^ (h >> 29) ^ (h >> 41);
}

void LookupWord(std::string_view key, std::string& text) {
  if (key.empty() || key.size() > kMaxDictWordLength) return;
  LookupWord(WordKey(key), text);
}

void LookupWord(const WordKey& key, std::string& text) {
  if (key.View().empty()) return;
  if (const DictNode* node = FindNode(key)) text = node->Output;
}

void ClearDictionary() {
  Buckets.fill(nullptr);
  Newest.clear();
  NewestUsed = 0;
  NodePool.clear();
}

}  // namespace korva
