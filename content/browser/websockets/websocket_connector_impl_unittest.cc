// The UI extension's WebSocket tokens, against the loopback WebSocket
// server. The binary's main holds the task environment.
#include "content/browser/websockets/websocket_connector_impl.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/memory/weak_ptr.h"
#include "base/run_loop.h"
#include "base/strings/string_number_conversions.h"
#include "base/test/scoped_log_capture.h"
#include "content/browser/devtools/devtools_instrumentation.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/navigation_request.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/renderer_host/render_frame_host_manager.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/storage_partition_config.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "content/test/process_task_environment.h"
#include "didive/common/kestrel_constants.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/test_support/bad_message_observer.h"
#include "net/base/isolation_info.h"
#include "services/network/network_context.h"
#include "services/network/public/cpp/test/loopback_test_servers.h"

namespace content {
namespace {

using network::test::LoopbackTestServers;
using Server = LoopbackTestServers::Server;

// Has to match the text that Connect logs for a rejected token, as the log is compared whole.
constexpr char kWarning[] = "Kestrel WebSocket token invalid or expired";

// A page whose origin passes the token step's UI extension check; tests that need a validated
// token open this one.
std::string UiPageUrl() {
  return std::string("didive-extension://") + kestrel::kUiExtensionId +
         "/ui-main-tab/index.html";
}

// The page's end of one WebSocket: what it heard, in order.
class FakeHandshakeClient : public network::mojom::WebSocketHandshakeClient {
 public:
  // The remote holds a weak pointer, so a test may destroy the client while its handshake is still
  // running.
  network::mojom::WebSocketHandshakeClientRemote Bind() {
    return network::mojom::WebSocketHandshakeClientRemote(
        weak_factory_.GetWeakPtr());
  }

  // Returns once the client is disconnected.
  void WaitForDisconnect() {
    // Connect can drop the client before it returns, in which case the disconnect is already
    // recorded. Running a loop then would hang, because nothing would be left to quit it.
    if (disconnected_) {
      return;
    }
    base::RunLoop loop;
    quit_ = loop.QuitClosure();
    loop.Run();
  }

  // "started", "established", "failed" and "disconnected", in order.
  const std::vector<std::string>& events() const { return events_; }
  const std::string& failure_message() const { return failure_message_; }
  int response_code() const { return response_code_; }
  // Null until the connection is established, so tests assert on it before reading its fields.
  const network::mojom::WebSocketHandshakeResponse* response() const {
    return response_.get();
  }

  // network::mojom::WebSocketHandshakeClient:
  void OnOpeningHandshakeStarted(const std::string& request_text) override {
    events_.push_back("started");
  }
  void OnConnectionEstablished(
      network::mojom::WebSocketHandshakeResponsePtr response) override {
    events_.push_back("established");
    response_ = std::move(response);
  }
  void OnFailure(const std::string& message,
                 int net_error,
                 int response_code) override {
    events_.push_back("failed");
    failure_message_ = message;
    response_code_ = response_code;
  }
  // The event and the flag are recorded before the loop is told to quit, so a waiting test sees
  // the full list when WaitForDisconnect returns. Without a waiting test `quit_` is null and only
  // the record is made.
  void OnDisconnect() override {
    events_.push_back("disconnected");
    disconnected_ = true;
    if (quit_) {
      std::move(quit_).Run();
    }
  }

