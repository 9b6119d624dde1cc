#ifndef THIRD_PARTY_BLINK_PUBLIC_COMMON_BROWSER_INTERFACE_BROKER_PROXY_H_
#define THIRD_PARTY_BLINK_PUBLIC_COMMON_BROWSER_INTERFACE_BROKER_PROXY_H_

#include <map>
#include <string>

#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"

namespace blink {

// A frame's way to the browser's interfaces: each request names an
// interface and carries the receiving end of a new pipe. A name nobody
// serves drops the receiver, which closes the pipe, so the caller's
// remote is bound and then disconnected.
class BrowserInterfaceBrokerProxy {
 public:
  using Binder =
      base::RepeatingCallback<void(mojo::ScopedMessagePipeHandle pipe)>;

  BrowserInterfaceBrokerProxy();
  BrowserInterfaceBrokerProxy(const BrowserInterfaceBrokerProxy&) = delete;
  BrowserInterfaceBrokerProxy& operator=(const BrowserInterfaceBrokerProxy&) =
      delete;
  ~BrowserInterfaceBrokerProxy();

  void GetInterface(mojo::GenericPendingReceiver receiver) const;

  // Serves `name` with `binder` (a null binder stops serving it).
  void SetBinderForTesting(const std::string& name, Binder binder);
  int request_count() const { return request_count_; }

 private:
  std::map<std::string, Binder> binders_;
  mutable int request_count_ = 0;
};

// The broker of a frame that has none: it serves nothing.
BrowserInterfaceBrokerProxy& GetEmptyBrowserInterfaceBroker();

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_PUBLIC_COMMON_BROWSER_INTERFACE_BROKER_PROXY_H_
