// The WebSocket token step on arbitrary input: the first line is the
// connector's origin (an empty line: the UI extension's), the rest the URL.
// The validator takes every token. Checks that only the first token pair
// leaves the query, the other pairs staying byte for byte and in order,
// and that only the UI extension's requests are validated.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/check.h"
#include "content/browser/websockets/websocket_connector_impl.h"
#include "content/public/test/test_browser_context.h"
#include "didive/common/kestrel_constants.h"
#include "net/base/url_util.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace {

class AcceptingBrowserContext : public content::TestBrowserContext {
 public:
  std::optional<content::KestrelWebSocketTokenRecord>
  ValidateKestrelWebSocketToken(const std::string& token) override {
    ++calls;
    last_token = token;
    return content::KestrelWebSocketTokenRecord{"p", "", ""};
  }

  int calls = 0;
  std::string last_token;
};

// The query's non-empty pairs, as they stand.
std::vector<std::string_view> Pairs(const GURL& url) {
  std::vector<std::string_view> pairs;
  if (!url.has_query()) {
    return pairs;
  }
  std::string_view query = url.query_piece();
  while (true) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    if (!pair.empty()) {
      pairs.push_back(pair);
    }
    if (amp == std::string_view::npos) {
      break;
    }
    query.remove_prefix(amp + 1);
  }
  return pairs;
}

bool IsTokenPair(std::string_view pair) {
  return pair.substr(0, pair.find('=')) == content::kKestrelWebSocketTokenKey;
}

// `url` without its query.
std::string WithoutQuery(const GURL& url) {
  GURL::Replacements replacements;
  replacements.ClearQuery();
  return url.ReplaceComponents(replacements).possibly_invalid_spec();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t line_end = input.find('\n');
  if (line_end == std::string_view::npos) {
    return 0;
  }
  const std::string_view origin_text = input.substr(0, line_end);
  const url::Origin origin = url::Origin::Create(
      origin_text.empty()
          ? std::string("didive-extension://") + kestrel::kUiExtensionId + "/"
          : std::string(origin_text));
  const GURL original(input.substr(line_end + 1));
  const bool is_ui = !origin.opaque() &&
                     origin.scheme() == "didive-extension" &&
                     origin.host() == kestrel::kUiExtensionId;

  AcceptingBrowserContext context;
  GURL url = original;
  content::KestrelWebSocketTokenResult result =
      content::ApplyWebSocketToken(&context, origin, &url);

  // The pair that is to go: the first with the key, when its value is set.
  const std::vector<std::string_view> before = Pairs(original);
  std::vector<std::string_view> expected = before;
  bool expect_token = false;
  if (is_ui) {
    for (size_t i = 0; i < before.size(); ++i) {
      if (IsTokenPair(before[i])) {
        expect_token =
            before[i].size() > content::kKestrelWebSocketTokenKey.size() + 1;
        if (expect_token) {
          expected.erase(expected.begin() + i);
        }
        break;
      }
    }
  }

  if (!expect_token) {
    CHECK(result.status ==
          content::KestrelWebSocketTokenResult::Status::kNoToken);
    CHECK_EQ(0, context.calls);
    CHECK(url.possibly_invalid_spec() == original.possibly_invalid_spec());
    return 0;
  }
  CHECK(result.status ==
        content::KestrelWebSocketTokenResult::Status::kAccepted);
  CHECK_EQ(1, context.calls);
  CHECK(!context.last_token.empty());
  CHECK(result.record.partition_id == "p");
  CHECK(url.is_valid());
  const std::vector<std::string_view> after = Pairs(url);
  CHECK(after == expected);
  CHECK(WithoutQuery(url) == WithoutQuery(original));
  return 0;
}