 private:
  std::vector<std::string> events_;
  std::string failure_message_;
  int response_code_ = 0;
  network::mojom::WebSocketHandshakeResponsePtr response_;
  bool disconnected_ = false;
  base::OnceClosure quit_;
  // Declared last so that it is destroyed first: the weak pointers are cut before the fields that
  // the callbacks write to go away.
  base::WeakPtrFactory<network::mojom::WebSocketHandshakeClient> weak_factory_{
      this};
};

// A successful handshake also ends in a disconnect of the handshake client, which is why waiting
// for the disconnect works for successes and failures alike.
const std::vector<std::string> kEstablished = {"started", "established",
                                               "disconnected"};
// What a client hears when its request ends before any handshake: the remote is destroyed unused,
// so there is no "started" and no "failed".
const std::vector<std::string> kDroppedOnly = {"disconnected"};

// Each test opens tabs in one browser context, makes connectors for their frames and compares
// three views of a request: the client's events, what the network context was asked for, and what
// the loopback server received. The log, the bad messages and the validator's calls show what
// happened to requests that never got that far.
class WebSocketConnectorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoopbackTestServers::Available());
    // The server and the log capture are shared by the tests of the binary, so what earlier tests
    // left in them is cleared here. Tests that count requests or expect an empty log depend on it.
    LoopbackTestServers::Reset();
    base::test::ScopedLogCapture::current()->Clear();
  }

  void TearDown() override {
    // The tabs have to go before the count, since they keep their render processes alive. A
    // process that a test made itself must be gone by then too.
    tabs_.clear();
    EXPECT_EQ(0u, RenderProcessHost::GetCount());
  }

  // The port is asked for at run time, so expected URLs must be built through this helper as well
  // and not written out.
  static GURL ServerUrl(const std::string& path_and_query) {
    return GURL(
        "ws://127.0.0.1:" +
        base::NumberToString(LoopbackTestServers::Port(Server::kWebSocket)) +
        path_and_query);
  }

  // The main frame of a new tab that shows `url`.
  RenderFrameHostImpl* OpenTab(const std::string& url) {
    // Goes through a real navigation and commit, because ConnectorFor takes the origin from the
    // frame's committed URL. The returned frame belongs to the tab in `tabs_` and dangles once
    // that is cleared.
    WebContents::CreateParams params(&context_);
    tabs_.push_back(WebContentsImpl::CreateWithParams(params));
    FrameTreeNode* node = tabs_.back()->GetPrimaryFrameTreeNode();
    NavigationRequest::Params navigation;
    navigation.url = GURL(url);
    NavigationRequest request(node, std::move(navigation));
    request.StartNavigation();
    return node->render_manager()->CommitNavigation(&request);
  }

  static net::IsolationInfo IsolationFor(
      const url::Origin& origin,
      net::IsolationInfo::RequestType type =
          net::IsolationInfo::RequestType::kOther) {
    // The nonce is new on each call. A test that wants to recognise the isolation info later has
    // to keep the value it passed in.
    return net::IsolationInfo::Create(type, origin, origin,
                                      net::SiteForCookies::FromOrigin(origin),
                                      base::UnguessableToken::Create());
  }

  // A connector of `frame` for its committed origin.
  std::unique_ptr<WebSocketConnectorImpl> ConnectorFor(
      RenderFrameHostImpl* frame,
      std::optional<net::IsolationInfo> isolation_info = std::nullopt) {
    const url::Origin origin =
        url::Origin::Create(frame->GetLastCommittedURL());
    // By default the isolation info is a kOther one for the frame's own origin, which Connect
    // accepts; tests pass their own to compare it afterwards or to have it refused.
    return std::make_unique<WebSocketConnectorImpl>(
        frame->GetProcess()->GetID(), frame, origin,
        isolation_info ? *isolation_info : IsolationFor(origin));
  }

  // Connects and returns once the client is disconnected.
  void ConnectAndWait(
      WebSocketConnectorImpl* connector,
      const GURL& url,
      FakeHandshakeClient* client,
      const std::vector<std::string>& protocols = {},
      const std::optional<std::string>& user_agent = std::nullopt) {
    // The events are complete on return, whether the client was dropped inside Connect or after a
    // handshake. Not for intercepted requests: their client stays connected until the embedder's
    // callback has been run.
    connector->Connect(url, protocols, user_agent, client->Bind(),
                       std::nullopt);
    client->WaitForDisconnect();
  }

  // The targets the WebSocket server saw, oldest first.
  static std::vector<std::string> ServerTargets() {
    // Targets are path and query as sent, so they show whether the token pair went over the wire.
    // They add up until the server is reset, across all connectors of a test.
    std::vector<std::string> targets;
    for (const auto& request :
         LoopbackTestServers::Requests(Server::kWebSocket))
      targets.push_back(request.target);
    return targets;
  }

  static std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    for (const auto& message :
         base::test::ScopedLogCapture::current()->messages()) {
      texts.push_back(message.text);
    }
    return texts;
  }

  // The partition a request without a partition id ends up in. Compared with a named partition's
  // context, it tells where a WebSocket was made.
  network::NetworkContext* NetworkContextOf(RenderFrameHostImpl* frame) {
    return frame->GetProcess()->GetStoragePartition()->GetNetworkContext();
  }

  TestContentBrowserClient browser_client_;
  // Declared before the tabs, which refer to it, so that it outlives them.
  TestBrowserContext context_;
  std::vector<std::unique_ptr<WebContentsImpl>> tabs_;
  mojo::test::BadMessageObserver bad_messages_;
};

// The plain case of an accepted token, with pairs on both sides. The "%20" in the last pair shows
// that the remaining query is carried over as it was written and not decoded and escaped again.
TEST_F(WebSocketConnectorTest, TokenPairLeavesTheQueryTheOthersStayInOrder) {
  RenderFrameHostImpl* frame = OpenTab(UiPageUrl());
  auto connector = ConnectorFor(frame);
  const std::string token = context_.IssueKestrelWebSocketToken({});

  FakeHandshakeClient client;
  ConnectAndWait(connector.get(),
                 ServerUrl("/socket?a=1&__kestrel_token=" + token + "&b=x%20y"),
                 &client);

  EXPECT_EQ(kEstablished, client.events());
  // Exactly one call to the validator, with the bare value and neither the key nor the
  // neighbouring pairs.
  EXPECT_EQ(std::vector<std::string>{token},
            context_.websocket_token_requests());
  EXPECT_EQ(std::vector<std::string>{"/socket?a=1&b=x%20y"}, ServerTargets());
  ASSERT_EQ(1u, NetworkContextOf(frame)->websocket_requests().size());
  EXPECT_EQ(ServerUrl("/socket?a=1&b=x%20y"),
            NetworkContextOf(frame)->websocket_requests()[0].url);
  // An accepted token leaves no trace in the log.
  EXPECT_TRUE(LogTexts().empty());
}

