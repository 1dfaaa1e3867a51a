#include "formatter/checks_beside.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/error_codes.h"
#include "formatter/char_io.h"
#include "formatter/fixed_point.h"
#include "formatter/growing_text.h"
#include "formatter/pass_run.h"
#include "formatter/token_guard.h"
#include "platform/cpu_cores.h"

namespace korva {

namespace {

// A bounded buffer between two passes: the writer waits while it is full, the reader while
// it is empty. A reader that is done (its pass ended) lets the writer run on, discarding.
class BytePipe {
 public:
  static constexpr size_t kCapacity = 256 * 1024;

  // False once the reader is gone: what is left is discarded.
  bool Write(const char* data, size_t n) {
    while (n > 0) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return reader_gone_ || size_ < kCapacity; });
      if (reader_gone_) return false;
      size_t count = std::min(n, kCapacity - size_);
      for (size_t done = 0; done < count;) {
        size_t at = (start_ + size_) % kCapacity;
        size_t run = std::min(count - done, kCapacity - at);
        std::memcpy(ring_.data() + at, data + done, run);
        size_ += run;
        done += run;
      }
      data += count;
      n -= count;
      lock.unlock();
      changed_.notify_all();
    }
    return true;
  }
  size_t Read(char* out, size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return writer_done_ || size_ > 0; });
    size_t count = std::min({n, size_, kCapacity - start_});
    std::memcpy(out, ring_.data() + start_, count);
    start_ = (start_ + count) % kCapacity;
    size_ -= count;
    lock.unlock();
    changed_.notify_all();
    return count;
  }
  void WriterDone() { Set(writer_done_); }
  void ReaderGone() { Set(reader_gone_); }

 private:
  void Set(bool& flag) {
    {
      std::lock_guard lock(mutex_);
      flag = true;
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char> ring_ = std::vector<char>(kCapacity);
  size_t start_ = 0;
  size_t size_ = 0;
  bool writer_done_ = false;
  bool reader_gone_ = false;
};

// The ends of a pipe; each tells the other side when it is closed or dropped, so that no
// thread waits for a partner that has stopped.
// `stops`: a write fails once the reader is gone, so that a pass nobody reads ends early.
class PipeWriter : public FileHandle {
 public:
  explicit PipeWriter(BytePipe& pipe, bool stops = false) : pipe_(pipe), stops_(stops) {}
  ~PipeWriter() override { Close(); }
  long Read(char*, size_t) override { return -static_cast<long>(kAccessDenied); }
  uint16_t Write(const char* buf, size_t n) override {
    return pipe_.Write(buf, n) || !stops_ ? 0 : kDiskWriteError;
  }
  uint16_t Close() override {
    pipe_.WriterDone();
    return 0;
  }

 private:
  BytePipe& pipe_;
  bool stops_;
};

// The first pass's output read again: the pass runs once more, on a thread of its own, over
// a reader of its input of its own, into a pipe of its own. A failure of that pass reads as a
// failed read, never as an early end.
class FirstPassAgain : public FileHandle {
 public:
  // Throws std::system_error where the thread cannot start.
  FirstPassAgain(std::unique_ptr<FileHandle> source, const FormatOptions& options)
      : thread_([this, from = std::move(source), &options]() mutable {
          try {
            MemoryOnlyDisk disk;
            auto into = std::make_unique<PipeWriter>(pipe_, true);
            failed_ = RunPassBetween(disk, std::move(from), std::move(into), options, 1) != 0;
          } catch (...) {
            failed_ = true;  // no memory
          }
          pipe_.WriterDone();
        }) {}
  ~FirstPassAgain() override {
    pipe_.ReaderGone();
    if (thread_.joinable()) thread_.join();
  }
  long Read(char* buf, size_t n) override {
    size_t got = pipe_.Read(buf, n);
    if (got > 0) return static_cast<long>(got);
    // The end is only the end once the pass has ended well.
    if (thread_.joinable()) thread_.join();
    return failed_ ? -static_cast<long>(kDiskReadError) : 0;
  }
  uint16_t Write(const char*, size_t) override { return kAccessDenied; }
  uint16_t Close() override { return 0; }

 private:
  BytePipe pipe_;
  bool failed_ = false;
  std::thread thread_;  // last: it starts once the rest stands
};

// `again`: a reader of the first pass's input, when this pipe carries that pass's output,
// so that the pipe can be read again (FirstPassAgain); null for the other pipes.
class PipeReader : public FileHandle {
 public:
  PipeReader(BytePipe& pipe, std::shared_ptr<FileHandle> again, const FormatOptions& options)
      : pipe_(pipe), again_(std::move(again)), options_(options) {}
  ~PipeReader() override { Close(); }
  long Read(char* buf, size_t n) override { return static_cast<long>(pipe_.Read(buf, n)); }
  uint16_t Write(const char*, size_t) override { return kAccessDenied; }
  uint16_t Close() override {
    pipe_.ReaderGone();
    return 0;
  }
  std::unique_ptr<FileHandle> ReadAgain() override {
    std::unique_ptr<FileHandle> source = again_ ? again_->ReadAgain() : nullptr;
    if (source == nullptr) return source;
    try {
      return std::make_unique<FirstPassAgain>(std::move(source), options_);
    } catch (const std::system_error&) {
      return nullptr;
    }
  }

 private:
  BytePipe& pipe_;
  std::shared_ptr<FileHandle> again_;
  const FormatOptions& options_;
};

// The threads of the checks. A step takes its handles along, so that a thread that cannot
// start drops them at once and its partners end; every thread is joined before anything is
// answered, also when the caller unwinds.
class Steps {
 public:
  ~Steps() { JoinAll(); }
  template <typename Step>
  void Start(Step step) {
    try {
      threads_.emplace_back([this, step = std::move(step)]() mutable {
        try {
          step();
        } catch (...) {
          failed_ = true;  // no memory: its handles unwind and end its partners
        }
      });
    } catch (const std::system_error&) {
      failed_ = true;
    }
  }
  void JoinAll() {
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }
  bool failed() const { return failed_; }
  void Fail() { failed_ = true; }

 private:
  std::vector<std::thread> threads_;
  std::atomic<bool> failed_{false};
};

// Starts the passes of one run from `source`: each pass but the last writes a pipe of its
// own in `pipes`, the last writes `sink`.
void StartRun(Steps& steps, std::list<BytePipe>& pipes, std::unique_ptr<FileHandle> source,
              std::unique_ptr<FileHandle> sink, const FormatOptions& options) {
  uint8_t passes = PassCountOf(options);
  std::shared_ptr<FileHandle> again = source->ReadAgain();
  for (uint8_t pass_no = 1; pass_no <= passes; ++pass_no) {
    std::unique_ptr<FileHandle> into;
    std::unique_ptr<FileHandle> next;
    if (pass_no == passes) {
      into = std::move(sink);
    } else {
      BytePipe& pipe = pipes.emplace_back();
      into = std::make_unique<PipeWriter>(pipe);
      next = std::make_unique<PipeReader>(pipe, pass_no == 1 ? again : nullptr, options);
    }
    steps.Start(
        [&steps, from = std::move(source), into = std::move(into), &options, pass_no]() mutable {
          MemoryOnlyDisk disk;
          // A pass that fails (its input could not be read again) makes the runs mean nothing.
          if (RunPassBetween(disk, std::move(from), std::move(into), options, pass_no) != 0)
            steps.Fail();
        });
    source = std::move(next);
  }
}

// True when `actual` reads exactly what `expected` reads.
bool SameStreams(FileHandle& expected, FileHandle& actual) {
  constexpr size_t kBlock = 1 << 16;
  std::vector<char> a(kBlock);
  std::vector<char> b(kBlock);
  size_t a_pos = 0, a_len = 0, b_pos = 0, b_len = 0;
  for (;;) {
    if (a_pos == a_len) {
      long got = expected.Read(a.data(), kBlock);
      a_pos = 0;
      a_len = got > 0 ? static_cast<size_t>(got) : 0;
    }
    if (b_pos == b_len) {
      long got = actual.Read(b.data(), kBlock);
      b_pos = 0;
      b_len = got > 0 ? static_cast<size_t>(got) : 0;
    }
    if (a_len == 0 || b_len == 0) return a_len == 0 && b_len == 0;
    size_t n = std::min(a_len - a_pos, b_len - b_pos);
    if (std::memcmp(a.data() + a_pos, b.data() + b_pos, n) != 0) return false;
    a_pos += n;
    b_pos += n;
  }
}

#ifdef KORVA_TEST_HOOKS
bool test_rule = false;
size_t test_from = 0;
#endif

}  // namespace

