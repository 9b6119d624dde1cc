/*
 * Checks which service is asked, what is sent to it and what the caller gets back, for the paths a
 * location request can take. The first fixture runs whole requests against loopback servers:
 * replies are queued, Locate() waits for the callback, and the recorded requests are then compared
 * with the body the request object built. The servers keep replies and records between requests,
 * so they are reset before each case. Key escaping and body building are tested directly, without
 * any load. The last fixture uses a fake factory whose loads complete when the test says so, which
 * lets it replace or destroy a request between steps.
 */
#include "services/device/geolocation/network_location_request.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "base/json/json_reader.h"
#include "base/run_loop.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/utf_string_conversions.h"
#include "base/test/task_environment.h"
#include "base/values.h"
#include "gtest/gtest.h"
#include "services/network/public/cpp/test/loopback_test_servers.h"
#include "services/network/public/cpp/test/test_url_loader_factory.h"

namespace device {
namespace {

using network::test::LoopbackTestServers;
using Reply = LoopbackTestServers::Reply;
using Server = LoopbackTestServers::Server;

// Registered while globals are initialized, so it is in place before the tests run. The test
// framework takes ownership of the environment; the pointer exists just to give the call a place
// at namespace scope.
[[maybe_unused]] testing::Environment* const kTrust =
    testing::AddGlobalTestEnvironment(
        new network::test::LoopbackTrustEnvironment);

constexpr char kProductHost[] = "geo.kestrel.example";
constexpr char kFallbackHost[] = "www.googleapis.com";
constexpr char kProductPath[] = "/clientapi/geolocation";
constexpr char kFallbackPath[] = "/geolocation/v1/geolocate";

constexpr char kNetworkError[] =
    "Network error. Check DevTools console for more information.";
constexpr char kStatusError[] =
    "Failed to query location from network service. Check the DevTools "
    "console for more information.";
constexpr char kEmptyBody[] = "Network request response body is empty.";
constexpr char kMalformed[] = "Response was malformed";

// The three positions differ in latitude, so that number alone tells whose reply reached the
// caller: 51.5 the product's, 48.25 the fallback's, -33.75 the report's. All three are exact in
// binary, which allows comparing doubles with EXPECT_EQ.
constexpr char kProductPosition[] =
    R"({"location":{"lat":51.5,"lng":-0.125},"accuracy":20})";
constexpr char kFallbackPosition[] =
    R"({"location":{"lat":48.25,"lng":2.5},"accuracy":1500})";
constexpr char kReportPosition[] =
    R"({"location":{"lat":-33.75,"lng":151},"accuracy":35.5})";

// What the callback delivered. `result` is null until it runs, and `calls` tells one answer from
// none or several.
struct Answer {
  mojom::GeopositionResultPtr result;
  bool server_error = false;
  int calls = 0;
};

WifiData OneAccessPoint() {
  WifiData data;
  AccessPointData ap;
  ap.mac_address = u"00-0b-86-ca-bb-c2";
  ap.radio_signal_strength = -50;
  ap.channel = 6;
  data.access_point_data.push_back(ap);
  return data;
}

// Fills `json` up to `size` bytes with trailing spaces, which JSON allows, so the length changes
// and the parsed value does not. `size` must not be below the length of `json`, or the unsigned
// subtraction wraps.
std::string Padded(const std::string& json, size_t size) {
  return json + std::string(size - json.size(), ' ');
}

class NetworkLocationRequestTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoopbackTestServers::Available());
    LoopbackTestServers::Reset();
  }

  // Runs one request through servers mapped as given and waits for its
  // answer.
  Answer Locate(Server product,
                bool product_closed,
                bool fallback_closed,
                const std::string& api_key,
                base::Time timestamp = base::Time()) {
    // A host goes into one of the two lists: mapped to a server, or closed, where connecting is
    // refused. `product` has no effect when `product_closed` is true.
    std::vector<std::pair<std::string, Server>> hosts;
    std::vector<std::string> closed;
    if (product_closed)
      closed.push_back(kProductHost);
    else
      hosts.emplace_back(kProductHost, product);
    if (fallback_closed)
      closed.push_back(kFallbackHost);
    else
      hosts.emplace_back(kFallbackHost, Server::kFallback);
    Answer answer;
    base::RunLoop loop;
    NetworkLocationRequest request(
        LoopbackTestServers::CreateFactory(hosts, closed), api_key,
        base::BindRepeating(
            [](Answer* answer, base::RepeatingClosure quit,
               mojom::GeopositionResultPtr result, bool server_error,
               const WifiData&) {
              answer->result = std::move(result);
              answer->server_error = server_error;
              ++answer->calls;
              quit.Run();
            },
            &answer, loop.QuitClosure()));
    // A null `timestamp` stands for the current time, so a scan without a time cannot be sent
    // through this helper.
    request.MakeRequest(OneAccessPoint(),
                        timestamp.is_null() ? base::Time::Now() : timestamp);
    loop.Run();
    sent_body_ = request.request_body();
    return answer;
  }

  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  std::string sent_body_;
};

