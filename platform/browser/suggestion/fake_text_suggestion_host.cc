#include "platform/browser/suggestion/fake_text_suggestion_host.h"

#include <optional>
#include <utility>

#include "base/functional/bind.h"
#include "base/task/single_thread_task_runner.h"

namespace kestrel_browser {

namespace mojom = blink::mojom;

class FakeTextSuggestionHost::Connection final : public mojo::MessageReceiver {
 public:
  Connection(FakeTextSuggestionHost* owner, mojo::ScopedMessagePipeHandle pipe)
      : owner_(owner),
        client_(std::move(pipe),
                mojom::TextSuggestionHost::kInfo,
                this,
                base::SingleThreadTaskRunner::GetCurrentDefault()) {}

  bool Accept(mojo::Message* message) override {
    switch (message->name()) {
      case mojom::TextSuggestionHost::kStartSuggestionMenuTimerMethod:
        ++owner_->timer_requests_;
        return true;
      case mojom::TextSuggestionHost::kShowSpellCheckSuggestionMenuMethod: {
        auto menu =
            mojom::internal::DeserializeShowSpellCheckSuggestionMenu(*message);
        if (!menu)
          return false;
        owner_->menus_.push_back(std::move(*menu));
        return true;
      }
      case mojom::TextSuggestionHost::kShowGrammarReviewMenuMethod: {
        auto menu = mojom::internal::DeserializeShowGrammarReviewMenu(*message);
        if (!menu)
          return false;
        owner_->review_menus_.push_back(std::move(*menu));
        return true;
      }
      default:
        return false;
    }
  }

  bool closed() const { return client_.encountered_error(); }

 private:
  FakeTextSuggestionHost* const owner_;
  mojo::InterfaceEndpointClient client_;
};

FakeTextSuggestionHost::FakeTextSuggestionHost() = default;
FakeTextSuggestionHost::~FakeTextSuggestionHost() = default;

void FakeTextSuggestionHost::ServeOn(
    blink::BrowserInterfaceBrokerProxy& broker) {
  broker.SetBinderForTesting(mojom::TextSuggestionHost::Name_,
                             base::BindRepeating(&FakeTextSuggestionHost::Bind,
                                                 base::Unretained(this)));
}

void FakeTextSuggestionHost::Bind(mojo::ScopedMessagePipeHandle pipe) {
  connections_.push_back(std::make_unique<Connection>(this, std::move(pipe)));
}

bool FakeTextSuggestionHost::saw_bad_message() const {
  for (const auto& connection : connections_) {
    if (connection->closed())
      return true;
  }
  return false;
}

}  // namespace kestrel_browser
