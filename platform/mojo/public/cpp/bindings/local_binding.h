#ifndef MOJO_PUBLIC_CPP_BINDINGS_LOCAL_BINDING_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LOCAL_BINDING_H_

#include <memory>
#include <string_view>
#include <utility>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/memory/ref_counted.h"
#include "base/memory/scoped_refptr.h"
#include "base/task/single_thread_task_runner.h"
#include "mojo/public/cpp/bindings/message.h"

// An interface whose two ends live in one process, without serialization:
// the caller's proxy calls the implementation directly while the
// connection is open. It keeps the bindings' rules: a bad message reported
// by the implementation goes to the process error handler and closes the
// connection; a reply callback that the implementation releases without
// running it while the connection is open closes it too (logged, not
// reported as a bad message). The receiver's disconnect handler runs in a
// posted task, as the pipe's error would arrive. An interface takes part
// with a `Proxy_` class that implements it over a `LocalConnection`.

namespace mojo {

namespace internal {

// What both ends share.
class LocalConnectionBase
    : public base::RefCountedThreadSafe<LocalConnectionBase> {
 public:
  LocalConnectionBase() = default;

  bool connected() const { return connected_; }

  // Closes the connection; the receiver's disconnect handler, if any, runs
  // in a posted task. Without effect once closed.
  void Close() {
    if (!connected_) {
      return;
    }
    connected_ = false;
    if (disconnect_handler_) {
      DCHECK(runner_);
      runner_->PostTask(FROM_HERE, std::move(disconnect_handler_));
    }
  }

  void set_disconnect_handler(base::OnceClosure handler) {
    disconnect_handler_ = std::move(handler);
  }
  void set_runner(scoped_refptr<base::SingleThreadTaskRunner> runner) {
    runner_ = std::move(runner);
  }

 protected:
  friend class base::RefCountedThreadSafe<LocalConnectionBase>;
  virtual ~LocalConnectionBase() = default;

 private:
  bool connected_ = true;
  base::OnceClosure disconnect_handler_;
  scoped_refptr<base::SingleThreadTaskRunner> runner_;
};

template <typename Interface>
class LocalConnection : public LocalConnectionBase {
 public:
  // The implementation while the connection is open and bound, else null.
  Interface* impl() const { return connected() ? impl_ : nullptr; }
  void set_impl(Interface* impl) { impl_ = impl; }

 private:
  ~LocalConnection() override = default;

  Interface* impl_ = nullptr;
};

// Owns a reply on its way back to the caller. Run, it answers the caller
// unless the connection has closed since; released unrun while the
// connection is open, it closes the connection.
template <typename... Args>
class ReplyGuard {
 public:
  ReplyGuard(scoped_refptr<LocalConnectionBase> connection,
             base::OnceCallback<void(Args...)> reply)
      : connection_(std::move(connection)), reply_(std::move(reply)) {}
  ReplyGuard(const ReplyGuard&) = delete;
  ReplyGuard& operator=(const ReplyGuard&) = delete;
  ~ReplyGuard() {
    if (!ran_ && connection_->connected()) {
      LOG(ERROR) << "A reply callback was released without being run; "
                    "closing the connection";
      connection_->Close();
    }
  }

  void Run(Args... args) {
    ran_ = true;
    if (connection_->connected() && reply_) {
      std::move(reply_).Run(std::forward<Args>(args)...);
    }
  }

 private:
  scoped_refptr<LocalConnectionBase> connection_;
  base::OnceCallback<void(Args...)> reply_;
  bool ran_ = false;
};

// The callback an implementation gets for `reply`.
template <typename... Args>
base::OnceCallback<void(Args...)> WrapReply(
    scoped_refptr<LocalConnectionBase> connection,
    base::OnceCallback<void(Args...)> reply) {
  return base::BindOnce(
      [](std::unique_ptr<ReplyGuard<Args...>> guard, Args... args) {
        guard->Run(std::forward<Args>(args)...);
      },
      std::make_unique<ReplyGuard<Args...>>(std::move(connection),
                                            std::move(reply)));
}

}  // namespace internal

// The implementing end on its way to its receiver.
template <typename Interface>
class PendingLocalReceiver {
 public:
  PendingLocalReceiver() = default;
  explicit PendingLocalReceiver(
      scoped_refptr<internal::LocalConnection<Interface>> connection)
      : connection_(std::move(connection)) {}
  PendingLocalReceiver(PendingLocalReceiver&&) = default;
  PendingLocalReceiver& operator=(PendingLocalReceiver&&) = default;
  // Dropped unbound, the connection closes.
  ~PendingLocalReceiver() {
    if (connection_) {
      connection_->Close();
    }
  }

  bool is_valid() const { return connection_ != nullptr; }
  scoped_refptr<internal::LocalConnection<Interface>> PassConnection() {
    return std::move(connection_);
  }

 private:
  scoped_refptr<internal::LocalConnection<Interface>> connection_;
};

// The calling end.
template <typename Interface>
class LocalRemote {
 public:
  LocalRemote() = default;
  LocalRemote(const LocalRemote&) = delete;
  LocalRemote& operator=(const LocalRemote&) = delete;
  ~LocalRemote() { reset(); }

  PendingLocalReceiver<Interface> BindNewPipeAndPassReceiver() {
    DCHECK(!connection_);
    connection_ = base::MakeRefCounted<internal::LocalConnection<Interface>>();
    proxy_ = std::make_unique<typename Interface::Proxy_>(connection_);
    return PendingLocalReceiver<Interface>(connection_);
  }

  bool is_bound() const { return connection_ != nullptr; }
  bool is_connected() const { return connection_ && connection_->connected(); }

  // Closes the connection.
  void reset() {
    if (connection_) {
      connection_->Close();
    }
    proxy_.reset();
    connection_ = nullptr;
  }

  typename Interface::Proxy_* get() const { return proxy_.get(); }
  typename Interface::Proxy_* operator->() const {
    DCHECK(proxy_);
    return proxy_.get();
  }

 private:
  scoped_refptr<internal::LocalConnection<Interface>> connection_;
  std::unique_ptr<typename Interface::Proxy_> proxy_;
};

// The implementing end: `impl` gets the calls while the connection is
// open. Destroying or resetting it closes the connection without running
// the disconnect handler.
template <typename Interface>
class LocalReceiver {
 public:
  explicit LocalReceiver(Interface* impl) : impl_(impl) {}
  LocalReceiver(const LocalReceiver&) = delete;
  LocalReceiver& operator=(const LocalReceiver&) = delete;
  ~LocalReceiver() { reset(); }

  void Bind(PendingLocalReceiver<Interface> pending) {
    DCHECK(!connection_);
    connection_ = pending.PassConnection();
    DCHECK(connection_);
    connection_->set_impl(impl_);
    connection_->set_runner(base::SingleThreadTaskRunner::GetCurrentDefault());
  }

  bool is_bound() const { return connection_ != nullptr; }

  void set_disconnect_handler(base::OnceClosure handler) {
    DCHECK(connection_);
    connection_->set_disconnect_handler(std::move(handler));
  }

  // Reports the call being handled as a bad message and closes the
  // connection; the disconnect handler runs later.
  void ReportBadMessage(std::string_view error) {
    mojo::ReportBadMessage(error);
    if (connection_) {
      connection_->Close();
    }
  }

  void reset() {
    if (!connection_) {
      return;
    }
    connection_->set_disconnect_handler(base::OnceClosure());
    connection_->Close();
    connection_ = nullptr;
  }

 private:
  Interface* const impl_;
  scoped_refptr<internal::LocalConnection<Interface>> connection_;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LOCAL_BINDING_H_
