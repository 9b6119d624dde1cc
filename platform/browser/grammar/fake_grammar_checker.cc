/*
 * Turns each bound pipe into a Connection, which decodes incoming requests and hands their text to
 * OnRequest. That records the text and then answers, stores or ignores the request, or closes its
 * pipe, as the current mode says. Stored requests wait in pending_ until Answer sends their reply
 * or CloseAll discards them. Connections point back at the checker that owns them.
 */
#include "platform/browser/grammar/fake_grammar_checker.h"

#include <utility>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/task/single_thread_task_runner.h"

namespace kestrel_browser {

namespace mojom = blink::mojom;

// One bound pipe: the interface's checks run on each request before the
// checker sees its text.
class FakeGrammarChecker::Connection final : public mojo::MessageReceiver {
 public:
  Connection(FakeGrammarChecker* owner, mojo::ScopedMessagePipeHandle pipe)
      : owner_(owner),
        client_(std::move(pipe),
                mojom::KestrelGrammarChecker::kInfo,
                this,
                base::SingleThreadTaskRunner::GetCurrentDefault()) {}

  bool Accept(mojo::Message* message) override {
    std::optional<WTF::String> text =
        mojom::internal::DeserializeCheckGrammarRequest(*message);
    // A request that does not decode is refused before it is recorded.
    if (!text)
      return false;
    owner_->OnRequest(this, message->request_id(), *text);
    return true;
  }

  mojo::InterfaceEndpointClient& client() { return client_; }

 private:
  FakeGrammarChecker* const owner_;
  mojo::InterfaceEndpointClient client_;
};

FakeGrammarChecker::FakeGrammarChecker() = default;
FakeGrammarChecker::~FakeGrammarChecker() = default;

void FakeGrammarChecker::ServeOn(blink::BrowserInterfaceBrokerProxy& broker) {
  // The binder holds a bare pointer, so this object must outlive its use by the broker.
  broker.SetBinderForTesting(
      mojom::KestrelGrammarChecker::Name_,
      base::BindRepeating(&FakeGrammarChecker::Bind, base::Unretained(this)));
}

void FakeGrammarChecker::Bind(mojo::ScopedMessagePipeHandle pipe) {
  ++bind_count_;
  connections_.push_back(std::make_unique<Connection>(this, std::move(pipe)));
}

const WTF::String& FakeGrammarChecker::pending_text(size_t index) const {
  CHECK_LT(index, pending_.size());
  return pending_[index].text;
}

void FakeGrammarChecker::OnRequest(Connection* connection,
                                   uint64_t request_id,
                                   const WTF::String& text) {
  texts_.push_back(text);
  // The mode is read per request; changing it leaves requests already waiting as they are.
  switch (mode_) {
    case Mode::kRule: {
      WTF::Vector<mojom::GrammarIssuePtr> issues;
      if (rule_)
        issues = rule_.Run(text);
      mojo::Message reply = mojom::internal::SerializeCheckGrammarResponse(
          request_id, ok_, issues);
      connection->client().Accept(&reply);
      return;
    }
    case Mode::kByHand:
      // The pointer is weak because the connection may be destroyed before Answer is called.
      pending_.push_back({connection->client().GetWeakPtr(), request_id, text});
      return;
    case Mode::kNever:
      return;
    case Mode::kRawBytes: {
      CHECK(raw_reply_);
      mojo::Message reply(raw_reply_.Run(request_id));
      connection->client().Accept(&reply);
      return;
    }
    case Mode::kClose:
      for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->get() == connection) {
          // This destroys the Connection whose Accept is still running, so `connection` must not
          // be used afterwards; Accept itself only returns true.
          connections_.erase(it);
          return;
        }
      }
      return;
  }
}

bool FakeGrammarChecker::Answer(size_t index,
                                bool ok,
                                WTF::Vector<mojom::GrammarIssuePtr> issues) {
  CHECK_LT(index, pending_.size());
  Pending pending = std::move(pending_[index]);
  // Later requests move down: with three waiting, answering 0 makes the old 1 the new 0. The entry
  // goes even if its pipe is gone.
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
  if (!pending.client)
    return false;
  mojo::Message reply = mojom::internal::SerializeCheckGrammarResponse(
      pending.request_id, ok, issues);
  return pending.client->Accept(&reply);
}

void FakeGrammarChecker::CloseAll() {
  connections_.clear();
  pending_.clear();
}

}  // namespace kestrel_browser
