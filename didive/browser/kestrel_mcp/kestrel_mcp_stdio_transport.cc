/*
 * Carries newline-delimited messages over standard input and output for a delegate, on one
 * sequence, while a StdioIo made by the factory does the reading and writing. Incoming chunks
 * collect in a buffer and leave it as whole lines. Outgoing frames wait in a queue from which one
 * at a time is handed over, the next following when OnWriteDone reports the last. End of input, a
 * failed write, an overlong line or a full queue all lead to Close, which tells the delegate.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_stdio_transport.h"

#include <cstring>
#include <utility>

#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_channel.h"

namespace kestrel_mcp {

StdioTransport::StdioTransport(IoFactory io_factory)
    : io_factory_(std::move(io_factory)) {}

StdioTransport::~StdioTransport() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  Close();
}

bool StdioTransport::Start(StdioTransportDelegate* delegate) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!delegate || !closed_ || !io_factory_) {
    return false;
  }
  std::unique_ptr<StdioIo> io =
      io_factory_.Run(weak_factory_.GetWeakPtr(),
                      base::SingleThreadTaskRunner::GetCurrentDefault());
  if (!io || !io->Start()) {
    // Cuts off callbacks already bound to the failed io. closed_ is still true, so Start can be
    // tried again.
    weak_factory_.InvalidateWeakPtrs();
    if (io) {
      io->Stop();
    }
    return false;
  }
  delegate_ = delegate;
  closed_ = false;
  io_threads_ = std::move(io);
  return true;
}

bool StdioTransport::Send(const base::Value::Dict& message,
                          int32_t relay_mark) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (closed_) {
    return false;
  }
  std::optional<std::string> frame = BuildFrame(message);
  if (!frame) {
    return false;
  }
  // The subtraction cannot wrap, as queued_bytes_ never passes the limit. A frame that fits
  // exactly is taken.
  if (frame->size() > kMaxQueuedBytes - queued_bytes_) {
    Close();
    return false;
  }
  queued_bytes_ += frame->size();
  output_queue_.push_back(OutgoingFrame{std::move(*frame), relay_mark});
  if (!write_in_flight_) {
    PostHeadFrame();
  } else {
    io_threads_->NoteFrameWaiting();
  }
  return true;
}

bool StdioTransport::CloseIfRelayQueued() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The frame being written stays at the head until OnWriteDone, so it counts here too.
  for (const OutgoingFrame& frame : output_queue_) {
    if (frame.relay_mark == kRelayMarkRelayed) {
      Close();
      return true;
    }
  }
  return false;
}

void StdioTransport::Close() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (closed_) {
    return;
  }
  // Set first, so a nested call returns at once. The delegate is told last, when all state is
  // reset.
  closed_ = true;
  weak_factory_.InvalidateWeakPtrs();
  if (io_threads_) {
    io_threads_->Stop();
    io_threads_.reset();
  }
  input_buffer_.clear();
  input_buffer_.shrink_to_fit();
  scan_position_ = 0;
  searched_bytes_ = 0;
  output_queue_.clear();
  queued_bytes_ = 0;
  write_in_flight_ = false;
  if (StdioTransportDelegate* delegate = std::exchange(delegate_, nullptr)) {
    delegate->OnTransportClosed();
  }
}

void StdioTransport::OnStdinChunk(std::string chunk) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (closed_) {
    return;
  }
  if (chunk.empty()) {
    Close();
    return;
  }
  input_buffer_.append(chunk);
  ConsumeInput();
  if (!closed_) {
    io_threads_->AcknowledgeChunk();
  }
}

void StdioTransport::ConsumeInput() {
  while (!closed_) {
    // Skips bytes already searched: with 100 bytes of an unfinished line buffered, the next chunk
    // is searched from byte 100.
    const size_t search_from = scan_position_ + searched_bytes_;
    const void* found =
        search_from < input_buffer_.size()
            ? std::memchr(input_buffer_.data() + search_from, '\n',
                          input_buffer_.size() - search_from)
            : nullptr;
    if (!found) {
      searched_bytes_ = input_buffer_.size() - scan_position_;
      break;
    }
    const size_t line_feed = static_cast<size_t>(
        static_cast<const char*>(found) - input_buffer_.data());
    size_t line_length = line_feed - scan_position_;
    if (line_length > kMaxLineBytes) {
      Close();
      return;
    }
    const size_t line_start = scan_position_;
    // Moved on before OnLine, because the delegate may call Close there, which resets these
    // positions.
    scan_position_ = line_feed + 1;
    searched_bytes_ = 0;
    if (line_length > 0 && input_buffer_[line_feed - 1] == '\r') {
      --line_length;
    }
    delegate_->OnLine(input_buffer_.substr(line_start, line_length));
    if (closed_) {
      return;
    }
  }
  if (closed_) {
    return;
  }
  // Limits an unfinished line too, so input without a line feed cannot grow the buffer forever.
  if (input_buffer_.size() - scan_position_ > kMaxLineBytes) {
    Close();
    return;
  }
  input_buffer_.erase(0, scan_position_);
  scan_position_ = 0;
}

void StdioTransport::OnWriteDone(bool success, size_t length) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (closed_) {
    return;
  }
  if (!success || output_queue_.empty()) {
    Close();
    return;
  }
  queued_bytes_ -= length <= queued_bytes_ ? length : queued_bytes_;
  output_queue_.pop_front();
  write_in_flight_ = false;
  if (!output_queue_.empty()) {
    PostHeadFrame();
  }
}

void StdioTransport::PostHeadFrame() {
  write_in_flight_ = true;
  if (output_queue_.size() > 1) {
    io_threads_->NoteFrameWaiting();
  }
  // Only the text moves out; the entry keeps its relay mark and its place.
  io_threads_->PostFrame(std::move(output_queue_.front().text));
}

// static
std::optional<std::string> StdioTransport::BuildFrame(
    const base::Value::Dict& message) {
  return BuildChannelFrame(message);
}

}  // namespace kestrel_mcp