// The places a token pair can have in the query, each with a different '&' to remove. First, the
// one after it goes; last, the one before it; alone, the '?' goes as well. The fourth case has two
// token pairs, and the second stays as an ordinary pair.
TEST_F(WebSocketConnectorTest, TokenFirstOrLastOrAlone) {
  struct Case {
    std::string before;
    std::string after;
    std::string expected;
  } cases[] = {
      {"/s?", "&b=2", "/s?b=2"},
      {"/s?a=1&", "", "/s?a=1"},
      {"/s?", "", "/s"},
      {"/s?a=1&", "&__kestrel_token=second", "/s?a=1&__kestrel_token=second"},
  };
  RenderFrameHostImpl* frame = OpenTab(UiPageUrl());
  auto connector = ConnectorFor(frame);
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + "<token>" + c.after);
    // A new token for each case, since a token is accepted once only.
    const std::string token = context_.IssueKestrelWebSocketToken({});
    FakeHandshakeClient client;
    ConnectAndWait(connector.get(),
                   ServerUrl(c.before + "__kestrel_token=" + token + c.after),
                   &client);
    EXPECT_EQ(kEstablished, client.events());
    expected.push_back(c.expected);
  }
  // The server is not reset between the cases, so one comparison covers all the targets and their
  // order.
  EXPECT_EQ(expected, ServerTargets());
}

TEST_F(WebSocketConnectorTest, TheServerSeesTheRecordsOriginOrThePages) {
  struct Case {
    std::string record_origin;
    std::string expected_origin;
  } cases[] = {
      {"https://app.kestrel.example/path?q=1", "https://app.kestrel.example"},
      {"", std::string("didive-extension://") + kestrel::kUiExtensionId},
  };
  RenderFrameHostImpl* frame = OpenTab(UiPageUrl());
  auto connector = ConnectorFor(frame);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record_origin);
    // Reset for each case so that the single request found below belongs to this one.
    LoopbackTestServers::Reset();
    // The record's fields are, in order, partition id, origin and site for cookies.
    const std::string token =
        context_.IssueKestrelWebSocketToken({"", c.record_origin, ""});
    FakeHandshakeClient client;
    ConnectAndWait(connector.get(), ServerUrl("/o?__kestrel_token=" + token),
                   &client, {"chat", "v2"}, "KestrelTest/1.0");
    EXPECT_EQ(kEstablished, client.events());
    ASSERT_TRUE(client.response());
    EXPECT_EQ("chat", client.response()->selected_protocol);

    auto requests = LoopbackTestServers::Requests(Server::kWebSocket);
    ASSERT_EQ(1u, requests.size());
    // The token pair was the whole query, so the target has no '?' either.
    EXPECT_EQ("/o", requests[0].target);
    EXPECT_EQ(c.expected_origin, requests[0].Header("Origin"));
    // The protocols and the User-Agent come from the request and not from the record, so they are
    // the same in both cases.
    EXPECT_EQ("chat, v2", requests[0].Header("Sec-WebSocket-Protocol"));
    EXPECT_EQ("KestrelTest/1.0", requests[0].Header("User-Agent"));
  }
}

TEST_F(WebSocketConnectorTest, RecordsPartitionIsMadeOnFirstUseThenReused) {
  RenderFrameHostImpl* frame = OpenTab(UiPageUrl());
  auto connector = ConnectorFor(frame);
  const StoragePartitionConfig config_p =
      StoragePartitionConfig::CreateDefault(&context_, "p");
  // The false asks for the partition without creating it. The null result proves that whatever is
  // found after the connections was made by them.
  ASSERT_EQ(nullptr, context_.GetStoragePartition(config_p, false));

  // The first round has to create the partition and the second has to find it again. Two requests
  // in one network context show that it was not made twice.
  for (int i = 0; i < 2; ++i) {
    const std::string token =
        context_.IssueKestrelWebSocketToken({"p", "", ""});
    FakeHandshakeClient client;
    ConnectAndWait(connector.get(), ServerUrl("/p?__kestrel_token=" + token),
                   &client);
    EXPECT_EQ(kEstablished, client.events());
  }

  StoragePartition* partition_p = context_.GetStoragePartition(config_p, false);
  ASSERT_NE(nullptr, partition_p);
  EXPECT_EQ(context_.GetDefaultStoragePartitionForId("p"), partition_p);
  // The named partition is not the one of the page's process, whose context has seen no request so
  // far.
  EXPECT_NE(frame->GetProcess()->GetStoragePartition(), partition_p);
  EXPECT_EQ(2u, partition_p->GetNetworkContext()->websocket_requests().size());
  EXPECT_TRUE(NetworkContextOf(frame)->websocket_requests().empty());

  // An empty id: the process's own partition.
  const std::string token = context_.IssueKestrelWebSocketToken({});
  FakeHandshakeClient client;
  ConnectAndWait(connector.get(), ServerUrl("/own?__kestrel_token=" + token),
                 &client);
  EXPECT_EQ(kEstablished, client.events());
  // The own partition goes from zero requests to one while "p" stays at two, so the earlier ids do
  // not stick to the connector.
  EXPECT_EQ(1u, NetworkContextOf(frame)->websocket_requests().size());
  EXPECT_EQ(2u, partition_p->GetNetworkContext()->websocket_requests().size());
}