// Every request the servers saw is a POST of JSON with the cache bypassed
// and no cookie.
void ExpectRequestForm(
    const std::vector<LoopbackTestServers::RecordedRequest>& requests) {
  for (const auto& request : requests) {
    SCOPED_TRACE(request.target);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    EXPECT_EQ(request.Header("Pragma"), "no-cache");
    EXPECT_EQ(request.Header("Cache-Control"), "no-cache");
    EXPECT_EQ(request.Header("Cookie"), std::nullopt);
  }
}

TEST_F(NetworkLocationRequestTest, ProductFallbackAndReportPaths) {
  // The size limit is inclusive: a body of 1048576 bytes still parses, one more byte gives
  // ERR_INSUFFICIENT_RESOURCES. For the product's reply that ends the request without asking the
  // fallback, as the status was 200.
  constexpr size_t kMiB = 1024 * 1024;
  struct Case {
    const char* name;
    // Where the product's host leads.
    Server product_server;
    bool product_closed;
    bool fallback_closed;
    // Handed out in order. A case that gets as far as the report needs two: the first for the
    // position request, the second for the report.
    std::vector<Reply> product_replies;
    std::vector<Reply> fallback_replies;
    // The position's latitude, or the error message.
    std::optional<double> latitude;
    const char* error;
    const char* error_technical;
    // Follows the reply to the position request and not the report's: a 503 from the fallback sets
    // it, while a 500 on the report with a position in its body leaves it false, because the
    // status is read from the loader that got the fallback's 200. An oversized body counts as a
    // network error and sets it too.
    bool server_error;
    // Counts what reached the product's server, reports included. A refused connection and an
    // untrusted server both leave 0, and the fallback is still asked; a 200 whose body does not
    // parse leaves the fallback at 0, since the status and not the content decides whether it is
    // asked.
    size_t product_requests;
    size_t fallback_requests;
  } cases[] = {
      {"product 200",
       Server::kProduct,
       false,
       false,
       {{200, kProductPosition}},
       {},
       51.5,
       nullptr,
       nullptr,
       false,
       1,
       0},
      {"product 204",
       Server::kProduct,
       false,
       false,
       {{204, ""}},
       {{503, "busy"}},
       std::nullopt,
       kStatusError,
       "Returned error code 503",
       true,
       1,
       1},
      {"product refused",
       Server::kProduct,
       true,
       false,
       {},
       {{503, "busy"}},
       std::nullopt,
       kStatusError,
       "Returned error code 503",
       true,
       0,
       1},
      {"product untrusted",
       Server::kUntrusted,
       false,
       false,
       {},
       {{503, "busy"}},
       std::nullopt,
       kStatusError,
       "Returned error code 503",
       true,
       0,
       1},
      {"product 200 unparsable",
       Server::kProduct,
       false,
       false,
       {{200, "<html>"}},
       {},
       std::nullopt,
       kMalformed,
       "",
       false,
       1,
       0},
      {"product 200 without a fix",
       Server::kProduct,
       false,
       false,
       {{200, "{}"}},
       {},
       std::nullopt,
       "Did not provide a good position fix",
       "",
       false,
       1,
       0},
      {"product 500",
       Server::kProduct,
       false,
       false,
       {{500, kProductPosition}},
       {{200, "[1, 2]"}},
       std::nullopt,
       kMalformed,
       "",
       false,
       1,
       1},
      {"fallback array",
       Server::kProduct,
       false,
       false,
       {{204, ""}},
       {{200, "[]"}},
       std::nullopt,
       kMalformed,
       "",
       false,
       1,
       1},
      {"fallback not JSON",
       Server::kProduct,
       false,
       false,
       {{204, ""}},
       {{200, "{"}},
       std::nullopt,
       kMalformed,
       "",
       false,
       1,
       1},
      {"fallback object, report answers",
       Server::kProduct,
       false,
       false,
       {{204, ""}, {200, kReportPosition}},
       {{200, kFallbackPosition}},
       -33.75,
       nullptr,
       nullptr,
       false,
       2,
       1},
      {"report reply empty",
       Server::kProduct,
       false,
       false,
       {{204, ""}, {200, ""}},
       {{200, kFallbackPosition}},
       std::nullopt,
       kEmptyBody,
       "",
       false,
       2,
       1},
      {"report reply 500 with a position",
       Server::kProduct,
       false,
       false,
       {{204, ""}, {500, kReportPosition}},
       {{200, kFallbackPosition}},
       -33.75,
       nullptr,
       nullptr,
       false,
       2,
       1},
      {"report reply not a position",
       Server::kProduct,
       false,
       false,
       {{204, ""}, {200, "[]"}},
       {{200, kFallbackPosition}},
       std::nullopt,
       kMalformed,
       "",
       false,
       2,
       1},
      {"fallback 500",
       Server::kProduct,
       false,
       false,
       {{204, ""}},
       {{500, ""}},
       std::nullopt,
       kStatusError,
       "Returned error code 500",
       true,
       1,
       1},
      {"fallback unreachable",
       Server::kProduct,
       false,
       true,
       {{204, ""}},
       {},
       std::nullopt,
       kNetworkError,
       "net::ERR_CONNECTION_REFUSED",
       true,
       1,
       0},
      {"product body of 1 MiB",
       Server::kProduct,
       false,
       false,
       {{200, Padded(kProductPosition, kMiB)}},
       {},
       51.5,
       nullptr,
       nullptr,
       false,
       1,
       0},
      {"product body past 1 MiB",
       Server::kProduct,
       false,
       false,
       {{200, Padded(kProductPosition, kMiB + 1)}},
       {},
       std::nullopt,
       kNetworkError,
       "net::ERR_INSUFFICIENT_RESOURCES",
       true,
       1,
       0},
      {"fallback body past 1 MiB",
       Server::kProduct,
       false,
       false,
       {{204, ""}},
       {{200, Padded(kFallbackPosition, kMiB + 1)}},
       std::nullopt,
       kNetworkError,
       "net::ERR_INSUFFICIENT_RESOURCES",
       true,
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackTestServers::Reset();
    if (!c.product_replies.empty()) {
      LoopbackTestServers::SetReplies(c.product_server, c.product_replies);
    }
    if (!c.fallback_replies.empty())
      LoopbackTestServers::SetReplies(Server::kFallback, c.fallback_replies);
    // Three seconds back, so the timestamp check below can tell the scan's time from the time of
    // the answer.
    const base::Time scan_time = base::Time::Now() - base::Seconds(3);
    Answer answer = Locate(c.product_server, c.product_closed,
                           c.fallback_closed, "", scan_time);
    ASSERT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.result);
    if (c.latitude) {
      ASSERT_TRUE(answer.result->is_position())
          << answer.result->get_error().error_message;
      EXPECT_EQ(answer.result->get_position().latitude, *c.latitude);
      EXPECT_EQ(answer.result->get_position().timestamp, scan_time);
    } else {
      ASSERT_TRUE(answer.result->is_error());
      EXPECT_EQ(answer.result->get_error().error_message, c.error);
      EXPECT_EQ(answer.result->get_error().error_technical, c.error_technical);
      EXPECT_EQ(answer.result->get_error().error_code,
                mojom::GeopositionErrorCode::kPositionUnavailable);
    }
    EXPECT_EQ(answer.server_error, c.server_error);

    std::vector<LoopbackTestServers::RecordedRequest> product =
        LoopbackTestServers::Requests(Server::kProduct);
    std::vector<LoopbackTestServers::RecordedRequest> fallback =
        LoopbackTestServers::Requests(Server::kFallback);
    EXPECT_EQ(product.size(), c.product_requests);
    EXPECT_EQ(fallback.size(), c.fallback_requests);
    // An untrusted server has to be turned down before the scan is sent to it, so no request may
    // be recorded there.
    EXPECT_TRUE(LoopbackTestServers::Requests(Server::kUntrusted).empty());
    ExpectRequestForm(product);
    ExpectRequestForm(fallback);
    if (!product.empty()) {
      EXPECT_EQ(product[0].target, kProductPath);
      EXPECT_EQ(product[0].host, kProductHost);
      EXPECT_EQ(product[0].body, sent_body_);
    }
    // The fallback gets the very body the product got.
    if (!fallback.empty()) {
      EXPECT_EQ(fallback[0].target, kFallbackPath);
      EXPECT_EQ(fallback[0].host, kFallbackHost);
      EXPECT_EQ(fallback[0].body, sent_body_);
    }
    // A report carries the request body as a string and the fallback's
    // reply as an object.
    if (product.size() == 2) {
      // A second product request occurs just when the fallback returned 200 with a JSON object;
      // arrays and unparsable text end the request before a report.
      EXPECT_EQ(product[1].target, kProductPath);
      std::optional<base::Value> report =
          base::JSONReader::Read(product[1].body);
      ASSERT_TRUE(report && report->is_dict()) << product[1].body;
      const std::string* request = report->GetDict().FindString("request");
      ASSERT_TRUE(request);
      EXPECT_EQ(*request, sent_body_);
      const base::Value* response = report->GetDict().Find("response");
      ASSERT_TRUE(response);
      // Compared as parsed values, so neither key order nor spacing matters, whereas the request
      // above is a string and has to match byte for byte.
      EXPECT_EQ(*response, *base::JSONReader::Read(kFallbackPosition));
    }
  }
}

