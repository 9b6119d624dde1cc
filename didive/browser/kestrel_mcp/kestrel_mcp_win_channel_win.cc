/*
 * Runs a read loop and a write queue over one pipe; a valid pipe_ is what makes the channel open.
 * Start posts the first ReadNext, and each finished read passes through OnObjectSignaled and
 * OnReadCompleted to ProcessIncoming, which cuts out lines for the delegate before the next read
 * begins. Send queues a frame, and OnWriteCompleted calls WriteNext again until the queue is
 * empty. Close can run deep inside these calls and reach the delegate, so code that goes on
 * afterwards checks a weak pointer before touching a member.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_win_channel.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/sequenced_task_runner.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_constants.h"

namespace kestrel_mcp {

// Makes a single attempt and does not wait for a free instance; on ERROR_PIPE_BUSY the caller
// decides whether to try again.
base::win::ScopedHandle OpenBrowserPipe(std::string_view endpoint,
                                        DWORD* error) {
  const std::wstring name = base::UTF8ToWide(endpoint);
  base::win::ScopedHandle pipe(::CreateFileW(
      name.c_str(), GENERIC_READ | GENERIC_WRITE, /*dwShareMode=*/0,
      /*lpSecurityAttributes=*/nullptr, OPEN_EXISTING, kBrowserPipeOpenFlags,
      /*hTemplateFile=*/nullptr));
  *error = pipe.IsValid() ? ERROR_SUCCESS : ::GetLastError();
  return pipe;
}

WinChannel::WinChannel() : max_incoming_frame_(kMaxFrameBytes) {}

// Destroying an open channel still calls OnChannelClosed, so the delegate must be alive here
// unless the channel was closed before.
WinChannel::~WinChannel() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  Close();
}

bool WinChannel::Start(base::win::ScopedHandle pipe,
                       WinChannelDelegate* delegate) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // `pipe` goes out of scope, and is closed, on every refusal.
  if (pipe_.IsValid() || !delegate || !pipe.IsValid())
    return false;

  // Manual-reset events stay signalled after a watcher's wait has seen them, as
  // GetOverlappedResult needs when Close asks it to wait.
  base::win::ScopedHandle read_event(::CreateEventW(
      nullptr, /*bManualReset=*/TRUE, /*bInitialState=*/FALSE, nullptr));
  base::win::ScopedHandle write_event(::CreateEventW(
      nullptr, /*bManualReset=*/TRUE, /*bInitialState=*/FALSE, nullptr));
  if (!read_event.IsValid() || !write_event.IsValid())
    return false;

  // No member has changed up to here, so a refused Start leaves the channel as it was.
  read_event_ = std::move(read_event);
  write_event_ = std::move(write_event);
  read_overlapped_ = {};
  read_overlapped_.hEvent = read_event_.Get();
  write_overlapped_ = {};
  write_overlapped_.hEvent = write_event_.Get();
  pipe_ = std::move(pipe);
  delegate_ = delegate;

  // ReadNext can fail and call OnChannelClosed; posting it keeps that call from reaching the
  // delegate before Start has returned.
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(&WinChannel::ReadNext, weak_factory_.GetWeakPtr()));
  return true;
}

bool WinChannel::SetMaxIncomingFrame(size_t limit) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Counts everything not yet handed on. With 100 bytes buffered and 40 consumed, a limit below 60
  // is refused.
  if (limit < 1 || limit > kMaxFrameBytes ||
      limit < incoming_.size() - consumed_) {
    return false;
  }
  max_incoming_frame_ = limit;
  return true;
}

// static
std::optional<std::string> WinChannel::BuildFrame(
    const base::Value::Dict& message) {
  return BuildChannelFrame(message);
}

bool WinChannel::Send(base::Value::Dict message) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!is_open())
    return false;

  std::optional<std::string> frame = BuildFrame(message);
  if (!frame || queued_bytes_ + frame->size() > kMaxQueuedBytes) {
    Close();
    return false;
  }

  queued_bytes_ += frame->size();
  outgoing_.push_back(std::move(*frame));

  // If WriteNext closes the channel, weak_this becomes null, so the result is false even when the
  // delegate has already started the channel again on a new pipe.
  base::WeakPtr<WinChannel> weak_this = weak_factory_.GetWeakPtr();
  WriteNext();
  return weak_this && is_open();
}

void WinChannel::Close() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!pipe_.IsValid())
    return;

  // A posted ReadNext or a watcher notice still on its way now does
  // nothing.
  weak_factory_.InvalidateWeakPtrs();

  read_watcher_.StopWatching();
  write_watcher_.StopWatching();
  ::CancelIoEx(pipe_.Get(), nullptr);
  // The buffers and overlapped records must stay put until the system is
  // done with them, cancelled or not.
  DWORD ignored = 0;
  if (read_pending_)
    ::GetOverlappedResult(pipe_.Get(), &read_overlapped_, &ignored, TRUE);
  if (write_pending_)
    ::GetOverlappedResult(pipe_.Get(), &write_overlapped_, &ignored, TRUE);
  read_pending_ = false;
  write_pending_ = false;

  pipe_.Close();
  read_event_.Close();
  write_event_.Close();
  read_overlapped_ = {};
  write_overlapped_ = {};

  incoming_.clear();
  consumed_ = 0;
  scanned_ = 0;
  outgoing_.clear();
  front_written_ = 0;
  queued_bytes_ = 0;

  // The state is fully reset and delegate_ cleared before the call, so the delegate can call Start
  // from OnChannelClosed. No member is touched after it.
  WinChannelDelegate* delegate = std::exchange(delegate_, nullptr);
  if (delegate)
    delegate->OnChannelClosed();
}

