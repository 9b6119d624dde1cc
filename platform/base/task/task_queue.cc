#include "base/task/task_queue.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace base::internal {

TaskQueue::TaskQueue() = default;
TaskQueue::~TaskQueue() = default;

bool TaskQueue::Post(const Location& from_here,
                     OnceClosure task,
                     TimeDelta delay,
                     bool wake) {
  bool wake_pump = false;
  {
    std::lock_guard<QueueLock> hold(lock_);
    if (shut_down_)
      return false;
    if (delay.is_positive()) {
      delayed_.push(DelayedTask{TimeTicks::Now() + delay, next_sequence_++,
                                std::move(task)});
    } else {
      immediate_.push_back(std::move(task));
    }
    if (!wake) {
      // Left for the next wake.
    } else if (!pump_) {
      wake_.notify_one();
    } else if (pump_waiting_) {
      // Counted under the lock, so Shutdown, which sets its flag under the
      // same lock, waits for this wake to finish before the pump goes.
      wake_pump = true;
      pump_wakes_in_progress_.fetch_add(1, std::memory_order_relaxed);
    }
  }
  // Outside the lock: the woken thread takes the lock at once, and under
  // Wine signalling the pump is a round trip to the server.
  if (wake_pump) {
    pump_->Wake();
    pump_wakes_in_progress_.fetch_sub(1, std::memory_order_release);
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
  std::unique_lock<QueueLock> hold(lock_);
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
      pump_waiting_ = true;
      hold.unlock();
      pump_->WaitForWork(timeout);
      hold.lock();
      pump_waiting_ = false;
      continue;
    }
    if (delayed_.empty()) {
      wake_.wait(hold);
    } else {
      TimeDelta until = delayed_.top().due - TimeTicks::Now();
      wake_.wait_for(hold, std::chrono::microseconds(until.InMicroseconds()));
    }
  }
}

bool TaskQueue::HasReadyTask() {
  std::lock_guard<QueueLock> hold(lock_);
  PromoteDueTasks(TimeTicks::Now());
  return !immediate_.empty();
}

void TaskQueue::Shutdown() {
  std::deque<OnceClosure> immediate;
  std::vector<OnceClosure> delayed;
  {
    std::lock_guard<QueueLock> hold(lock_);
    shut_down_ = true;
    immediate.swap(immediate_);
    while (!delayed_.empty()) {
      delayed.push_back(std::move(delayed_.top().task));
      delayed_.pop();
    }
    wake_.notify_all();
  }
  // No post wakes the pump from now on; let those still at it finish.
  while (pump_wakes_in_progress_.load(std::memory_order_acquire) != 0)
    std::this_thread::yield();
  // Destroyed here, outside the lock.
}

}  // namespace base::internal