TEST_F(NetworkLocationRequestTest, KeyGoesIntoServiceQueriesButNotReports) {
  // The expected targets show the escaping: a space becomes "+", and "&", "=", "/" and "?" become
  // %26, %3D, %2F and %3F, so a key cannot end its own value or start another parameter.
  struct Case {
    const char* key;
    const char* product_target;
    const char* fallback_target;
  } cases[] = {
      {"", kProductPath, kFallbackPath},
      {"a b", "/clientapi/geolocation?key=a+b",
       "/geolocation/v1/geolocate?key=a+b"},
      {"k&=/?", "/clientapi/geolocation?key=k%26%3D%2F%3F",
       "/geolocation/v1/geolocate?key=k%26%3D%2F%3F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    LoopbackTestServers::Reset();
    // The 404 sends the request on to the fallback, whose JSON object triggers the report, so one
    // run covers all three targets.
    LoopbackTestServers::SetReplies(Server::kProduct,
                                    {{404, ""}, {200, kReportPosition}});
    LoopbackTestServers::SetReplies(Server::kFallback,
                                    {{200, kFallbackPosition}});
    Answer answer = Locate(Server::kProduct, false, false, c.key);
    ASSERT_TRUE(answer.result && answer.result->is_position());
    std::vector<LoopbackTestServers::RecordedRequest> product =
        LoopbackTestServers::Requests(Server::kProduct);
    std::vector<LoopbackTestServers::RecordedRequest> fallback =
        LoopbackTestServers::Requests(Server::kFallback);
    ASSERT_EQ(product.size(), 2u);
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(product[0].target, c.product_target);
    EXPECT_EQ(fallback[0].target, c.fallback_target);
    EXPECT_EQ(product[1].target, kProductPath);
  }
}

TEST(AppendApiKeyTest, AddsTheKeyAsAQueryValue) {
  // Covers the separator and the escaping. "p?" has a query that is present but empty, so no "&"
  // goes before the key. The two UTF-8 bytes C3 A9 are escaped one by one, and a literal "+"
  // becomes %2B, since a bare one stands for a space.
  struct Case {
    const char* url;
    const char* key;
    const char* expected;
  } cases[] = {
      {"https://geo.example/p", "", "https://geo.example/p"},
      {"https://geo.example/p?a=1", "", "https://geo.example/p?a=1"},
      {"https://geo.example/p", "abc", "https://geo.example/p?key=abc"},
      {"https://geo.example/p", "a b", "https://geo.example/p?key=a+b"},
      {"https://geo.example/p?a=1", "abc", "https://geo.example/p?a=1&key=abc"},
      {"https://geo.example/p?", "abc", "https://geo.example/p?key=abc"},
      {"https://geo.example/p", "\xC3\xA9+#",
       "https://geo.example/p?key=%C3%A9%2B%23"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " " + c.key);
    EXPECT_EQ(AppendApiKey(GURL(c.url), c.key).spec(), c.expected);
  }
}

TEST(NetworkLocationRequestBodyTest, BuildsTheScanBody) {
  base::test::TaskEnvironment env(
      base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  // The mock clock stands still while the table is worked through, so ages are exact: a scan from
  // `now` minus 1500 ms must give 1500.
  const base::Time now = base::Time::Now();
  auto ap = [](const char16_t* mac, int strength, int channel, int snr) {
    AccessPointData data;
    data.mac_address = mac;
    data.radio_signal_strength = strength;
    data.channel = channel;
    data.signal_to_noise = snr;
    // Set to show that the network's name stays out of the body: no expected text contains it.
    data.ssid = u"ignored";
    return data;
  };
  // Marks a field the scan did not supply; the body leaves its member out rather than writing the
  // value.
  constexpr int kUnknown = kUnknownWifiValue;
  struct Case {
    const char* name;
    // With strengths -40, -70, -40 for a, b and c the order is a, c, b: the sort keeps equal
    // entries in scan order.
    std::vector<AccessPointData> scan;
    // Yields the age in milliseconds, left out for a null time, a negative age or one too large.
    // 2147483646 is the largest written; 2147483647, the top of a 32-bit int, is dropped, as is a
    // time 1 ms ahead of the clock.
    base::Time timestamp;
    const char* expected;
  } cases[] = {
      {"no access points", {}, now, "{}"},
      {"no MAC address", {ap(u"", -40, 1, 2)}, now, "{}"},
      {"strongest first, ties in scan order",
       {ap(u"a", -40, kUnknown, kUnknown), ap(u"b", -70, kUnknown, kUnknown),
        ap(u"c", -40, kUnknown, kUnknown)},
       base::Time(),
       R"({"wifiAccessPoints":[{"macAddress":"a","signalStrength":-40},)"
       R"({"macAddress":"c","signalStrength":-40},)"
       R"({"macAddress":"b","signalStrength":-70}]})"},
      {"every field",
       {ap(u"01-23-45-67-89-ab", -52, 11, 24)},
       now - base::Milliseconds(1500),
       R"({"wifiAccessPoints":[{"age":1500,"channel":11,)"
       R"("macAddress":"01-23-45-67-89-ab","signalStrength":-52,)"
       R"("signalToNoiseRatio":24}]})"},
      {"unknown fields left out",
       {ap(u"m", kUnknown, kUnknown, kUnknown)},
       base::Time(),
       R"({"wifiAccessPoints":[{"macAddress":"m"}]})"},
      {"age 0",
       {ap(u"m", kUnknown, kUnknown, kUnknown)},
       now,
       R"({"wifiAccessPoints":[{"age":0,"macAddress":"m"}]})"},
      {"timestamp in the future",
       {ap(u"m", kUnknown, kUnknown, kUnknown)},
       now + base::Milliseconds(1),
       R"({"wifiAccessPoints":[{"macAddress":"m"}]})"},
      {"largest age",
       {ap(u"m", kUnknown, kUnknown, kUnknown)},
       now - base::Milliseconds(2147483646),
       R"({"wifiAccessPoints":[{"age":2147483646,"macAddress":"m"}]})"},
      {"age too large",
       {ap(u"m", kUnknown, kUnknown, kUnknown)},
       now - base::Milliseconds(2147483647),
       R"({"wifiAccessPoints":[{"macAddress":"m"}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkLocationRequest request(
        base::MakeRefCounted<network::TestURLLoaderFactory>(), "",
        base::DoNothing());
    WifiData data;
    data.access_point_data = c.scan;
    request.BuildWifiRequestBody(data, c.timestamp);
    // Compact text; the writer orders an object's keys.
    EXPECT_EQ(request.request_body(), c.expected);
  }
}

// Ordering cases on a fake factory, where the test decides what completes
// when.
class NetworkLocationRequestFakeTest : public testing::Test {
 protected:
  NetworkLocationRequestFakeTest()
      : factory_(base::MakeRefCounted<network::TestURLLoaderFactory>()) {}

  // Makes a request object without starting it. Its answers are recorded as "mac:latitude" or
  // "mac:message", so a test sees which scan was answered. The callback reads the first access
  // point, so scans must have at least one, and it writes to `answers_`, so the request must not
  // outlive the fixture.
  std::unique_ptr<NetworkLocationRequest> MakeRequest() {
    return std::make_unique<NetworkLocationRequest>(
        factory_, "",
        base::BindRepeating(
            [](std::vector<std::string>* answers,
               mojom::GeopositionResultPtr result, bool, const WifiData& data) {
              answers->push_back(
                  base::UTF16ToUTF8(data.access_point_data[0].mac_address) +
                  ":" +
                  (result->is_position()
                       ? base::NumberToString(result->get_position().latitude)
                       : result->get_error().error_message));
            },
            &answers_));
  }

  static WifiData Scan(const char16_t* mac) {
    WifiData data;
    AccessPointData ap;
    ap.mac_address = mac;
    data.access_point_data.push_back(ap);
    return data;
  }

  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  scoped_refptr<network::TestURLLoaderFactory> factory_;
  std::vector<std::string> answers_;
};

TEST_F(NetworkLocationRequestFakeTest, NewScanDropsTheOldScansReport) {
  std::unique_ptr<NetworkLocationRequest> request = MakeRequest();
  request->MakeRequest(Scan(u"old"), base::Time::Now());
  // A request leaves the pending list when it is answered, so index 0 is first the product's
  // request, then the fallback's. The 204 moves on to the fallback, and its 200 with an object
  // starts the report.
  factory_->RespondWith(0, 204, "");
  factory_->RespondWith(0, 200, kFallbackPosition);
  // The old scan's report is in flight when the new scan starts.
  ASSERT_EQ(factory_->pending().size(), 1u);
  EXPECT_EQ(factory_->pending()[0].request.request.url,
            KestrelGeolocationServiceURL());
  // Starting over drops the report's loader. The fake keeps the cancelled entry in its list, so
  // there are two: the old report at 0 and the new scan's product request at 1.
  request->MakeRequest(Scan(u"new"), base::Time::Now());
  ASSERT_EQ(factory_->pending().size(), 2u);
  EXPECT_TRUE(factory_->IsCancelled(0));
  // The old report's reply arrives first and answers nothing.
  factory_->RespondWith(0, 200, kReportPosition);
  EXPECT_TRUE(answers_.empty());
  // The old entry is gone from the list by now, so 0 is the new scan's request.
  factory_->RespondWith(0, 200, kProductPosition);
  EXPECT_EQ(answers_, std::vector<std::string>{"new:51.5"});
  EXPECT_FALSE(request->is_request_pending());
}

TEST_F(NetworkLocationRequestFakeTest, DestroyedInFlightNeverAnswers) {
  // In flight at each of the three steps.
  for (int step = 0; step < 3; ++step) {
    // Step 0 leaves the product's request in flight, step 1 the fallback's and step 2 the report.
    SCOPED_TRACE(step);
    std::unique_ptr<NetworkLocationRequest> request = MakeRequest();
    request->MakeRequest(Scan(u"m"), base::Time::Now());
    if (step >= 1)
      factory_->RespondWith(factory_->pending().size() - 1, 503, "");
    if (step >= 2) {
      factory_->RespondWith(factory_->pending().size() - 1, 200,
                            kFallbackPosition);
    }
    // An empty list would make `size() - 1` wrap around below.
    ASSERT_FALSE(factory_->pending().empty());
    request.reset();
    EXPECT_TRUE(factory_->IsCancelled(factory_->pending().size() - 1));
    // A late reply that would be a valid position if the request still existed; it must reach no
    // callback.
    factory_->RespondWith(factory_->pending().size() - 1, 200,
                          kProductPosition);
    EXPECT_TRUE(answers_.empty());
  }
}

}  // namespace
}  // namespace device
