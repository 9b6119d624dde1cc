#include "base/task/task_queue.h"

#include <chrono>

namespace base::internal {

TaskQueue::TaskQueue() = default;
TaskQueue::~TaskQueue() = default;

bool TaskQueue::Post(const Location& from_here,
                     OnceClosure task,
                     TimeDelta delay) {
  std::lock_guard<std::mutex> hold(lock_);
  if (shut_down_)
    return false;
  if (delay.is_positive()) {
    delayed_.push(
        DelayedTask{TimeTicks::Now() + delay, next_sequence_++, std::move(task)});
  } else {
    immediate_.push_back(std::move(task));
  }
  wake_.notify_one();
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
  for (;;) {
    if (!delayed_.empty())
      PromoteDueTasks(TimeTicks::Now());
    if (!immediate_.empty()) {
      OnceClosure task = std::move(immediate_.front());
      immediate_.pop_front();
      return task;
    }
    if (!wait || shut_down_)
      return OnceClosure();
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
