// The word dictionary: maps a word, without regard to letter case, to the form the
// formatter writes. Built once per run, read-only afterwards.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/case_routines.h"
#include "common/piece_text.h"
#include "common/small_copy.h"
#include "platform/disk_interface.h"
#include "words/word_cases.h"

namespace korva {

inline constexpr size_t kMaxDictWordLength = 20;

// One dictionary entry; nodes of equal key length share a bucket, the newest at its head.
struct DictNode {
  std::string Key;           // the word in upper case, 1 to 20 characters
  std::string Output;        // the form written for a source word whose upper case is Key
  DictNode* Next = nullptr;  // the following (older) node of the same bucket
};

// A word of at most 20 characters in capitals, as the dictionary compares it, with the hash
// that places it: computed once per word, while it is copied.
class WordKey {
 public:
  WordKey() = default;                      // the key of the empty text, which no word has
  explicit WordKey(std::string_view word);  // at most kMaxDictWordLength characters
  // The same key for a word of letters and underscores only (as the format pass collects
  // them), read in whole groups of eight characters, which the slack of a piece text
  // allows: no branch depends on the length of the word.
  explicit WordKey(const PieceText& word)
      : parts_(IdentifierGroups(word)),
        size_(static_cast<uint8_t>(word.size())),
        hash_(HashOf(size_, parts_)) {}
  std::string_view View() const { return {reinterpret_cast<const char*>(parts_.data()), size_}; }
  uint64_t Hash() const { return hash_; }
  bool operator==(const WordKey& other) const {
    return hash_ == other.hash_ && size_ == other.size_ && parts_[0] == other.parts_[0] &&
           parts_[1] == other.parts_[1] && parts_[2] == other.parts_[2];
  }

 private:
  // One factor per group of eight characters of a key, for its hash.
  static constexpr std::array<uint64_t, 3> kHashFactors{
      0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull};

  // For an identifier of n characters (the index), per group of eight: the bytes of the
  // word without their 0x20 bit, which turns small letters into capitals and leaves
  // capitals and "_" as they are; the bytes after the word cleared.
  static constexpr auto kIdentifierMasks = [] {
    std::array<std::array<uint64_t, 3>, kMaxDictWordLength + 1> masks{};
    for (size_t n = 0; n <= kMaxDictWordLength; ++n)
      for (size_t i = 0; i < 3; ++i) {
        size_t have = n > 8 * i ? std::min<size_t>(n - 8 * i, 8) : 0;
        uint64_t keep = have == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * have)) - 1;
        masks[n][i] = keep & 0xDFDFDFDFDFDFDFDFull;
      }
    return masks;
  }();

  // One multiplication per group of eight characters, independent of each other so that
  // they run side by side; the shifts bring the well-mixed high bits down to the slot.
  static uint64_t HashOf(uint8_t size, const std::array<uint64_t, 3>& parts) {
    uint64_t h =
        size + parts[0] * kHashFactors[0] + parts[1] * kHashFactors[1] + parts[2] * kHashFactors[2];
    return h ^ (h >> 29) ^ (h >> 41);
  }

  static std::array<uint64_t, 3> IdentifierGroups(const PieceText& word) {
    static_assert(kCopySlack >= 24);
    const std::array<uint64_t, 3>& masks = kIdentifierMasks[word.size()];
    std::array<uint64_t, 3> groups;
    std::memcpy(groups.data(), word.data(), sizeof groups);
    for (size_t i = 0; i < 3; ++i) groups[i] &= masks[i];
    return groups;
  }

  std::array<uint64_t, 3> parts_{};  // the characters, zero after the word
  uint8_t size_ = 0;
  uint64_t hash_ = 0;
};

// The form a word is written in, kept so that it is copied in one block (CopyPadded).
class WordForm {
 public:
  WordForm() = default;
  explicit WordForm(std::string_view text);  // at most kMaxDictWordLength characters
  size_t size() const { return static_cast<uint8_t>(bytes_[kSizeAt]); }
  // The text, readable for kCopySlack bytes from its start.
  const char* data() const { return bytes_.data(); }
  std::string_view View() const { return {data(), size()}; }

 private:
  static constexpr size_t kSizeAt = kCopySlack - 1;  // the last byte holds the length
  static_assert(kMaxDictWordLength < kSizeAt);
  std::array<char, kCopySlack> bytes_{};
};

// What one look-up tells of a word: the form it is written in (null when it has none) and
// its mark, 1 + its place in kStructureWords (0 for any other word).
struct WordFacts {
  const WordForm* form = nullptr;
  uint8_t mark = 0;
};

