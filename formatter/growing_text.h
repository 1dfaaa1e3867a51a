// A text that one thread writes while others read it as it grows: the buffer between a run
// and the checks that consume its output as it comes, so that they run beside it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/disk_interface.h"

namespace korva {

class GrowingText {
 public:
  // Room for `n` bytes at once, so that a text about that size grows without copies.
  void Reserve(size_t n);
  // Readers wait until the text parts from `original` (a byte differs, or it ends
  // elsewhere); a text that ends equal to it reads as empty. So the steps that read a run's
  // output have no work when the run gives its input back. Called before the first Append;
  // `original` outlives the text.
  void HoldWhileEqualTo(std::string_view original);
  // Appends `n` bytes and wakes the readers.
  void Append(const char* data, size_t n);
  // No more bytes follow; readers get the end once they have read everything.
  void Finish();
  // Copies up to `n` bytes from `offset` into `out`, waiting while none are there and the
  // text is not finished; returns how many (0 at the end).
  size_t ReadAt(size_t offset, char* out, size_t n);
  // The whole text, once Finish was called; the text is empty afterwards.
  std::string Take();

  // A handle that appends what it is given and finishes the text when it closes (also when
  // it is destroyed unclosed, so that no reader waits forever).
  std::unique_ptr<FileHandle> Writer();
  // A handle that reads the text from its start, waiting for it as it grows.
  std::unique_ptr<FileHandle> Reader();

 private:
  std::mutex mutex_;
  std::condition_variable grown_;
  std::string text_;
  bool finished_ = false;
  bool held_ = false;  // equal to original_ so far
  std::string_view original_;
};

}  // namespace korva