// The record's site for cookies decides which isolation info the network context gets. Both halves
// use one connector and one partition, so the second also shows that the first record changed
// nothing lasting.
TEST_F(WebSocketConnectorTest, SiteForCookiesReplacesTheIsolationWhenValid) {
  RenderFrameHostImpl* frame = OpenTab(UiPageUrl());
  const url::Origin page_origin =
      url::Origin::Create(frame->GetLastCommittedURL());
  // Kept in a variable because its nonce is random and both halves compare against it.
  const net::IsolationInfo page_isolation = IsolationFor(page_origin);
  auto connector = ConnectorFor(frame, page_isolation);

  // A valid site for cookies.
  std::string token = context_.IssueKestrelWebSocketToken(
      {"q", "https://app.kestrel.example/", "https://shop.example:8443/cart"});
  FakeHandshakeClient client;
  ConnectAndWait(connector.get(), ServerUrl("/c?__kestrel_token=" + token),
                 &client);
  EXPECT_EQ(kEstablished, client.events());
  network::NetworkContext* context_q =
      context_.GetDefaultStoragePartitionForId("q")->GetNetworkContext();
  ASSERT_EQ(1u, context_q->websocket_requests().size());
  const auto& request = context_q->websocket_requests()[0];
  // The path "/cart" plays no part and the port does: the isolation info is built from the origin
  // of the record's URL.
  const url::Origin shop =
      url::Origin::Create(GURL("https://shop.example:8443"));
  EXPECT_EQ(net::IsolationInfo::RequestType::kOther,
            request.isolation_info.request_type());
  EXPECT_EQ(shop, request.isolation_info.top_frame_origin());
  EXPECT_EQ(shop, request.isolation_info.frame_origin());
  EXPECT_EQ(net::SchemefulSite(shop),
            request.isolation_info.site_for_cookies().site());
  EXPECT_FALSE(request.isolation_info.site_for_cookies().IsNull());
  // Only the origins are replaced. The nonce is still the page's.
  EXPECT_EQ(page_isolation.nonce(), request.isolation_info.nonce());
  // The site for cookies is also passed as an argument of its own; it has to agree with the one
  // inside the isolation info.
  EXPECT_EQ(request.isolation_info.site_for_cookies(),
            request.site_for_cookies);
  EXPECT_EQ(url::Origin::Create(GURL("https://app.kestrel.example/")),
            request.origin);

  // Not a URL: the page's isolation stays, the origin and partition apply.
  token = context_.IssueKestrelWebSocketToken(
      {"q", "https://app.kestrel.example/", "not a url"});
  FakeHandshakeClient second;
  ConnectAndWait(connector.get(), ServerUrl("/c?__kestrel_token=" + token),
                 &second);
  EXPECT_EQ(kEstablished, second.events());
  // The second request is in partition "q" too, next to the first, so the unusable site did not
  // void the rest of the record.
  ASSERT_EQ(2u, context_q->websocket_requests().size());
  const auto& kept = context_q->websocket_requests()[1];
  EXPECT_EQ(page_isolation, kept.isolation_info);
  EXPECT_EQ(url::Origin::Create(GURL("https://app.kestrel.example/")),
            kept.origin);
}

// The first connection uses the token up, so the same URL is rejected the second time. Rejection
// comes before anything is created: neither the server nor the partition's context sees a second
// request.
TEST_F(WebSocketConnectorTest, ASecondUseOfATokenIsRefused) {
  RenderFrameHostImpl* frame = OpenTab(UiPageUrl());
  auto connector = ConnectorFor(frame);
  const std::string token = context_.IssueKestrelWebSocketToken({"p", "", ""});
  const GURL url = ServerUrl("/once?__kestrel_token=" + token);

  FakeHandshakeClient first;
  ConnectAndWait(connector.get(), url, &first);
  EXPECT_EQ(kEstablished, first.events());

  FakeHandshakeClient second;
  // No wait is needed: a rejected request drops its client before Connect returns.
  connector->Connect(url, {}, std::nullopt, second.Bind(), std::nullopt);
  EXPECT_EQ(kDroppedOnly, second.events());
  // Both uses reached the validator. The connector keeps no memory of tokens and leaves the
  // refusal to the browser context.
  EXPECT_EQ(std::vector<std::string>({token, token}),
            context_.websocket_token_requests());
  EXPECT_EQ(1u, ServerTargets().size());
  EXPECT_EQ(1u, context_.GetDefaultStoragePartitionForId("p")
                    ->GetNetworkContext()
                    ->websocket_requests()
                    .size());
  // The warning is the only line, and the token is in none.
  EXPECT_EQ(std::vector<std::string>{kWarning}, LogTexts());
  // A rejected token is logged but not reported as a bad message, unlike a wrong scheme or
  // protocol.
  EXPECT_TRUE(bad_messages_.errors().empty());
}

