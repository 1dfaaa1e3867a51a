#include "formatter/fixed_point.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string_view>

#include "common/error_codes.h"
#include "formatter/pass_run.h"

namespace korva {

namespace {

// Takes what a pass writes and compares it, as it comes, with the text that `expected`
// opens. Only from the first difference on does it write: the whole output, the equal part
// first (read again through `expected`), to the handle that `make_copy` gives. So a pass
// that gives the text back writes nothing and holds one block of it at a time.
class ComparingWriter : public FileHandle {
 public:
  ComparingWriter(TextOpener expected, TextOpener make_copy, bool* same)
      : open_(std::move(expected)), make_copy_(std::move(make_copy)), same_(same) {
    *same_ = true;
    expected_ = open_();
  }
  long Read(char*, size_t) override { return -static_cast<long>(kAccessDenied); }
  uint16_t Write(const char* buf, size_t n) override {
    if (copy_) return copy_->Write(buf, n);
    size_t done = 0;
    while (done < n) {
      if (pos_ == filled_)
        if (uint16_t code = Refill()) return code;
      size_t count = std::min(n - done, filled_ - pos_);
      if (count == 0) break;  // the expected text has ended
      const char* at = block_.data() + pos_;
      // Equal blocks are the rule: memcmp settles them; the byte-wise search runs once, at
      // the first difference.
      size_t equal =
          std::memcmp(at, buf + done, count) == 0
              ? count
              : static_cast<size_t>(std::mismatch(at, at + count, buf + done).first - at);
      pos_ += equal;
      done += equal;
      matched_ += equal;
      if (equal < count) break;
    }
    if (done == n) return 0;
    if (uint16_t code = StartCopy()) return code;
    return copy_->Write(buf + done, n - done);
  }
  uint16_t Close() override {
    uint16_t code = 0;
    // The expected text must end where the written one does.
    if (!copy_ && pos_ == filled_) code = Refill();
    if (!copy_ && code == 0 && pos_ < filled_) code = StartCopy();
    uint16_t closed = expected_ ? expected_->Close() : 0;
    uint16_t copied = copy_ ? copy_->Close() : 0;
    return code ? code : closed ? closed : copied;
  }

 private:
  uint16_t Refill() {
    if (!expected_) return kAccessDenied;  // the failed opening left its own code pending
    long got = expected_->Read(block_.data(), block_.size());
    if (got < 0) return static_cast<uint16_t>(-got);
    pos_ = 0;
    filled_ = static_cast<size_t>(got);
    return 0;
  }
  // The output differs: the copy gets the part that was equal so far.
  uint16_t StartCopy() {
    *same_ = false;
    copy_ = make_copy_();
    std::unique_ptr<FileHandle> prefix = open_();
    if (!copy_ || !prefix) return kAccessDenied;  // the failure's own code is pending
    for (size_t left = matched_; left > 0;) {
      long got = prefix->Read(block_.data(), std::min(left, block_.size()));
      if (got <= 0) return got < 0 ? static_cast<uint16_t>(-got) : kDiskReadError;
      if (uint16_t code = copy_->Write(block_.data(), static_cast<size_t>(got))) return code;
      left -= static_cast<size_t>(got);
    }
    pos_ = filled_ = 0;
    return prefix->Close();
  }

  TextOpener open_;
  TextOpener make_copy_;
  bool* same_;
  std::unique_ptr<FileHandle> expected_;
  std::unique_ptr<FileHandle> copy_;
  std::array<char, 1 << 15> block_;
  size_t pos_ = 0;
  size_t filled_ = 0;
  size_t matched_ = 0;  // bytes written so far that equal the expected text
};

}  // namespace

std::unique_ptr<FileHandle> ComparingSink(TextOpener expected, TextOpener make_copy, bool* same) {
  return std::make_unique<ComparingWriter>(std::move(expected), std::move(make_copy), same);
}

namespace {

// Runs pass `pass_no` from `from`, comparing its output with the current text; it lands in
// kFirst only when it differs. Returns 0 or the code of a failure.
uint16_t ComparedPass(RunTexts& places, Slot from, const FormatOptions& options, uint8_t pass_no,
                      bool* same) {
  auto sink = ComparingSink([&] { return places.Read(kCurrent); },
                            [&] { return places.Create(kFirst); }, same);
  return RunPassBetween(places.disk(), places.Read(from), std::move(sink), options, pass_no);
}

// One run of all passes over the current text; `*same` tells whether it gave the text
// back, and when not, kFirst holds the new text. The first pass usually gives its input
// back, and then the second reads the current text itself; only the wrap pass, which
// changes the indentation that the third pass restores, always writes its output out.
uint16_t RunAgain(RunTexts& places, const FormatOptions& options, bool* same) {
  if (uint16_t code = ComparedPass(places, kCurrent, options, 1, same)) return code;
  if (PassCountOf(options) == 1) return 0;
  Slot wrap_input = *same ? kCurrent : kFirst;
  uint16_t code =
      RunPassBetween(places.disk(), places.Read(wrap_input), places.Create(kSecond), options, 2);
  if (code == 0 && !*same) code = places.Drop(kFirst);
  if (code == 0) code = ComparedPass(places, kSecond, options, 3, same);
  if (code == 0) code = places.Drop(kSecond);
  return code;
}

#ifdef KORVA_TEST_HOOKS
int run_bound = kMaxRuns;
#else
constexpr int run_bound = kMaxRuns;
#endif

}  // namespace

#ifdef KORVA_TEST_HOOKS
void SetRunBoundForTesting(int runs) {
  run_bound = runs == 0 ? kMaxRuns : runs;
}
#endif

uint16_t RunPasses(RunTexts& texts, const FormatOptions& options, bool* given_back) {
  return RunAgain(texts, options, given_back);
}

int RunBound() {
  return run_bound;
}

uint16_t Settle(RunTexts& texts, const FormatOptions& options, int from_run) {
  for (int run = from_run; run <= run_bound; ++run) {
    bool same = false;
    if (uint16_t code = RunAgain(texts, options, &same)) return code;
    if (same) return 0;
    if (uint16_t code = texts.Advance()) return code;
  }
  return kTextUnsettled;
}

}  // namespace korva
