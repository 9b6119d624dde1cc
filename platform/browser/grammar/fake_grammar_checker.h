#ifndef PLATFORM_BROWSER_GRAMMAR_FAKE_GRAMMAR_CHECKER_H_
#define PLATFORM_BROWSER_GRAMMAR_FAKE_GRAMMAR_CHECKER_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/interface_endpoint_client.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/public/mojom/kestrel/kestrel_grammar_checker_mojom_blink.h"

namespace kestrel_browser {

// The browser's grammar checker as pages meet it: it serves
// "blink.mojom.KestrelGrammarChecker" with the interface's own checks,
// records every text it is asked about and answers by a rule, by hand,
// never, with bytes of the caller's choosing, or by closing the pipe.
class FakeGrammarChecker {
 public:
  enum class Mode { kRule, kByHand, kNever, kRawBytes, kClose };
  using Rule =
      base::RepeatingCallback<WTF::Vector<blink::mojom::GrammarIssuePtr>(
          const WTF::String& text)>;
  // The whole reply message for a request id.
  using RawReply =
      base::RepeatingCallback<std::vector<uint8_t>(uint64_t request_id)>;

  FakeGrammarChecker();
  FakeGrammarChecker(const FakeGrammarChecker&) = delete;
  FakeGrammarChecker& operator=(const FakeGrammarChecker&) = delete;
  ~FakeGrammarChecker();

  // Serves the interface on `broker` from now on.
  void ServeOn(blink::BrowserInterfaceBrokerProxy& broker);
  // Takes one receiving end; messages arrive on the thread's runner.
  void Bind(mojo::ScopedMessagePipeHandle pipe);

  void set_mode(Mode mode) { mode_ = mode; }
  // The rule answers `ok` (true by default) with the issues it returns;
  // without a rule every text is clean.
  void set_rule(Rule rule) { rule_ = std::move(rule); }
  void set_ok(bool ok) { ok_ = ok; }
  void set_raw_reply(RawReply reply) { raw_reply_ = std::move(reply); }

  const std::vector<WTF::String>& texts() const { return texts_; }
  int bind_count() const { return bind_count_; }
  // Requests waiting for an answer by hand, oldest first.
  size_t pending_count() const { return pending_.size(); }
  const WTF::String& pending_text(size_t index) const;
  // Answers the waiting request `index`; false when its pipe is gone.
  bool Answer(size_t index,
              bool ok,
              WTF::Vector<blink::mojom::GrammarIssuePtr> issues);
  // Closes every pipe (the pages see a disconnect).
  void CloseAll();

 private:
  class Connection;
  struct Pending {
    base::WeakPtr<mojo::InterfaceEndpointClient> client;
    uint64_t request_id;
    WTF::String text;
  };

  void OnRequest(Connection* connection,
                 uint64_t request_id,
                 const WTF::String& text);

  Mode mode_ = Mode::kRule;
  Rule rule_;
  bool ok_ = true;
  RawReply raw_reply_;
  std::vector<WTF::String> texts_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<Pending> pending_;
  int bind_count_ = 0;
};

}  // namespace kestrel_browser

#endif  // PLATFORM_BROWSER_GRAMMAR_FAKE_GRAMMAR_CHECKER_H_