// Requests whose token pair is not looked at: from an extension with another id, from a web page,
// with an empty first value, and with keys that differ by a suffix or by one capital letter. They
// connect normally, as if the key meant nothing.
TEST_F(WebSocketConnectorTest, OnlyTheUiExtensionsFirstNonEmptyPairIsChecked) {
  struct Case {
    const char* name;
    std::string page;
    std::string query;
  } cases[] = {
      {"another extension",
       "didive-extension://abcdefghijklmnopabcdefghijklmnop/page.html",
       "?__kestrel_token=abc"},
      {"a web page", "https://www.a.test/page", "?x=1&__kestrel_token=abc"},
      {"an empty first pair", UiPageUrl(),
       "?__kestrel_token=&__kestrel_token=abc"},
      {"a key that only starts alike", UiPageUrl(),
       "?__kestrel_token_x=abc&__Kestrel_token=abc"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens its own tab, since the page's origin is part of what is tested.
    RenderFrameHostImpl* frame = OpenTab(c.page);
    auto connector = ConnectorFor(frame);
    FakeHandshakeClient client;
    ConnectAndWait(connector.get(), ServerUrl("/n" + c.query), &client);
    EXPECT_EQ(kEstablished, client.events());
    expected.push_back("/n" + c.query);
  }
  // The validator was not called at all, and the next check shows that each query reached the
  // server unchanged, token pairs included.
  EXPECT_TRUE(context_.websocket_token_requests().empty());
  EXPECT_EQ(expected, ServerTargets());
}

// The validator is given the value after query unescaping, where '+' means a space and "%2B" a
// plus: "x+y%2By" arrives as "x y+y". Separators such as "%26" are decoded only after the query
// was split, so they cannot end the pair early.
TEST_F(WebSocketConnectorTest, TheValidatorGetsTheUnescapedToken) {
  struct Case {
    std::string escaped;
    std::string token;
  } cases[] = {
      {"a%20b%2Fc%3Fd%26e%3Df%23g", "a b/c?d&e=f#g"},
      {"x+y%2By", "x y+y"},
      {"%E2%82%AC", "\xE2\x82\xAC"},
      // Escapes that are never decoded stay as they are.
      {"a%00b", "a%00b"},
  };
  RenderFrameHostImpl* frame = OpenTab(UiPageUrl());
  auto connector = ConnectorFor(frame);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escaped);
    // Issues the token under a chosen text, in the unescaped form that the validator will look up.
    context_.IssueKestrelWebSocketToken({}, c.token);
    FakeHandshakeClient client;
    ConnectAndWait(connector.get(),
                   ServerUrl("/e?__kestrel_token=" + c.escaped + "&k=v"),
                   &client);
    EXPECT_EQ(kEstablished, client.events());
    ASSERT_FALSE(context_.websocket_token_requests().empty());
    EXPECT_EQ(c.token, context_.websocket_token_requests().back());
  }
  // All cases leave the same target, because the pair is cut out by its place and length in the
  // escaped query, however much shorter the decoded token is.
  EXPECT_EQ(std::vector<std::string>(std::size(cases), "/e?k=v"),
            ServerTargets());
}

