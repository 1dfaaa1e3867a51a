#include "frontend/file_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/error_codes.h"
#include "frontend/console.h"
#include "frontend/reporter.h"

namespace korva {

namespace {

struct Slot {
  size_t index = 0;
  int64_t bytes = 0;  // its text's size
  PoolJob job;
  std::ostringstream lines;  // held back until the turn
  std::optional<int> ended;  // the status of a step that ended the run
  bool gone_on = false;      // a step let the run go on after a message
};

// Runs `step` with this thread's codes fresh, as the run would at the file; a step that ends
// the run (also by running out of memory) leaves its status.
void RunStep(Slot& slot, const std::function<void()>& step) {
  bool gone_on = std::exchange(FailureGoneOn, false);
  IoErrorCode = 0;
  DosError = 0;
  try {
    try {
      step();
    } catch (const std::bad_alloc&) {
      DosError = kNotEnoughMemory;
      Report(kReportCodes);
    }
  } catch (const ProgramEnd& end) {
    slot.ended = end.status;
  }
  slot.gone_on |= std::exchange(FailureGoneOn, gone_on);
}

// Jobs made but not yet finished, for each thread: enough to keep every thread busy while
// the jobs take their turns, few enough that the texts they hold stay few.
constexpr size_t kJobsPerThread = 4;

// Each thread takes the next job and prepares it, then leaves it for its turn; whichever
// thread finds the next job in turn ready takes the turns as long as the jobs are there, so
// no thread waits for another's turn and a turn needs no thread to wake.
class Pool {
 public:
  Pool(size_t count, unsigned threads, CoreLease* cores)
      : finished_(count, false), threads_(threads), cores_(cores) {}

  void Run(const JobMaker& make, const std::function<int64_t(size_t)>& size_of) {
    std::ostream& console = Console();
    std::vector<std::thread> workers;
    try {
      for (unsigned t = 0; t < threads_; ++t)
        workers.emplace_back([this, &console] { Work(console); });
    } catch (const std::system_error&) {
      // Fewer threads do the same work; with none, this one does it after making the jobs.
    }
    Make(make, size_of, workers.empty());
    {
      std::lock_guard lock(mutex_);
      made_all_ = true;
    }
    can_take_.notify_all();
    for (std::thread& t : workers) t.join();
    if (workers.empty()) Work(console);
    SetConsole(console);
    FailureGoneOn |= gone_on_;
    if (ended_) throw ProgramEnd{*ended_};
  }

 private:
  // The jobs in the list's order, a bounded number of them at a time.
  void Make(const JobMaker& make, const std::function<int64_t(size_t)>& size_of, bool alone) {
    std::ostream& console = Console();
    for (size_t i = 0; i < finished_.size(); ++i) {
      int64_t bytes = std::max<int64_t>(size_of(i), 0);
      {
        std::unique_lock lock(mutex_);
        can_make_.wait(lock, [&] {
          bool room = open_ < kJobsPerThread * threads_ && open_bytes_ + bytes <= kPoolTextBytes;
          return alone || stopped_ || open_ == 0 || room;
        });
        if (stopped_) return;
        ++open_;
        open_bytes_ += bytes;
      }
      auto slot = std::make_unique<Slot>();
      slot->index = i;
      slot->bytes = bytes;
      SetConsole(slot->lines);
      RunStep(*slot, [&] { slot->job = make(i); });
      SetConsole(console);
      bool last = slot->ended.has_value();
      {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(slot));
      }
      can_take_.notify_one();
      if (last) return;
    }
  }

  void Work(std::ostream& console) {
    for (;;) {
      std::unique_ptr<Slot> slot;
      {
        std::unique_lock lock(mutex_);
        can_take_.wait(lock, [&] { return !waiting_.empty() || made_all_; });
        if (waiting_.empty()) {
          if (cores_ != nullptr) cores_->GiveBack(1);  // under the lock: one lease, many threads
          return;
        }
        slot = std::move(waiting_.front());
        waiting_.pop_front();
      }
      Prepare(*slot);
      Leave(std::move(slot), console);
    }
  }

  void Prepare(Slot& slot) {
    if (slot.ended) return;
    {
      std::unique_lock lock(mutex_);
      size_t after = slot.job.after;
      if (after != kNoJob && !finished_[after]) {
        ++awaiting_;
        job_done_.wait(lock, [&] { return stopped_ || finished_[after]; });
        --awaiting_;
      }
      if (stopped_) return;
    }
    SetConsole(slot.lines);
    RunStep(slot, slot.job.prepare);
  }

  // Leaves `slot` for its turn, and takes the turns that are ready if no thread does.
  void Leave(std::unique_ptr<Slot> slot, std::ostream& console) {
    std::unique_lock lock(mutex_);
    ready_.emplace(slot->index, std::move(slot));
    if (taking_turns_) return;
    taking_turns_ = true;
    for (auto next = ready_.find(turn_); next != ready_.end(); next = ready_.find(turn_)) {
      std::unique_ptr<Slot> in_turn = std::move(next->second);
      ready_.erase(next);
      int64_t bytes = in_turn->bytes;
      bool stopped = stopped_;
      lock.unlock();
      if (!stopped) InTurn(*in_turn, console);
      in_turn.reset();  // a dropped job's texts go before the next turn
      lock.lock();
      finished_[turn_++] = true;
      --open_;
      open_bytes_ -= bytes;
      can_make_.notify_one();
      if (awaiting_ > 0) job_done_.notify_all();
    }
    taking_turns_ = false;
  }

  void InTurn(Slot& slot, std::ostream& console) {
    console << slot.lines.str();
    console.flush();
    if (!slot.ended) {
      SetConsole(console);
      RunStep(slot, slot.job.finish);
    }
    gone_on_ |= slot.gone_on;
    if (!slot.ended) return;
    std::lock_guard lock(mutex_);
    stopped_ = true;
    ended_ = slot.ended;
    can_make_.notify_one();
    job_done_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable can_take_;               // a job waits to be prepared, or all are made
  std::condition_variable can_make_;               // fewer jobs are open, or the run stopped
  std::condition_variable job_done_;               // a job finished, or the run stopped
  std::deque<std::unique_ptr<Slot>> waiting_;      // made, not yet taken
  std::map<size_t, std::unique_ptr<Slot>> ready_;  // prepared, waiting for their turns
  std::vector<bool> finished_;
  size_t open_ = 0;         // made and not finished
  int64_t open_bytes_ = 0;  // their texts
  size_t awaiting_ = 0;     // threads waiting for an earlier job to finish
  size_t turn_ = 0;
  bool taking_turns_ = false;
  bool made_all_ = false;
  bool stopped_ = false;
  std::optional<int> ended_;
  bool gone_on_ = false;  // written in turn only
  unsigned threads_;
  CoreLease* cores_;
};

}  // namespace

void RunPool(size_t count, unsigned threads, const JobMaker& make,
             const std::function<int64_t(size_t)>& size_of, CoreLease* cores) {
  Pool(count, threads, cores).Run(make, size_of);
}

}  // namespace korva
