#include "base/task/task_queue.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace base::internal {

TaskQueue::TaskQueue() = default;
TaskQueue::~TaskQueue() = default;

void TaskQueue::SetVirtualTime(bool virtual_time) {
  std::lock_guard<QueueLock> hold(lock_);
  virtual_time_ = virtual_time;
}

bool TaskQueue::NotifyLocked() {
  if (!pump_) {
    wake_.notify_one();
    return false;
  }
  if (!pump_waiting_)
    return false;
  // Counted under the lock, so Shutdown, which sets its flag under the
  // same lock, waits for this wake to finish before the pump goes.
  pump_wakes_in_progress_.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void TaskQueue::WakePumpUnlocked() {
  // Outside the lock: the woken thread takes the lock at once, and under
  // Wine signalling the pump is a round trip to the server.
  pump_->Wake();
  pump_wakes_in_progress_.fetch_sub(1, std::memory_order_release);
}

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
      delayed_.push(
          DelayedTask{now_() + delay, next_sequence_++, std::move(task)});
    } else {
      immediate_.push_back(std::move(task));
    }
    // Without `wake` the task is left for the next wake.
    if (wake)
      wake_pump = NotifyLocked();
  }
  if (wake_pump)
    WakePumpUnlocked();
  return true;
}

void TaskQueue::WakeUp() {
  bool wake_pump = false;
  {
    std::lock_guard<QueueLock> hold(lock_);
    if (shut_down_)
      return;
    wake_pump = NotifyLocked();
  }
  if (wake_pump)
    WakePumpUnlocked();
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
      PromoteDueTasks(now_());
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
      TimeDelta timeout = delayed_.empty() || virtual_time_
                              ? TimeDelta::Max()
                              : delayed_.top().due - now_();
      pump_waiting_ = true;
      hold.unlock();
      pump_->WaitForWork(timeout);
      hold.lock();
      pump_waiting_ = false;
      continue;
    }
    if (delayed_.empty() || virtual_time_) {
      wake_.wait(hold);
    } else {
      TimeDelta until = delayed_.top().due - now_();
      wake_.wait_for(hold, std::chrono::microseconds(until.InMicroseconds()));
    }
  }
}

bool TaskQueue::HasReadyTask() {
  std::lock_guard<QueueLock> hold(lock_);
  PromoteDueTasks(now_());
  return !immediate_.empty();
}

TimeDelta TaskQueue::NextTaskDelay() {
  std::lock_guard<QueueLock> hold(lock_);
  if (!immediate_.empty())
    return TimeDelta();
  if (delayed_.empty())
    return TimeDelta::Max();
  const TimeDelta delay = delayed_.top().due - now_();
  return delay.is_positive() ? delay : TimeDelta();
}

size_t TaskQueue::PendingTaskCount() {
  std::lock_guard<QueueLock> hold(lock_);
  return immediate_.size() + delayed_.size();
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