void WinChannel::ReadNext() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!is_open() || read_pending_)
    return;

  // ReadFile resets the event as the read begins; a reset of our own would
  // be one more system call per read (a server round trip under Wine).
  DWORD ignored = 0;
  if (::ReadFile(pipe_.Get(), read_buffer_.data(),
                 static_cast<DWORD>(read_buffer_.size()), &ignored,
                 &read_overlapped_)) {
    // Finished at once: let it arrive the same way a later completion does.
    read_pending_ = true;
    ::SetEvent(read_event_.Get());
  } else if (::GetLastError() == ERROR_IO_PENDING) {
    read_pending_ = true;
  } else {
    Close();
    return;
  }

  // The read may still be in flight when watching fails; read_pending_ is already set, so Close
  // waits for it before the buffer can go away.
  if (!read_watcher_.StartWatchingOnce(read_event_.Get(), this))
    Close();
}

void WinChannel::WriteNext() {
  if (!is_open() || write_pending_ || outgoing_.empty())
    return;

  // The system reads from this string until the write completes. Send may append meanwhile, since
  // push_back on a deque does not move existing elements.
  const std::string& front = outgoing_.front();
  // WriteFile resets the event as the write begins.
  DWORD ignored = 0;
  if (::WriteFile(pipe_.Get(), front.data() + front_written_,
                  static_cast<DWORD>(front.size() - front_written_), &ignored,
                  &write_overlapped_)) {
    write_pending_ = true;
    ::SetEvent(write_event_.Get());
  } else if (::GetLastError() == ERROR_IO_PENDING) {
    write_pending_ = true;
  } else {
    Close();
    return;
  }

  if (!write_watcher_.StartWatchingOnce(write_event_.Get(), this))
    Close();
}

void WinChannel::OnObjectSignaled(HANDLE object) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!is_open())
    return;
  if (object == read_event_.Get())
    OnReadCompleted();
  else if (object == write_event_.Get())
    OnWriteCompleted();
}

void WinChannel::OnReadCompleted() {
  read_pending_ = false;
  DWORD bytes = 0;
  if (!::GetOverlappedResult(pipe_.Get(), &read_overlapped_, &bytes, FALSE) ||
      bytes == 0) {
    Close();
    return;
  }

  incoming_.append(read_buffer_.data(), bytes);
  base::WeakPtr<WinChannel> weak_this = weak_factory_.GetWeakPtr();
  ProcessIncoming();
  // After a restart inside ProcessIncoming, is_open() is true but weak_this is null; the task
  // posted by Start does the reading then.
  if (weak_this && is_open())
    ReadNext();
}

void WinChannel::OnWriteCompleted() {
  write_pending_ = false;
  DWORD bytes = 0;
  if (!::GetOverlappedResult(pipe_.Get(), &write_overlapped_, &bytes, FALSE) ||
      bytes == 0) {
    Close();
    return;
  }

  // A write may be partial: if 6 bytes of a 10-byte frame went out, the frame stays in front and
  // WriteNext sends the remaining 4.
  front_written_ += bytes;
  queued_bytes_ -= bytes;
  if (front_written_ == outgoing_.front().size()) {
    outgoing_.pop_front();
    front_written_ = 0;
  }
  WriteNext();
}

void WinChannel::ProcessIncoming() {
  base::WeakPtr<WinChannel> weak_this = weak_factory_.GetWeakPtr();
  while (is_open()) {
    // Bytes before `scanned_` were searched by an earlier read already.
    const size_t search_from = std::max(consumed_, scanned_);
    const void* lf = std::memchr(incoming_.data() + search_from, '\n',
                                 incoming_.size() - search_from);
    if (!lf) {
      // A partial line exactly at the limit is kept, as its LF may come next. With a limit of 4,
      // "abcd" waits and "abcde" closes the channel.
      if (incoming_.size() - consumed_ > max_incoming_frame_) {
        Close();
        return;
      }
      if (consumed_ != 0) {
        incoming_.erase(0, consumed_);
        consumed_ = 0;
      }
      // For "ab", LF, "cd", the first line is handed on, 3 bytes are erased and scanned_ becomes
      // 2, so the next search starts after "cd".
      scanned_ = incoming_.size();
      return;
    }

    const size_t lf_offset =
        static_cast<size_t>(static_cast<const char*>(lf) - incoming_.data());
    std::optional<base::Value::Dict> message = ParseChannelLine(
        std::string_view(incoming_).substr(consumed_, lf_offset - consumed_),
        max_incoming_frame_);
    // Advanced before the delegate runs, so that SetMaxIncomingFrame called from OnChannelMessage
    // does not count this line.
    consumed_ = lf_offset + 1;
    if (!message) {
      Close();
      return;
    }

    delegate_->OnChannelMessage(std::move(*message));
    // The delegate may have closed the channel, started it anew, or
    // destroyed it.
    if (!weak_this)
      return;
  }
}

}  // namespace kestrel_mcp
