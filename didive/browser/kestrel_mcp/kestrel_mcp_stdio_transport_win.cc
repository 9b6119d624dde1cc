#include "didive/browser/kestrel_mcp/kestrel_mcp_stdio_transport_win.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "base/location.h"

namespace kestrel_mcp {

namespace {

// How long Stop waits for a thread between two cancels of its I/O.
constexpr DWORD kStopWaitMs = 10;

// A non-inheritable duplicate of the standard handle `which`, when that is
// a pipe; otherwise no handle.
base::win::ScopedHandle DuplicateStdPipe(DWORD which) {
  HANDLE handle = ::GetStdHandle(which);
  if (!handle || handle == INVALID_HANDLE_VALUE ||
      ::GetFileType(handle) != FILE_TYPE_PIPE) {
    return base::win::ScopedHandle();
  }
  HANDLE duplicate = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(),
                         &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return base::win::ScopedHandle();
  }
  return base::win::ScopedHandle(duplicate);
}

std::unique_ptr<StdioIo> CreateStdioIoThreads(
    base::WeakPtr<StdioTransport> transport,
    scoped_refptr<base::SingleThreadTaskRunner> main_runner) {
  return std::make_unique<StdioIoThreads>(std::move(transport),
                                          std::move(main_runner));
}

}  // namespace

StdioTransport::StdioTransport()
    : StdioTransport(base::BindRepeating(&CreateStdioIoThreads)) {}

void StdioIoThreads::ThreadEvents::Signal(Event event) {
  ::AcquireSRWLockExclusive(&lock_);
  signaled_ |= event;
  ::ReleaseSRWLockExclusive(&lock_);
  // The reader waits only for acknowledge, the writer only for frame-ready;
  // both wait for stop.
  if (event != kFrameReady) {
    ::WakeConditionVariable(&reader_wake_);
  }
  if (event != kAcknowledge) {
    ::WakeConditionVariable(&writer_wake_);
  }
}

bool StdioIoThreads::ThreadEvents::IsStopped() {
  ::AcquireSRWLockExclusive(&lock_);
  const bool stopped = (signaled_ & kStop) != 0;
  ::ReleaseSRWLockExclusive(&lock_);
  return stopped;
}

bool StdioIoThreads::ThreadEvents::WaitUnlessStopped(Event event) {
  CONDITION_VARIABLE* wake =
      event == kAcknowledge ? &reader_wake_ : &writer_wake_;
  ::AcquireSRWLockExclusive(&lock_);
  while (!(signaled_ & (kStop | event))) {
    ::SleepConditionVariableSRW(wake, &lock_, INFINITE, 0);
  }
  const bool stopped = (signaled_ & kStop) != 0;
  if (!stopped) {
    signaled_ &= ~static_cast<unsigned>(event);
  }
  ::ReleaseSRWLockExclusive(&lock_);
  return !stopped;
}

StdioIoThreads::StdioThreadDelegate::StdioThreadDelegate(
    base::RepeatingClosure body)
    : body_(std::move(body)) {}

StdioIoThreads::StdioThreadDelegate::~StdioThreadDelegate() = default;

void StdioIoThreads::StdioThreadDelegate::ThreadMain() {
  body_.Run();
}

StdioIoThreads::StdioIoThreads(
    base::WeakPtr<StdioTransport> transport,
    scoped_refptr<base::SingleThreadTaskRunner> main_runner,
    ReadFileFunction read_file)
    : transport_(std::move(transport)),
      main_runner_(std::move(main_runner)),
      read_file_(read_file),
      reader_thread_delegate_(base::BindRepeating(&StdioIoThreads::ReadLoop,
                                                  base::Unretained(this))),
      writer_thread_delegate_(base::BindRepeating(&StdioIoThreads::WriteLoop,
                                                  base::Unretained(this))) {
  // Made on the main sequence; each loop binds its checker on its thread.
  DETACH_FROM_THREAD(reader_thread_checker_);
  DETACH_FROM_THREAD(writer_thread_checker_);
}

StdioIoThreads::~StdioIoThreads() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  Stop();
}

bool StdioIoThreads::Start() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  input_handle_ = DuplicateStdPipe(STD_INPUT_HANDLE);
  output_handle_ = DuplicateStdPipe(STD_OUTPUT_HANDLE);
  if (!input_handle_.IsValid() || !output_handle_.IsValid()) {
    return false;
  }
  if (!base::PlatformThread::CreateWithType(0, &reader_thread_delegate_,
                                            &reader_thread_,
                                            base::ThreadType::kDefault)) {
    return false;
  }
  return base::PlatformThread::CreateWithType(
      0, &writer_thread_delegate_, &writer_thread_, base::ThreadType::kDefault);
}

