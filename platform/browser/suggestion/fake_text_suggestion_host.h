#ifndef PLATFORM_BROWSER_SUGGESTION_FAKE_TEXT_SUGGESTION_HOST_H_
#define PLATFORM_BROWSER_SUGGESTION_FAKE_TEXT_SUGGESTION_HOST_H_

#include <memory>
#include <vector>

#include "mojo/public/cpp/bindings/interface_endpoint_client.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/public/mojom/input/text_suggestion_mojom_blink.h"

namespace kestrel_browser {

// The browser's suggestion menus as pages meet them: it serves
// "blink.mojom.TextSuggestionHost" with the interface's own checks and
// records the menu-timer requests and the menus it is asked to show.
class FakeTextSuggestionHost {
 public:
  FakeTextSuggestionHost();
  FakeTextSuggestionHost(const FakeTextSuggestionHost&) = delete;
  FakeTextSuggestionHost& operator=(const FakeTextSuggestionHost&) = delete;
  ~FakeTextSuggestionHost();

  // Serves the interface on `broker` from now on.
  void ServeOn(blink::BrowserInterfaceBrokerProxy& broker);

  int timer_requests() const { return timer_requests_; }
  const std::vector<blink::mojom::internal::SpellCheckSuggestionMenu>& menus()
      const {
    return menus_;
  }
  const std::vector<blink::mojom::internal::GrammarReviewMenu>& review_menus()
      const {
    return review_menus_;
  }
  // Whether a pipe was closed for a message that failed its checks.
  bool saw_bad_message() const;

 private:
  class Connection;

  void Bind(mojo::ScopedMessagePipeHandle pipe);

  int timer_requests_ = 0;
  std::vector<blink::mojom::internal::SpellCheckSuggestionMenu> menus_;
  std::vector<blink::mojom::internal::GrammarReviewMenu> review_menus_;
  std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace kestrel_browser

#endif  // PLATFORM_BROWSER_SUGGESTION_FAKE_TEXT_SUGGESTION_HOST_H_
