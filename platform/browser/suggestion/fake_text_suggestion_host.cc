/*
 * Plays the browser's end of the suggestion interfaces in both directions. A page's request comes
 * in through a Connection, which decodes it and stores the result in the host's lists or starts
 * the menu timer. Calls towards the page are serialized by Send and leave through SendRaw on the
 * single backend pipe, so BindBackend has to run before they can reach a page.
 */
#include "platform/browser/suggestion/fake_text_suggestion_host.h"

#include <optional>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"

namespace kestrel_browser {

namespace mojom = blink::mojom;

// Serves one pipe that a page opened. Several can exist at once, and all of them add to the same
// lists in the host.
class FakeTextSuggestionHost::Connection final : public mojo::MessageReceiver {
 public:
  // The endpoint client runs on the current thread's default task runner, so one must exist when a
  // page's request is bound.
  Connection(FakeTextSuggestionHost* owner, mojo::ScopedMessagePipeHandle pipe)
      : owner_(owner),
        client_(std::move(pipe),
                mojom::TextSuggestionHost::kInfo,
                this,
                base::SingleThreadTaskRunner::GetCurrentDefault()) {}

  // Returning false reports the message as bad to the endpoint client; that covers unknown method
  // numbers as well as menus that fail to decode.
  bool Accept(mojo::Message* message) override {
    switch (message->name()) {
      case mojom::TextSuggestionHost::kStartSuggestionMenuTimerMethod:
        owner_->OnTimerRequest();
        return true;
      case mojom::TextSuggestionHost::kShowSpellCheckSuggestionMenuMethod:
        return Keep(
            mojom::internal::DeserializeShowSpellCheckSuggestionMenu(*message),
            owner_->menus_);
      case mojom::TextSuggestionHost::kShowTextSuggestionMenuMethod:
        return Keep(
            mojom::internal::DeserializeShowTextSuggestionMenu(*message),
            owner_->text_menus_);
      case mojom::TextSuggestionHost::kShowGrammarReviewMenuMethod:
        // The raw bytes are stored only after the menu was kept, so entry i of both review lists
        // describes the same request.
        if (!Keep(mojom::internal::DeserializeShowGrammarReviewMenu(*message),
                  owner_->review_menus_)) {
          return false;
        }
        owner_->review_menu_bytes_.emplace_back(
            message->data(), message->data() + message->size());
        return true;
      default:
        return false;
    }
  }

  bool closed() const { return client_.encountered_error(); }

 private:
  // Records a menu that was read; false (a bad message) when it was not.
  template <typename Menu>
  static bool Keep(std::optional<Menu> menu, std::vector<Menu>& menus) {
    if (!menu)
      return false;
    menus.push_back(std::move(*menu));
    return true;
  }

  // The host owns its connections and declares them after the lists they fill, so they are
  // destroyed before those lists.
  FakeTextSuggestionHost* const owner_;
  mojo::InterfaceEndpointClient client_;
};

FakeTextSuggestionHost::FakeTextSuggestionHost() = default;
FakeTextSuggestionHost::~FakeTextSuggestionHost() = default;

void FakeTextSuggestionHost::ServeOn(
    blink::BrowserInterfaceBrokerProxy& broker) {
  // The binder holds an unretained pointer, so the host must outlive any use the broker makes of
  // it.
  broker.SetBinderForTesting(mojom::TextSuggestionHost::Name_,
                             base::BindRepeating(&FakeTextSuggestionHost::Bind,
                                                 base::Unretained(this)));
}

mojo::PendingReceiver<mojom::TextSuggestionBackend>
FakeTextSuggestionHost::BindBackend() {
  mojo::MessagePipe pipe;
  // Assigning here closes the end kept from an earlier call, so a page still bound to that older
  // pipe loses its connection.
  backend_ = std::move(pipe.handle0);
  return mojo::PendingReceiver<mojom::TextSuggestionBackend>(
      std::move(pipe.handle1));
}

void FakeTextSuggestionHost::Bind(mojo::ScopedMessagePipeHandle pipe) {
  // Connections are never removed while the host lives, so one that has closed can still be found
  // by saw_bad_message.
  connections_.push_back(std::make_unique<Connection>(this, std::move(pipe)));
}

bool FakeTextSuggestionHost::saw_bad_message() const {
  for (const auto& connection : connections_) {
    if (connection->closed())
      return true;
  }
  return false;
}

// Restarting replaces the pending run: taps at 0 and 200 ms count as two requests but give one
// callback, at 500 ms. The timer is a member, so destroying the host cancels the callback that
// holds the unretained pointer.
void FakeTextSuggestionHost::OnTimerRequest() {
  ++timer_requests_;
  // A new tap starts the wait again.
  menu_timer_.Start(FROM_HERE, kMenuTimerDelay,
                    base::BindOnce(&FakeTextSuggestionHost::OnMenuTimer,
                                   base::Unretained(this)));
}

// The result of Send is dropped: with no open backend pipe, this request for a menu is lost and
// not repeated.
void FakeTextSuggestionHost::OnMenuTimer() {
  Send(mojom::internal::SerializeBackendRequest(
      mojom::TextSuggestionBackend::kSuggestionMenuTimeoutCallbackMethod,
      kMaxSuggestions));
}

bool FakeTextSuggestionHost::ApplySpellCheckSuggestion(
    const String& suggestion) {
  return Send(mojom::internal::SerializeBackendRequest(
      mojom::TextSuggestionBackend::kApplySpellCheckSuggestionMethod,
      suggestion));
}

// Neither number is compared with the recorded menus, so a caller can also send a pair that no
// menu offered.
bool FakeTextSuggestionHost::ApplyTextSuggestion(int32_t marker_tag,
                                                 int32_t suggestion_index) {
  return Send(mojom::internal::SerializeBackendRequest(
      mojom::TextSuggestionBackend::kApplyTextSuggestionMethod, marker_tag,
      suggestion_index));
}

bool FakeTextSuggestionHost::DismissMenu() {
  return Send(mojom::internal::SerializeBackendRequest(
      mojom::TextSuggestionBackend::kOnSuggestionMenuClosedMethod));
}

bool FakeTextSuggestionHost::StartGrammarReview() {
  return Send(mojom::internal::SerializeBackendRequest(
      mojom::TextSuggestionBackend::kStartGrammarReviewMethod));
}

bool FakeTextSuggestionHost::IgnoreGrammarSuggestion() {
  return Send(mojom::internal::SerializeBackendRequest(
      mojom::TextSuggestionBackend::kIgnoreGrammarSuggestionMethod));
}

// The bytes go out unchecked, which lets a caller send messages that the serializers would not
// produce.
bool FakeTextSuggestionHost::SendRaw(std::vector<uint8_t> bytes) {
  return backend_.WriteMessage(std::move(bytes));
}

// The bytes are copied because the message is only borrowed, while SendRaw takes a vector of its
// own.
bool FakeTextSuggestionHost::Send(const mojo::Message& message) {
  return SendRaw(
      std::vector<uint8_t>(message.data(), message.data() + message.size()));
}

}  // namespace kestrel_browser
