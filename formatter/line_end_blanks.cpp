#include "formatter/line_end_blanks.h"

#include <string>

namespace korva {

namespace {

constexpr char kCtrlZ = 26;

bool IsBlankOrTab(char c) {
  return c == ' ' || c == '\t';
}

bool EndsLine(char c) {
  return c == '\r' || c == '\n' || c == kCtrlZ;
}

// A run of blanks waits until the next other character tells whether it goes out; the
// characters between such runs go out in one write each.
class LineEndBlankDropper : public FileHandle {
 public:
  explicit LineEndBlankDropper(std::unique_ptr<FileHandle> sink) : sink_(std::move(sink)) {}
  FileStamp Stamp() override { return sink_->Stamp(); }
  long Read(char* buf, size_t n) override { return sink_->Read(buf, n); }
  uint16_t Write(const char* buf, size_t n) override {
    size_t from = 0;  // start of the characters not yet written or held
    for (size_t i = 0; i < n; ++i) {
      char c = buf[i];
      if (IsBlankOrTab(c)) {
        if (uint16_t code = Put(buf + from, i - from)) return code;
        held_.push_back(c);
        from = i + 1;
      } else if (!held_.empty()) {
        if (!EndsLine(c))
          if (uint16_t code = Put(held_.data(), held_.size())) return code;
        held_.clear();
      }
    }
    return Put(buf + from, n - from);
  }
  // Blanks at the very end of the text end its last line: they are dropped.
  uint16_t Close() override {
    held_.clear();
    return sink_->Close();
  }

 private:
  uint16_t Put(const char* buf, size_t n) { return n == 0 ? 0 : sink_->Write(buf, n); }

  std::unique_ptr<FileHandle> sink_;
  std::string held_;
};

}  // namespace

std::unique_ptr<FileHandle> WithoutLineEndBlanks(std::unique_ptr<FileHandle> sink) {
  if (!sink) return sink;
  return std::make_unique<LineEndBlankDropper>(std::move(sink));
}

}  // namespace korva
