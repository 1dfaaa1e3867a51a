#include "words/dictionary.h"

#include <algorithm>
#include <array>
#include <bit>
#include <deque>
#include <new>
#include <vector>

#include "common/case_routines.h"
#include "common/error_codes.h"
#include "common/small_copy.h"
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
// power of two in size, at most half full): a lookup runs for every word of every file,
// so it is one probe instead of a walk along the bucket. The table is two arrays: a byte
// per slot, a tag from the hash (0 for an empty slot), and the place of the slot's key in
// IndexKeys. A word missing from the table, the usual case, mostly reads a single tag
// byte, and the 2 KB of tags for the builtin words stay in the fastest cache even while
// the text streams through it.
std::vector<uint8_t> SlotTags;
std::vector<uint32_t> SlotEntries;  // 1 + the place in IndexKeys, IndexNodes and IndexForms
std::vector<WordKey> IndexKeys;
std::vector<DictNode*> IndexNodes;
// The output form of each indexed node, beside its key: a lookup needs nothing else.
std::vector<WordForm> IndexForms;

uint8_t TagOf(const WordKey& key) {
  return static_cast<uint8_t>(key.Hash() >> 56) | 0x80;
}

// The slot of `key`, or the empty slot where it would go. Written on the raw arrays: it
// runs for every word of every file.
size_t SlotOf(const WordKey& key) {
  const uint8_t* tags = SlotTags.data();
  size_t mask = SlotTags.size() - 1;
  uint8_t tag = TagOf(key);
  for (size_t slot = key.Hash() & mask;; slot = (slot + 1) & mask) {
    if (tags[slot] == 0) return slot;
    if (tags[slot] == tag && IndexKeys[SlotEntries[slot] - 1] == key) return slot;
  }
}

void PlaceEntry(size_t entry) {
  const WordKey& key = IndexKeys[entry];
  size_t slot = SlotOf(key);
  SlotTags[slot] = TagOf(key);
  SlotEntries[slot] = static_cast<uint32_t>(entry + 1);
}

void GrowIndex() {
  size_t slots = SlotTags.empty() ? 1024 : SlotTags.size() * 2;
  SlotTags.assign(slots, 0);
  SlotEntries.assign(slots, 0);
  for (size_t entry = 0; entry < IndexKeys.size(); ++entry) PlaceEntry(entry);
}

// The index entry of the newest node whose key equals `key` (1 to 20 characters): 1 + its
// place in IndexNodes and IndexForms, or 0.
uint32_t FindEntry(const WordKey& key) {
  if (SlotTags.empty()) return 0;
  size_t slot = SlotOf(key);
  return SlotTags[slot] == 0 ? 0 : SlotEntries[slot];
}

void IndexNode(DictNode* node) {
  WordKey key(node->Key);
  if (uint32_t entry = FindEntry(key); entry != 0) {
    IndexNodes[entry - 1] = node;
    IndexForms[entry - 1] = WordForm(node->Output);
    return;
  }
  if ((IndexKeys.size() + 1) * 2 > SlotTags.size()) GrowIndex();
  IndexKeys.push_back(key);
  IndexNodes.push_back(node);
  IndexForms.emplace_back(node->Output);
  PlaceEntry(IndexKeys.size() - 1);
}

std::string_view Cut(std::string_view word) {
  return word.substr(0, kMaxDictWordLength);
}

DictNode*& BucketFor(size_t length) {
  return Buckets[length - 1];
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
  if (uint32_t entry = FindEntry(WordKey(word)); entry != 0) {
    IndexNodes[entry - 1]->Output = std::string(word);
    IndexForms[entry - 1] = WordForm(word);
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

// The first eight of the `n` characters at `p` (all of them when there are fewer, zero
// bytes after them) as one number in memory order, read without touching a byte past them.
uint64_t LoadUpToEight(const char* p, size_t n) {
  static_assert(std::endian::native == std::endian::little);
  if (n >= 8) {
    uint64_t all;
    std::memcpy(&all, p, 8);
    return all;
  }
  if (n >= 4) {
    uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    return low | static_cast<uint64_t>(high) << (8 * (n - 4));
  }
  uint64_t bits = 0;
  for (size_t i = 0; i < n; ++i) bits |= static_cast<uint64_t>(static_cast<uint8_t>(p[i])) << 8 * i;
  return bits;
}

}  // namespace

WordKey::WordKey(std::string_view word) : size_(static_cast<uint8_t>(word.size())) {
  // Built in registers, eight characters per step, with a multiplication per eight for the
  // hash: a key is made for every word of every file, and most words have eight or fewer.
  const char* p = word.data();
  size_t n = word.size();
  parts_[0] = UpCaseEight(LoadUpToEight(p, n));
  if (n > 8) parts_[1] = UpCaseEight(LoadUpToEight(p + 8, n - 8));
  if (n > 16) parts_[2] = UpCaseEight(LoadUpToEight(p + 16, n - 16));
  hash_ = HashOf(size_, parts_);
}

void LookupWord(std::string_view key, std::string& text) {
  if (key.empty() || key.size() > kMaxDictWordLength) return;
  if (const WordForm* form = LookupWord(WordKey(key))) text = form->View();
}

const WordForm* LookupWord(const WordKey& key) {
  if (key.View().empty()) return nullptr;
  uint32_t entry = FindEntry(key);
  return entry == 0 ? nullptr : &IndexForms[entry - 1];
}

WordForm::WordForm(std::string_view text) {
  std::copy(text.begin(), text.end(), bytes_.begin());
  bytes_[kSizeAt] = static_cast<char>(text.size());
}

void ClearDictionary() {
  Buckets.fill(nullptr);
  SlotTags.clear();
  SlotEntries.clear();
  IndexKeys.clear();
  IndexNodes.clear();
  IndexForms.clear();
  NodePool.clear();
}

}  // namespace korva