// Each case breaks one of the three request checks: scheme, protocols or the isolation info's
// request type. The record's site for cookies is empty, so the connector's kSubFrame isolation
// info is still in use when the last check sees it.
TEST_F(WebSocketConnectorTest, BadRequestsAreReportedAfterTheTokenStep) {
  struct Case {
    const char* name;
    std::string url;
    std::vector<std::string> protocols;
    net::IsolationInfo::RequestType request_type;
    const char* report;
  } cases[] = {
      {"http",
       "http://127.0.0.1:1/s",
       {},
       net::IsolationInfo::RequestType::kOther,
       "Invalid scheme."},
      {"protocol with a space",
       "ws://127.0.0.1:1/s",
       {"a b"},
       net::IsolationInfo::RequestType::kOther,
       "Invalid protocols."},
      {"protocol twice",
       "ws://127.0.0.1:1/s",
       {"a", "a"},
       net::IsolationInfo::RequestType::kOther,
       "Invalid protocols."},
      {"empty protocol",
       "ws://127.0.0.1:1/s",
       {""},
       net::IsolationInfo::RequestType::kOther,
       "Invalid protocols."},
      {"subframe isolation",
       "ws://127.0.0.1:1/s",
       {},
       net::IsolationInfo::RequestType::kSubFrame,
       "WebSocket's IsolationInfo::RequestType must be kOther"},
  };
  RenderFrameHostImpl* frame = OpenTab(UiPageUrl());
  const url::Origin origin = url::Origin::Create(frame->GetLastCommittedURL());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that the one report expected below is this case's.
    bad_messages_.Clear();
    auto connector = ConnectorFor(frame, IsolationFor(origin, c.request_type));
    const std::string token =
        context_.IssueKestrelWebSocketToken({"p", "", ""});
    // Counted before the call because the context's list grows over the cases.
    const size_t validations = context_.websocket_token_requests().size();
    FakeHandshakeClient client;
    connector->Connect(GURL(c.url + "?__kestrel_token=" + token), c.protocols,
                       std::nullopt, client.Bind(), std::nullopt);
    EXPECT_EQ(kDroppedOnly, client.events());
    // The token was used up before the request was found bad.
    EXPECT_EQ(validations + 1, context_.websocket_token_requests().size());
    EXPECT_EQ(std::vector<std::string>{c.report}, bad_messages_.errors());
  }
  // Asking for the partition creates it if need be, so this looks at its requests and not at
  // whether it exists.
  EXPECT_TRUE(context_.GetDefaultStoragePartitionForId("p")
                  ->GetNetworkContext()
                  ->websocket_requests()
                  .empty());
  EXPECT_TRUE(LogTexts().empty());
}

// Connect looks for the process and the frame before it does anything else. Both halves use the
// same token, and the validator's empty list at the end shows that it was never spent.
TEST_F(WebSocketConnectorTest, NothingHappensOnceTheFrameOrProcessIsGone) {
  // The frame first.
  RenderFrameHostImpl* frame = OpenTab(UiPageUrl());
  auto connector = ConnectorFor(frame);
  const std::string token = context_.IssueKestrelWebSocketToken({});
  // Destroys the tab with its frame and render process, while the connector lives on with the old
  // process id and a null weak pointer.
  tabs_.clear();
  FakeHandshakeClient client;
  connector->Connect(ServerUrl("/gone?__kestrel_token=" + token), {},
                     std::nullopt, client.Bind(), std::nullopt);
  EXPECT_EQ(kDroppedOnly, client.events());

  // A worker's connector, whose process ends.
  auto process = std::make_unique<RenderProcessHostImpl>(
      &context_, static_cast<StoragePartitionImpl*>(
                     context_.GetDefaultStoragePartition()));
  const url::Origin origin = url::Origin::Create(GURL(UiPageUrl()));
  // With a null frame the connector counts as a worker's and skips the frame check, so only the
  // process lookup can stop the request here.
  WebSocketConnectorImpl worker_connector(process->GetID(), nullptr, origin,
                                          IsolationFor(origin));
  process.reset();
  FakeHandshakeClient worker_client;
  worker_connector.Connect(ServerUrl("/gone?__kestrel_token=" + token), {},
                           std::nullopt, worker_client.Bind(), std::nullopt);
  EXPECT_EQ(kDroppedOnly, worker_client.events());

  EXPECT_TRUE(context_.websocket_token_requests().empty());
  EXPECT_TRUE(context_.GetDefaultStoragePartition()
                  ->GetNetworkContext()
                  ->websocket_requests()
                  .empty());
}

// A connector without a frame still connects as long as its process lives, and the DevTools step
// copes with having no frame tree node. The record has no partition id, so the WebSocket is made
// in the partition the process was given.
TEST_F(WebSocketConnectorTest, AWorkerConnectsInItsProcessesPartition) {
  auto process = std::make_unique<RenderProcessHostImpl>(
      &context_, static_cast<StoragePartitionImpl*>(
                     context_.GetDefaultStoragePartition()));
  const url::Origin origin = url::Origin::Create(GURL(UiPageUrl()));
  WebSocketConnectorImpl connector(process->GetID(), nullptr, origin,
                                   IsolationFor(origin));
  const std::string token = context_.IssueKestrelWebSocketToken({});
  FakeHandshakeClient client;
  ConnectAndWait(&connector, ServerUrl("/w?__kestrel_token=" + token), &client);
  EXPECT_EQ(kEstablished, client.events());
  EXPECT_EQ(1u, context_.GetDefaultStoragePartition()
                    ->GetNetworkContext()
                    ->websocket_requests()
                    .size());
}

