#ifndef PLATFORM_BROWSER_SUGGESTION_FAKE_TEXT_SUGGESTION_HOST_H_
#define PLATFORM_BROWSER_SUGGESTION_FAKE_TEXT_SUGGESTION_HOST_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "base/time/time.h"
#include "base/timer/timer.h"
#include "mojo/public/cpp/bindings/interface_endpoint_client.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/public/mojom/input/text_suggestion_mojom_blink.h"

namespace kestrel_browser {

// The browser's suggestion menus as pages meet them: it serves
// "blink.mojom.TextSuggestionHost" with the interface's own checks and
// records the menu-timer requests and the menus it is asked to show. A
// timer request starts its menu timer (on the thread's clock, so mock time
// moves it); when it runs out the page's backend is asked for the menu.
// The user's answers to a menu reach the backend through the calls below.
class FakeTextSuggestionHost {
 public:
  // How long the browser waits after a tap before it asks for the menu.
  static constexpr base::TimeDelta kMenuTimerDelay = base::Milliseconds(300);
  // The most suggestions a menu shows, as the timeout call tells the page.
  static constexpr int32_t kMaxSuggestions = 5;

  FakeTextSuggestionHost();
  FakeTextSuggestionHost(const FakeTextSuggestionHost&) = delete;
  FakeTextSuggestionHost& operator=(const FakeTextSuggestionHost&) = delete;
  ~FakeTextSuggestionHost();

  // Serves the interface on `broker` from now on.
  void ServeOn(blink::BrowserInterfaceBrokerProxy& broker);
  // A new pipe to the page's backend, replacing any before; the page binds
  // the receiver.
  mojo::PendingReceiver<blink::mojom::TextSuggestionBackend> BindBackend();

  int timer_requests() const { return timer_requests_; }
  const std::vector<blink::mojom::internal::SpellCheckSuggestionMenu>& menus()
      const {
    return menus_;
  }
  const std::vector<blink::mojom::internal::TextSuggestionMenu>& text_menus()
      const {
    return text_menus_;
  }
  const std::vector<blink::mojom::internal::GrammarReviewMenu>& review_menus()
      const {
    return review_menus_;
  }
  // The bytes of each grammar review menu request, as they arrived.
  const std::vector<std::vector<uint8_t>>& review_menu_bytes() const {
    return review_menu_bytes_;
  }
  // Whether a pipe was closed for a message that failed its checks.
  bool saw_bad_message() const;

  // The user's choices in the menu and the browser's own requests, sent to
  // the backend; false when there is no open backend pipe.
  bool ApplySpellCheckSuggestion(const String& suggestion);
  bool ApplyTextSuggestion(int32_t marker_tag, int32_t suggestion_index);
  bool DismissMenu();
  bool StartGrammarReview();
  bool IgnoreGrammarSuggestion();
  bool SendRaw(std::vector<uint8_t> bytes);
  // Whether the page still holds its end of the backend pipe (it closes
  // it on a message that fails its checks).
  bool backend_connected() const { return backend_.PeerIsOpen(); }

 private:
  class Connection;

  void Bind(mojo::ScopedMessagePipeHandle pipe);
  void OnTimerRequest();
  void OnMenuTimer();
  bool Send(const mojo::Message& message);

  int timer_requests_ = 0;
  std::vector<blink::mojom::internal::SpellCheckSuggestionMenu> menus_;
  std::vector<blink::mojom::internal::TextSuggestionMenu> text_menus_;
  std::vector<blink::mojom::internal::GrammarReviewMenu> review_menus_;
  std::vector<std::vector<uint8_t>> review_menu_bytes_;
  std::vector<std::unique_ptr<Connection>> connections_;
  mojo::ScopedMessagePipeHandle backend_;
  base::OneShotTimer menu_timer_;
};

}  // namespace kestrel_browser

#endif  // PLATFORM_BROWSER_SUGGESTION_FAKE_TEXT_SUGGESTION_HOST_H_