void StdioIoThreads::AcknowledgeChunk() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  events_.Signal(ThreadEvents::kAcknowledge);
}

void StdioIoThreads::PostFrame(std::string frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  {
    base::AutoLock lock(slot_lock_);
    slot_ = std::move(frame);
  }
  events_.Signal(ThreadEvents::kFrameReady);
}

void StdioIoThreads::NoteFrameWaiting() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  frame_waiting_.store(true);
}

void StdioIoThreads::Stop() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  events_.Signal(ThreadEvents::kStop);
  if (!writer_thread_.is_null()) {
    ::CancelSynchronousIo(writer_thread_.platform_handle());
  }
  if (!reader_thread_.is_null()) {
    ::CancelSynchronousIo(reader_thread_.platform_handle());
  }
  StopThread(&writer_thread_);
  StopThread(&reader_thread_);
  {
    base::AutoLock lock(slot_lock_);
    slot_.clear();
    slot_.shrink_to_fit();
  }
  output_handle_.Close();
  input_handle_.Close();
}

// static
void StdioIoThreads::StopThread(base::PlatformThreadHandle* thread) {
  if (thread->is_null()) {
    return;
  }
  // A thread that enters a blocking call just after a cancel is woken by the
  // next one.
  do {
    ::CancelSynchronousIo(thread->platform_handle());
  } while (::WaitForSingleObject(thread->platform_handle(), kStopWaitMs) ==
           WAIT_TIMEOUT);
  base::PlatformThread::Join(*thread);
  *thread = base::PlatformThreadHandle();
}

void StdioIoThreads::ReadLoop() {
  DCHECK_CALLED_ON_VALID_THREAD(reader_thread_checker_);
  base::PlatformThread::SetName("KestrelMcpStdin");
  auto buffer = std::make_unique<char[]>(kStdioReadBytes);
  while (!events_.IsStopped()) {
    DWORD read = 0;
    std::string chunk;
    if (read_file_(input_handle_.Get(), buffer.get(),
                   static_cast<DWORD>(kStdioReadBytes), &read, nullptr) &&
        read > 0) {
      chunk.assign(buffer.get(), read);
    }
    const bool end_of_input = chunk.empty();
    const bool posted =
        main_runner_->PostTask(base::Location("ReadLoop", __FILE__, __LINE__),
                               base::BindOnce(&StdioTransport::OnStdinChunk,
                                              transport_, std::move(chunk)));
    if (end_of_input || !posted) {
      return;
    }
    if (!events_.WaitUnlessStopped(ThreadEvents::kAcknowledge)) {
      return;
    }
  }
}

void StdioIoThreads::WriteLoop() {
  DCHECK_CALLED_ON_VALID_THREAD(writer_thread_checker_);
  base::PlatformThread::SetName("KestrelMcpStdout");
  for (;;) {
    if (!events_.WaitUnlessStopped(ThreadEvents::kFrameReady)) {
      return;
    }
    std::string text;
    {
      base::AutoLock lock(slot_lock_);
      text.swap(slot_);
    }
    bool success = true;
    size_t offset = 0;
    while (offset < text.size()) {
      if (events_.IsStopped()) {
        success = false;
        break;
      }
      const DWORD piece = static_cast<DWORD>(
          std::min(text.size() - offset, kStdioWritePieceBytes));
      DWORD written = 0;
      if (!::WriteFile(output_handle_.Get(), text.data() + offset, piece,
                       &written, nullptr) ||
          written == 0) {
        success = false;
        break;
      }
      offset += std::min<size_t>(written, piece);
    }
    const base::Location from_here("WriteLoop", __FILE__, __LINE__);
    base::OnceClosure done = base::BindOnce(&StdioTransport::OnWriteDone,
                                            transport_, success, text.size());
    bool posted;
    if (!success || frame_waiting_.exchange(false)) {
      posted = main_runner_->PostTask(from_here, std::move(done));
    } else {
      // Nothing waits for this completion: it runs when the main thread
      // next wakes, for the next request or answer, which saves waking it
      // now only to go back to sleep. A frame queued meanwhile must not
      // wait for that, so look again after the post: the main sequence
      // either noted the frame before this look or runs the completion
      // before it waits again. The look leaves the note in place: the main
      // sequence may have taken the completion already and noted a frame
      // behind the next one, whose completion must wake it too.
      posted = main_runner_->PostTaskWithoutWake(from_here, std::move(done));
      if (posted && frame_waiting_.load()) {
        posted = main_runner_->PostTask(from_here, base::DoNothing());
      }
    }
    if (!success || !posted) {
      return;
    }
  }
}

}  // namespace kestrel_mcp
