// The temporary files a run has made and not yet given away, kept where a signal handler can
// erase them: fixed slots, each filled before it is marked ready, read without allocating.
// The tasks of a pool note their files in one registry, taking turns to fill its slots.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace korva {

class TempRegistry {
 public:
  // Files noted at once at most: a few for each file that a task of a pool formats.
  static constexpr int kSlots = 64;

  TempRegistry() = default;
  ~TempRegistry();  // forgets all, erasing nothing
  TempRegistry(const TempRegistry&) = delete;
  TempRegistry& operator=(const TempRegistry&) = delete;

  // Notes `path` (relative to the current directory, or absolute) as a temporary file that
  // is about to be created; returns the descriptor of its directory to create it in
  // (AT_FDCWD for a plain name), or -1 when it cannot be noted. With `dir_fd` (not -1) the
  // file lies in that open directory, whatever its name leads to by now.
  int Add(const std::string& path, int dir_fd = -1);
  // Forgets `path` (erased, renamed or not created after all); unknown paths are ignored.
  void Remove(const std::string& path);
  // Erases every noted file and forgets it. Async-signal-safe when `from_signal` is true
  // (then it only unlinks, leaving the slots for the dying process).
  void EraseAll(bool from_signal = false);

 private:
  static constexpr int kNameMax = 256;
  struct Slot {
    std::atomic<bool> ready{false};
    int dir_fd = -1;
    char name[kNameMax] = {};
  };
  Slot slots_[kSlots];
  std::mutex filling_;  // Add and Remove; a signal handler reads the slots without it
};

// The last part of `path`: what follows its last "/".
std::string BaseName(const std::string& path);
// What comes before that part, without the "/"; "." when there is none, "/" for the root.
std::string DirName(const std::string& path);

}  // namespace korva
