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
#include "words/builtin_tables.h"
#include "words/list_file_reader.h"
#include "words/structure_words.h"

namespace korva {

namespace {

std::string_view Cut(std::string_view word) {
  return word.substr(0, kMaxDictWordLength);
}

std::string CasedForm(std::string_view word, CaseMode mode) {
  if (mode == kUpperCase) return UpperCase(word);
  if (mode == kLowerCase) return LowerCase(word);
  return std::string(word);
}

struct TableCase {
  WordTable table;
  CaseMode mode;
};

}  // namespace

void Dictionary::PlaceEntry(size_t entry) {
  const WordKey& key = index_keys_[entry];
  size_t slot = SlotOf(key);
  slot_tags_[slot] = TagOf(key);
  slot_entries_[slot] = static_cast<uint32_t>(entry + 1);
}

void Dictionary::GrowIndex() {
  size_t slots = slot_tags_.empty() ? 1024 : slot_tags_.size() * 2;
  slot_tags_.assign(slots, 0);
  slot_entries_.assign(slots, 0);
  for (size_t entry = 0; entry < index_keys_.size(); ++entry) PlaceEntry(entry);
}

void Dictionary::IndexNode(DictNode* node) {
  WordKey key(node->Key);
  if (uint32_t entry = FindEntry(key); entry != 0) {
    index_nodes_[entry - 1] = node;
    index_forms_[entry - 1] = WordForm(node->Output);
    return;
  }
  IndexKey(key, node, 0);
}

// A new entry: the node's form, or none for a structure word that is no node's.
void Dictionary::IndexKey(const WordKey& key, DictNode* node, uint8_t mark) {
  if ((index_keys_.size() + 1) * 2 > slot_tags_.size()) GrowIndex();
  index_keys_.push_back(key);
  index_nodes_.push_back(node);
  index_forms_.push_back(node == nullptr ? WordForm() : WordForm(node->Output));
  index_marks_.push_back(mark);
  PlaceEntry(index_keys_.size() - 1);
}

void Dictionary::AddWord(std::string_view word, CaseMode mode) {
  word = Cut(word);
  if (word.empty()) return;
  DictNode& node = node_pool_.emplace_back();
  node.Key = UpperCase(word);
  node.Output = CasedForm(word, mode);
  DictNode*& head = buckets_[word.size() - 1];
  node.Next = head;
  head = &node;
  IndexNode(&node);
}

// An own word replaces the form of the node lookups would find, or becomes a new node.
void Dictionary::AddOwnWord(std::string_view word) {
  word = Cut(word);
  if (uint32_t entry = FindEntry(WordKey(word)); entry != 0 && index_nodes_[entry - 1] != nullptr) {
    index_nodes_[entry - 1]->Output = std::string(word);
    index_forms_[entry - 1] = WordForm(word);
  } else {
    AddWord(word, kMixedCase);
  }
}

uint8_t Dictionary::ReadOwnWords(DiskInterface& disk, const std::string& path, bool wide_word_chars,
                                 uint16_t* io_error) {
  ListFile file(disk);
  file.OpenRead(HostPath(path));
  uint16_t code = disk.IoResult();
  // A name that is no file (a directory, a device) or one this user may not read: the I/O
  // message says so, where the DOS table has no word for it.
  if (code == kAccessDenied) *io_error = code;
  if (code != 0) return code == kAccessDenied ? 0 : static_cast<uint8_t>(code);
  ListWordReader words(wide_word_chars);
  std::string line;
  while (ReadListLine(file, line))
    for (std::string word = words.Next(line, 1); !word.empty(); word = words.Next(line, 1))
      AddOwnWord(word);
  file.Close();
  // A read failure halfway would silently drop the rest of the list: it is a failure.
  *io_error = disk.IoResult();
  return 0;
}

DictionaryFailure Dictionary::Build(DiskInterface& disk, bool convert_words,
                                    const std::string& own_words_file, const WordCases& cases,
                                    bool wide_word_chars) {
  // Procedures first: of two tables that hold the same word, the later one's case wins.
  const std::array<TableCase, 5> tables{{{ProcedureWords, cases.Procedure},
                                         {FunctionWords, cases.Function},
                                         {ReservedWords, cases.Reserved},
                                         {TypeWords, cases.Type},
                                         {VariableWords, cases.Variable}}};
  DictionaryFailure failure;
  try {
    Clear();
    if (convert_words)
      for (const TableCase& t : tables)
        for (std::string_view entry : t.table) AddWord(entry, t.mode);
    if (!own_words_file.empty())
      failure.dos_error = ReadOwnWords(disk, own_words_file, wide_word_chars, &failure.io_error);
  } catch (const std::bad_alloc&) {
    failure.dos_error = static_cast<int16_t>(kNotEnoughMemory);
  }
  return failure;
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

void Dictionary::Lookup(std::string_view key, std::string& text) const {
  if (key.empty() || key.size() > kMaxDictWordLength) return;
  if (const WordForm* form = Find(WordKey(key))) text = form->View();
}

WordForm::WordForm(std::string_view text) {
  std::copy(text.begin(), text.end(), bytes_.begin());
  bytes_[kSizeAt] = static_cast<char>(text.size());
}

void Dictionary::Clear() {
  buckets_.fill(nullptr);
  slot_tags_.clear();
  slot_entries_.clear();
  index_keys_.clear();
  index_nodes_.clear();
  index_forms_.clear();
  index_marks_.clear();
  node_pool_.clear();
  for (size_t i = 0; i < kStructureWords.size(); ++i)
    IndexKey(WordKey(kStructureWords[i]), nullptr, static_cast<uint8_t>(i + 1));
}

const Dictionary& NoWords() {
  static const Dictionary empty;
  return empty;
}

}  // namespace korva