// With interception on, Connect hands the request to the embedder and creates nothing itself. The
// test then plays the embedder and runs the callback, which has to find the partition id among its
// bound arguments.
TEST_F(WebSocketConnectorTest, TheInterceptPathCarriesThePartitionId) {
  browser_client_.SetInterceptWebSockets(true);
  RenderFrameHostImpl* frame = OpenTab(UiPageUrl());
  auto connector = ConnectorFor(frame);
  const std::string token = context_.IssueKestrelWebSocketToken({"p", "", ""});
  FakeHandshakeClient client;
  // Connect is called without waiting, since no disconnect can come until the callback has been
  // run.
  connector->Connect(ServerUrl("/i?__kestrel_token=" + token + "&z=1"), {},
                     "KestrelTest/2.0", client.Bind(), std::nullopt);

  auto& intercepted = browser_client_.intercepted_websockets();
  ASSERT_EQ(1u, intercepted.size());
  EXPECT_EQ(frame, intercepted[0].frame);
  // The embedder gets the URL after the token step, so it never sees the token.
  EXPECT_EQ(ServerUrl("/i?z=1"), intercepted[0].url);
  EXPECT_EQ("KestrelTest/2.0", intercepted[0].user_agent);
  // The client was moved to the embedder and not dropped, so it has heard nothing yet.
  EXPECT_TRUE(client.events().empty());

  std::vector<network::mojom::HttpHeaderPtr> headers;
  headers.push_back(std::make_unique<network::mojom::HttpHeader>(
      network::mojom::HttpHeader{"X-Embedder", "yes"}));
  // The callback can run once. It takes what the embedder may change: the URL, the extra headers
  // and the handshake client.
  std::move(intercepted[0].factory)
      .Run(intercepted[0].url, std::move(headers),
           std::move(intercepted[0].handshake_client));
  client.WaitForDisconnect();
  EXPECT_EQ(kEstablished, client.events());
  EXPECT_EQ(1u, context_.GetDefaultStoragePartitionForId("p")
                    ->GetNetworkContext()
                    ->websocket_requests()
                    .size());
  auto requests = LoopbackTestServers::Requests(Server::kWebSocket);
  ASSERT_EQ(1u, requests.size());
  // The embedder's headers go out as the additional headers of the handshake.
  EXPECT_EQ("yes", requests[0].Header("X-Embedder"));
}

// The callback holds the process id and not a pointer, so running it after the process has ended
// ends quietly: the client is dropped and no WebSocket is made.
TEST_F(WebSocketConnectorTest,
       TheInterceptPathMakesNothingOnceTheProcessIsGone) {
  browser_client_.SetInterceptWebSockets(true);
  RenderFrameHostImpl* frame = OpenTab(UiPageUrl());
  auto connector = ConnectorFor(frame);
  const std::string token = context_.IssueKestrelWebSocketToken({"p", "", ""});
  FakeHandshakeClient client;
  connector->Connect(ServerUrl("/i?__kestrel_token=" + token), {}, std::nullopt,
                     client.Bind(), std::nullopt);
  ASSERT_EQ(1u, browser_client_.intercepted_websockets().size());
  // Taken out of the browser client first, so that the callback and the handshake client can be
  // used after the tab is gone.
  TestContentBrowserClient::InterceptedWebSocket intercepted =
      std::move(browser_client_.intercepted_websockets()[0]);

  tabs_.clear();
  // Makes sure the process is really gone; otherwise the callback would connect and the test would
  // prove nothing.
  ASSERT_EQ(0u, RenderProcessHost::GetCount());
  std::move(intercepted.factory)
      .Run(intercepted.url, {}, std::move(intercepted.handshake_client));
  EXPECT_EQ(kDroppedOnly, client.events());
  EXPECT_TRUE(context_.GetDefaultStoragePartitionForId("p")
                  ->GetNetworkContext()
                  ->websocket_requests()
                  .empty());
}

// The DevTools headers are applied after the page's User-Agent is in the list. Header names match
// without regard to case, so "user-agent" replaces "Page/1" and "X-DevTools" is added.
TEST_F(WebSocketConnectorTest, DevToolsHeadersAreApplied) {
  RenderFrameHostImpl* frame = OpenTab("https://www.a.test/");
  auto connector = ConnectorFor(frame);
  // A reference into the frame's tree node, valid while the tab is open.
  const std::string& devtools_token =
      frame->frame_tree_node()->devtools_frame_token();
  devtools_instrumentation::SetExtraHTTPHeaders(
      devtools_token, {{"user-agent", "DevTools/1"}, {"X-DevTools", "on"}});
  FakeHandshakeClient client;
  ConnectAndWait(connector.get(), ServerUrl("/d"), &client, {}, "Page/1");
  // The headers are registered under the frame's token and not in the fixture, so the test takes
  // them back itself.
  devtools_instrumentation::SetExtraHTTPHeaders(devtools_token, {});

  EXPECT_EQ(kEstablished, client.events());
  auto requests = LoopbackTestServers::Requests(Server::kWebSocket);
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("DevTools/1", requests[0].Header("User-Agent"));
  EXPECT_EQ("on", requests[0].Header("X-DevTools"));
}

