#include "formatter/fixed_point.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string_view>

#include "common/error_codes.h"
#include "formatter/format_file.h"

namespace korva {

namespace {

using Opener = std::function<std::unique_ptr<FileHandle>()>;

// Reads a text that outlives it, without copying it.
class ViewReader : public FileHandle {
 public:
  explicit ViewReader(std::string_view text) : text_(text) {}
  long Read(char* buf, size_t n) override {
    size_t count = std::min(n, text_.size());
    std::memcpy(buf, text_.data(), count);
    text_.remove_prefix(count);
    return static_cast<long>(count);
  }
  uint16_t Write(const char*, size_t) override { return kAccessDenied; }
  uint16_t Close() override { return 0; }

 private:
  std::string_view text_;
};

constexpr char kCtrlZ = 26;

// The program text of a text: its characters before the first Ctrl-Z. A pass reads no
// further, so two texts alike up to there, with nothing but Ctrl-Z after it, format alike.
// `*clean` turns false when something else follows.
bool OnlyCtrlZ(const char* at, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (at[i] != kCtrlZ) return false;
  return true;
}

// Reads the program text of what `inner` reads.
class ProgramTextReader : public FileHandle {
 public:
  ProgramTextReader(std::unique_ptr<FileHandle> inner, bool* clean)
      : inner_(std::move(inner)), clean_(clean) {}
  long Read(char* buf, size_t n) override {
    if (ended_) return 0;
    long got = inner_->Read(buf, n);
    if (got <= 0) return got;
    const char* end = static_cast<const char*>(std::memchr(buf, kCtrlZ, got));
    if (end == nullptr) return got;
    ended_ = true;
    size_t kept = static_cast<size_t>(end - buf);
    if (!OnlyCtrlZ(end, got - kept)) *clean_ = false;
    // What follows must be Ctrl-Z too.
    for (long more; *clean_ && (more = inner_->Read(buf, n)) != 0;) {
      if (more < 0) return more;
      if (!OnlyCtrlZ(buf, more)) *clean_ = false;
    }
    return static_cast<long>(kept);
  }
  uint16_t Write(const char*, size_t) override { return kAccessDenied; }
  uint16_t Close() override { return inner_->Close(); }

 private:
  std::unique_ptr<FileHandle> inner_;
  bool* clean_;
  bool ended_ = false;
};

// Hands the program text of what a pass writes on to `inner`.
class ProgramTextWriter : public FileHandle {
 public:
  ProgramTextWriter(std::unique_ptr<FileHandle> inner, bool* clean)
      : inner_(std::move(inner)), clean_(clean) {}
  long Read(char*, size_t) override { return -static_cast<long>(kAccessDenied); }
  uint16_t Write(const char* buf, size_t n) override {
    if (ended_) {
      if (!OnlyCtrlZ(buf, n)) *clean_ = false;
      return 0;
    }
    const char* end = static_cast<const char*>(std::memchr(buf, kCtrlZ, n));
    if (end == nullptr) return inner_->Write(buf, n);
    ended_ = true;
    size_t kept = static_cast<size_t>(end - buf);
    if (!OnlyCtrlZ(end, n - kept)) *clean_ = false;
    return inner_->Write(buf, kept);
  }
  uint16_t Close() override { return inner_->Close(); }

 private:
  std::unique_ptr<FileHandle> inner_;
  bool* clean_;
  bool ended_ = false;
};

// Takes what a pass writes, compares it with what `expected` reads as it comes, and hands it
// on to `copy` when there is one: the verification keeps no text, only a block of each.
class ComparingWriter : public FileHandle {
 public:
  ComparingWriter(std::unique_ptr<FileHandle> expected, bool* same,
                  std::unique_ptr<FileHandle> copy = nullptr)
      : expected_(std::move(expected)), copy_(std::move(copy)), same_(same) {
    *same_ = true;
  }
  long Read(char*, size_t) override { return -static_cast<long>(kAccessDenied); }
  uint16_t Write(const char* buf, size_t n) override {
    if (copy_)
      if (uint16_t code = copy_->Write(buf, n)) return code;
    while (*same_ && n > 0) {
      if (pos_ == filled_)
        if (uint16_t code = Refill()) return code;
      size_t count = std::min(n, filled_ - pos_);
      if (count == 0 || std::memcmp(buf, block_.data() + pos_, count) != 0) *same_ = false;
      pos_ += count;
      buf += count;
      n -= count;
    }
    return 0;
  }
  uint16_t Close() override {
    uint16_t code = 0;
    // The expected text must end where the written one does.
    if (*same_ && pos_ == filled_) code = Refill();
    if (*same_ && pos_ < filled_) *same_ = false;
    uint16_t closed = expected_->Close();
    uint16_t copied = copy_ ? copy_->Close() : 0;
    return code ? code : closed ? closed : copied;
  }