// Why a dictionary could not be built; both 0 when it was.
struct DictionaryFailure {
  int16_t dos_error = 0;  // the failed opening of the own-words file, or 8: no memory
  uint16_t io_error = 0;  // reading the opened own-words file failed
  bool Any() const { return dos_error != 0 || io_error != 0; }
};

// The words of one style, built once and read-only afterwards: lookups from many threads
// at once are safe. Every dictionary, an empty one too, knows the structure words' marks.
class Dictionary {
 public:
  Dictionary() { Clear(); }
  Dictionary(const Dictionary&) = delete;  // the index points into the node pool
  Dictionary& operator=(const Dictionary&) = delete;

  // Fills the dictionary from the builtin tables (when `convert_words`) and the own-words
  // file (when `own_words_file` is not empty), after emptying it. `wide_word_chars`: the
  // own words split as configuration lines do (one was read before).
  DictionaryFailure Build(DiskInterface& disk, bool convert_words,
                          const std::string& own_words_file, const WordCases& cases,
                          bool wide_word_chars = false);

  // The output form for a key made already, or null when no node has that key.
  const WordForm* Find(const WordKey& key) const {
    if (key.View().empty()) return nullptr;
    return Look(key).form;
  }
  // The form and the mark of a key of 1 to 20 characters, by one probe of the index.
  WordFacts Look(const WordKey& key) const {
    uint32_t entry = FindEntry(key);
    if (entry == 0) return {};
    const WordForm& form = index_forms_[entry - 1];
    return {form.size() == 0 ? nullptr : &form, index_marks_[entry - 1]};
  }
  // When a node's key equals `key` (upper case already), sets `text` to its output form;
  // otherwise leaves `text` unchanged. Keys longer than 20 characters are never found.
  void Lookup(std::string_view key, std::string& text) const;
  // Empties the dictionary of words; the structure words keep their marks.
  void Clear();

 private:
  void AddWord(std::string_view word, CaseMode mode);
  void AddOwnWord(std::string_view word);
  void IndexNode(DictNode* node);
  void IndexKey(const WordKey& key, DictNode* node, uint8_t mark);
  void PlaceEntry(size_t entry);
  void GrowIndex();
  uint8_t ReadOwnWords(DiskInterface& disk, const std::string& path, bool wide_word_chars,
                       uint16_t* io_error);

  static uint8_t TagOf(const WordKey& key) { return static_cast<uint8_t>(key.Hash() >> 56) | 0x80; }
  // The slot of `key`, or the empty slot where it would go. Written on the raw arrays: it
  // runs for every word of every file.
  size_t SlotOf(const WordKey& key) const {
    const uint8_t* tags = slot_tags_.data();
    size_t mask = slot_tags_.size() - 1;
    uint8_t tag = TagOf(key);
    for (size_t slot = key.Hash() & mask;; slot = (slot + 1) & mask) {
      if (tags[slot] == 0) return slot;
      if (tags[slot] == tag && index_keys_[slot_entries_[slot] - 1] == key) return slot;
    }
  }
  // The index entry of the newest node whose key equals `key` (1 to 20 characters): 1 + its
  // place in index_nodes_ and index_forms_, or 0.
  uint32_t FindEntry(const WordKey& key) const {
    if (slot_tags_.empty()) return 0;
    size_t slot = SlotOf(key);
    return slot_tags_[slot] == 0 ? 0 : slot_entries_[slot];
  }

  // Nodes sit in a deque so that their addresses stay fixed while the buckets link them;
  // they are released only as a whole.
  std::deque<DictNode> node_pool_;
  // One list head per key length 1 to 20: a lookup only compares keys of its own length.
  std::array<DictNode*, kMaxDictWordLength> buckets_{};

  // The head-most node of each key, kept beside the buckets in an open-addressing table (a
  // power of two in size, at most half full): a lookup runs for every word of every file,
  // so it is one probe instead of a walk along the bucket. The table is two arrays: a byte
  // per slot, a tag from the hash (0 for an empty slot), and the place of the slot's key in
  // index_keys_. A word missing from the table, the usual case, mostly reads a single tag
  // byte, and the 2 KB of tags for the builtin words stay in the fastest cache even while
  // the text streams through it.
  std::vector<uint8_t> slot_tags_;
  std::vector<uint32_t> slot_entries_;  // 1 + the place in the three index arrays
  std::vector<WordKey> index_keys_;
  std::vector<DictNode*> index_nodes_;  // null for a structure word that is no node's
  std::vector<uint8_t> index_marks_;    // the marks of WordFacts
  // The output form of each indexed node, beside its key: a lookup needs nothing else. A
  // structure word that is no node's has the empty form.
  std::vector<WordForm> index_forms_;
};

// A dictionary in which no word is found.
const Dictionary& NoWords();

}  // namespace korva