// Failures of the handshake itself, as opposed to requests Connect refuses: wrong or missing
// answers from the server, addresses that cannot be reached, and wss. Note that wss passes
// Connect's scheme check and fails later, with a message to the client and no bad message report.
TEST_F(WebSocketConnectorTest, FailedHandshakesReachTheClient) {
  struct Case {
    std::string url;
    std::string message;
    int response_code;
  } cases[] = {
      {ServerUrl("/bad-accept").spec(),
       "Error during WebSocket handshake: Incorrect 'Sec-WebSocket-Accept' "
       "header value",
       101},
      {ServerUrl("/refuse").spec(),
       "Error during WebSocket handshake: Unexpected response code: 403", 403},
      {ServerUrl("/cut").spec(),
       "Connection closed before receiving a handshake response", 0},
      {ServerUrl("/endless").spec(),
       "Error during WebSocket handshake: Response head too large", 0},
      {"ws://127.0.0.1:" +
           base::NumberToString(LoopbackTestServers::ClosedPort()) + "/",
       "Error in connection establishment: net::ERR_CONNECTION_REFUSED", 0},
      {"ws://localhost:1/",
       "Error in connection establishment: "
       "net::ERR_NAME_NOT_RESOLVED",
       0},
      {"ws://10.0.0.1:1/",
       "Error in connection establishment: net::ERR_ADDRESS_UNREACHABLE", 0},
      {"wss://127.0.0.1:1/", "WebSocket scheme not supported here: wss", 0},
  };
  RenderFrameHostImpl* frame = OpenTab("https://www.a.test/");
  auto connector = ConnectorFor(frame);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    FakeHandshakeClient client;
    ConnectAndWait(connector.get(), GURL(c.url), &client);
    ASSERT_FALSE(client.events().empty());
    EXPECT_EQ("failed", client.events()[client.events().size() - 2]);
    EXPECT_EQ("disconnected", client.events().back());
    EXPECT_EQ(c.message, client.failure_message());
    // The answer's status where the failure is about that answer, such as 101 for the wrong accept
    // value and 403 for the refusal; 0 in the other cases.
    EXPECT_EQ(c.response_code, client.response_code());
  }
}

// Checks the opening handshake's time limit from both sides: one second before it nothing has
// happened, and at the limit the client hears the failure. The clock is the task environment's, so
// no real time has to pass.
TEST_F(WebSocketConnectorTest, AServerThatNeverAnswersTimesOut) {
  RenderFrameHostImpl* frame = OpenTab("https://www.a.test/");
  auto connector = ConnectorFor(frame);
  FakeHandshakeClient client;
  connector->Connect(ServerUrl("/silent"), {}, std::nullopt, client.Bind(),
                     std::nullopt);
  // Until the server has the request, which it never answers.
  while (ServerTargets().empty()) {
  }
  ASSERT_EQ(std::vector<std::string>{"/silent"}, ServerTargets());

  // The clock moves without waiting for the handshake's worker, which is
  // still waiting for an answer.
  base::test::TaskEnvironment& env = ProcessTaskEnvironment();
  // Must come after the server has received the request, so that the client is known to be waiting
  // for the answer and not still connecting.
  env.AdvanceClock(network::kWebSocketOpeningHandshakeTimeout -
                   base::Seconds(1));
  // Runs the tasks that are due by now, so a timeout that fired too early would show up in the
  // events.
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(std::vector<std::string>{"started"}, client.events());
  env.AdvanceClock(base::Seconds(1));
  client.WaitForDisconnect();
  EXPECT_EQ(std::vector<std::string>({"started", "failed", "disconnected"}),
            client.events());
  EXPECT_EQ("WebSocket opening handshake timed out", client.failure_message());
  EXPECT_EQ(0, client.response_code());
}

// Destroying the client during the handshake must not disturb the connector or the network side.
// The answer goes to a weak pointer that is null by then.
TEST_F(WebSocketConnectorTest, AClientGoneBeforeTheAnswerHearsNothing) {
  RenderFrameHostImpl* frame = OpenTab("https://www.a.test/");
  auto connector = ConnectorFor(frame);
  auto client = std::make_unique<FakeHandshakeClient>();
  connector->Connect(ServerUrl("/early"), {}, std::nullopt, client->Bind(),
                     std::nullopt);
  // "started" has arrived by the time Connect returns, so the client is destroyed in the middle of
  // a handshake.
  EXPECT_EQ(std::vector<std::string>{"started"}, client->events());
  client.reset();
  // The handshake runs to its end, and its answer finds no client.
  ProcessTaskEnvironment().RunUntilIdle();
  EXPECT_EQ(std::vector<std::string>{"/early"}, ServerTargets());
  FakeHandshakeClient later;
  // A second connection through the same connector shows that the abandoned one left nothing
  // behind that blocks it.
  ConnectAndWait(connector.get(), ServerUrl("/later"), &later);
  EXPECT_EQ(kEstablished, later.events());
}

}  // namespace
}  // namespace content