#ifdef KORVA_TEST_HOOKS
void SetChecksBesideFromForTesting(size_t bytes) {
  test_rule = true;
  test_from = bytes;
}

void ResetChecksBesideForTesting() {
  test_rule = false;
}
#endif

bool ChecksFitBeside(size_t bytes, const CoreLease& spare) {
#ifdef KORVA_TEST_HOOKS
  // A planted fault counts the pieces in the order the steps in turn make them.
  if (TestPassDamage.times > 0) return false;
  if (test_rule) return bytes >= test_from;
#endif
  return bytes >= kChecksBesideFrom && spare.count() > 0;
}

ChecksBeside RunsWithChecksBeside(std::string_view program, const FormatOptions& options,
                                  size_t count, bool guard) {
  ChecksBeside result;
  result.runs.resize(count);
  std::list<GrowingText> outputs;  // of every run but the last
  std::list<BytePipe> pipes;
  {
    Steps steps;
    std::unique_ptr<FileHandle> source = ViewReader(program);
    GrowingText* previous = nullptr;
    for (size_t r = 0; r < count; ++r) {
      RunBeside& run = result.runs[r];
      if (r + 1 == count) {
        // The last run's output is compared with its predecessor's as both come, and kept
        // only from where they part.
        StartRun(steps, pipes, std::move(source),
                 ComparingSink([previous] { return previous->Reader(); },
                               [&run] { return MemoryWriter(&run.text); }, &run.gives_back),
                 options);
        break;
      }
      GrowingText& output = outputs.emplace_back();
      // A first run that gives the program back leaves the rest no work.
      if (r == 0) output.HoldWhileEqualTo(program);
      // Formatting keeps a text about its size: room for a little more saves the copies.
      output.Reserve(program.size() + program.size() / 4);
      StartRun(steps, pipes, std::move(source), output.Writer(), options);
      if (previous != nullptr)
        steps.Start([&run, before = previous->Reader(), after = output.Reader()] {
          run.gives_back = SameStreams(*before, *after);
        });
      if (guard)
        steps.Start([&run, &output, program] {
          run.same_program =
              CompareTokens([program] { return ViewReader(program); },
                            [&output] { return output.Reader(); }, [] { return kAccessDenied; })
                  .same;
        });
      source = output.Reader();
      previous = &output;
    }
    steps.JoinAll();
    result.ran = !steps.failed();
  }
  if (!result.ran) return result;
  auto output = outputs.begin();
  for (size_t r = 0; r + 1 < count; ++r, ++output) result.runs[r].text = output->Take();
  return result;
}

}  // namespace korva