 private:
  uint16_t Refill() {
    long got = expected_->Read(block_.data(), block_.size());
    if (got < 0) return static_cast<uint16_t>(-got);
    pos_ = 0;
    filled_ = static_cast<size_t>(got);
    return 0;
  }

  std::unique_ptr<FileHandle> expected_;
  std::unique_ptr<FileHandle> copy_;
  bool* same_;
  std::array<char, 1 << 15> block_;
  size_t pos_ = 0;
  size_t filled_ = 0;
};

// Whether a run gives back the text that `open` reads, known without building its result:
// true when the format pass gives it back and, with wrapping, the wrap pass gives back its
// program text (the third pass, the first one again, then reads what the first one read).
// False says nothing; `*code` takes a failure's code.
bool PassesKeep(DiskInterface& disk, const Opener& open, const FormatOptions& options,
                uint16_t* code) {
  uint8_t last_pass = PassCountOf(options) == 1 ? 1 : 2;
  for (uint8_t pass_no = 1; pass_no <= last_pass; ++pass_no) {
    bool same = false;
    bool clean = true;
    std::unique_ptr<FileHandle> source = open();
    std::unique_ptr<FileHandle> expected = source ? open() : nullptr;
    std::unique_ptr<FileHandle> sink;
    if (expected && pass_no == 1) {
      sink = std::make_unique<ComparingWriter>(std::move(expected), &same);
    } else if (expected) {
      auto program_text = std::make_unique<ProgramTextReader>(std::move(expected), &clean);
      sink = std::make_unique<ProgramTextWriter>(
          std::make_unique<ComparingWriter>(std::move(program_text), &same), &clean);
    }
    *code = RunPassBetween(disk, std::move(source), std::move(sink), options, pass_no);
    if (*code != 0 || !same || !clean) return false;
  }
  return true;
}

// One run of all passes from `name` to a file of `temps`, whose name it returns, compared
// with `name` as it is written. Each pass reads the file the pass before wrote.
uint16_t RunIntoTemp(DiskInterface& disk, const std::string& name, const FormatOptions& options,
                     const std::array<std::string, 2>& temps, bool* same, std::string* result) {
  uint8_t pass_count = PassCountOf(options);
  std::string input = name;
  for (uint8_t pass_no = 1; pass_no <= pass_count; ++pass_no) {
    const std::string& output = temps[pass_no % 2];
    std::unique_ptr<FileHandle> source = disk.OpenRead(input);
    std::unique_ptr<FileHandle> sink = source ? disk.CreateExclusive(output) : nullptr;
    if (sink && pass_no == pass_count) {
      std::unique_ptr<FileHandle> expected = disk.OpenRead(name);
      sink = expected
                 ? std::make_unique<ComparingWriter>(std::move(expected), same, std::move(sink))
                 : nullptr;
    }
    if (uint16_t code = RunPassBetween(disk, std::move(source), std::move(sink), options, pass_no))
      return code;
    if (input != name) {
      disk.Erase(input);
      if (uint16_t code = disk.IoResult()) return code;
    }
    input = output;
  }
  *result = input;
  return 0;
}

// `name`, a private file, gets the text of `temp` in one step.
uint16_t ReplaceWith(DiskInterface& disk, const std::string& name, const std::string& temp) {
  disk.Replace(temp, name);
  return disk.IoResult();
}

}  // namespace

SettledText FormatSettled(const std::string& text, const FormatOptions& options) {
  MemoryOnlyDisk disk;
  std::string current = FormatOnce(text, options);
  for (int run = 2; run <= kMaxRuns; ++run) {
    uint16_t code = 0;
    std::string_view view = current;
    if (PassesKeep(
            disk, [view] { return std::make_unique<ViewReader>(view); }, options, &code))
      return {std::move(current), true};
    std::string next = FormatOnce(current, options);
    if (next == current) return {std::move(current), true};
    current = std::move(next);
  }
  return {text, false};
}

uint16_t SettleInPlace(DiskInterface& disk, const std::string& name, const FormatOptions& options,
                       const std::string& temp, const std::string& spare) {
  for (int run = 2; run <= kMaxRuns; ++run) {
    uint16_t code = 0;
    if (PassesKeep(
            disk, [&] { return disk.OpenRead(name); }, options, &code))
      return 0;
    if (code != 0) return code;
    bool same = false;
    std::string result;
    if ((code = RunIntoTemp(disk, name, options, {temp, spare}, &same, &result))) return code;
    if (same) {
      disk.Erase(result);
      return disk.IoResult();
    }
    if ((code = ReplaceWith(disk, name, result))) return code;
  }
  return kTextUnsettled;
}

}  // namespace korva
