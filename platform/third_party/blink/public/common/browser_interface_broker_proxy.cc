/*
 * Looks up a request's interface name in a map of binders and hands the pipe to the binder found;
 * the shared empty broker runs the same lookup on a map that starts with no entries.
 */
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"

#include <utility>

namespace blink {

BrowserInterfaceBrokerProxy::BrowserInterfaceBrokerProxy() = default;
BrowserInterfaceBrokerProxy::~BrowserInterfaceBrokerProxy() = default;

void BrowserInterfaceBrokerProxy::GetInterface(
    mojo::GenericPendingReceiver receiver) const {
  // Counted before the lookup, so unserved and invalid requests count too.
  ++request_count_;
  auto it = binders_.find(receiver.interface_name());
  if (it == binders_.end() || !receiver.is_valid())
    return;
  it->second.Run(receiver.PassPipe());
}

void BrowserInterfaceBrokerProxy::SetBinderForTesting(const std::string& name,
                                                      Binder binder) {
  if (binder)
    binders_[name] = std::move(binder);
  else
    binders_.erase(name);
}

BrowserInterfaceBrokerProxy& GetEmptyBrowserInterfaceBroker() {
  // Never destroyed: frames may ask it until the process ends.
  static BrowserInterfaceBrokerProxy* broker = new BrowserInterfaceBrokerProxy;
  return *broker;
}

}  // namespace blink
