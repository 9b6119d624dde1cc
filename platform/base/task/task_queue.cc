#include "base/task/task_queue.h"

#include <chrono>

namespace base::internal {

TaskQueue::TaskQueue() = default;
TaskQueue::~TaskQueue() = default;

bool TaskQueue::Post(const Location& from_here,
                     OnceClosure task,
                     TimeDelta delay) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (shut_down_)
      return false;
    if (delay.is_positive()) {
      delayed_.push(DelayedTask{TimeTicks::Now() + delay, next_sequence_++,
                                std::move(task)});
    } else {
      immediate_.push_back(std::move(task));
    }
    // Woken under the lock: once Shutdown has run, no post touches the
    // pump, which the executor destroys after it.
    if (pump_)
      pump_->Wake();
    else
      wake_.notify_one();
  }
  return true;
}

void TaskQueue::PromoteDueTasks(TimeTicks now) {
  while (!delayed_.empty() && delayed_.top().due <= now) {
    immediate_.push_back(std::move(delayed_.top().task));
    delayed_.pop();
  }
}

OnceClosure TaskQueue::Take(bool wait) {
  std::unique_lock<std::mutex> hold(lock_);
  bool polled = false;
  for (;;) {
    if (!delayed_.empty())
      PromoteDueTasks(TimeTicks::Now());
    if (!immediate_.empty()) {
      OnceClosure task = std::move(immediate_.front());
      immediate_.pop_front();
      return task;
    }
    if (shut_down_)
      return OnceClosure();
    if (!wait) {
      // Without waiting, a pump still reports objects signaled by now.
      if (!pump_ || polled)
        return OnceClosure();
      polled = true;
      hold.unlock();
      pump_->WaitForWork(TimeDelta());
      hold.lock();
      continue;
    }
    if (pump_) {
      TimeDelta timeout = delayed_.empty()
                              ? TimeDelta::Max()
                              : delayed_.top().due - TimeTicks::Now();
      hold.unlock();
      pump_->WaitForWork(timeout);
      hold.lock();
      continue;
    }
    if (delayed_.empty()) {
      wake_.wait(hold);
    } else {
      TimeDelta until = delayed_.top().due - TimeTicks::Now();
      wake_.wait_for(hold,
                     std::chrono::microseconds(until.InMicroseconds()));
    }
  }
}

bool TaskQueue::HasReadyTask() {
  std::lock_guard<std::mutex> hold(lock_);
  PromoteDueTasks(TimeTicks::Now());
  return !immediate_.empty();
}

void TaskQueue::Shutdown() {
  std::deque<OnceClosure> immediate;
  std::vector<OnceClosure> delayed;
  {
    std::lock_guard<std::mutex> hold(lock_);
    shut_down_ = true;
    immediate.swap(immediate_);
    while (!delayed_.empty()) {
      delayed.push_back(std::move(delayed_.top().task));
      delayed_.pop();
    }
    wake_.notify_all();
  }
  // Destroyed here, outside the lock.
}

}  // namespace base::internal
