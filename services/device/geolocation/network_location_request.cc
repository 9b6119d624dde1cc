/*
 * Turns a Wi-Fi scan into a JSON POST and the reply into a position or an error for the callback.
 * MakeRequest builds the body and posts it to the primary service; a 200 there is parsed at once,
 * anything else sends the same body to the default service. When that fallback returns a JSON
 * object, it is posted to the primary service as a report, and the reply to the report supplies
 * the text that is parsed. The body, scan and timestamp stay in members because these later steps
 * reuse them. url_loader_ supplies the status and network error for the result, even while
 * report_loader_ is running.
 */
#include "services/device/geolocation/network_location_request.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/strings/escape.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/utf_string_conversions.h"
#include "base/values.h"
#include "didive/common/kestrel_constants.h"
#include "net/base/load_flags.h"
#include "net/base/net_errors.h"
#include "net/traffic_annotation/network_traffic_annotation.h"
#include "services/network/public/cpp/resource_request.h"
#include "services/network/public/cpp/shared_url_loader_factory.h"
#include "services/network/public/cpp/simple_url_loader.h"

namespace device {

namespace {

constexpr char kDefaultNetworkLocationServiceURL[] =
    "https://www.googleapis.com/geolocation/v1/geolocate";
constexpr char kKestrelGeolocationPath[] = "/clientapi/geolocation";

// 1048576 bytes. A longer reply fails the load, and the completion then gets nullopt instead of a
// cut-off body.
constexpr size_t kMaxResponseBodySize = 1024 * 1024;
constexpr int kLoadFlags = net::LOAD_BYPASS_CACHE | net::LOAD_DISABLE_CACHE;
// Breaks the build if either flag is renumbered: 2 | 16 is 18.
static_assert(kLoadFlags == 18);

constexpr char kNetworkErrorMessage[] =
    "Network error. Check DevTools console for more information.";
constexpr char kStatusErrorMessage[] =
    "Failed to query location from network service. Check the DevTools "
    "console for more information.";
constexpr char kEmptyBodyMessage[] = "Network request response body is empty.";
constexpr char kMalformedMessage[] = "Response was malformed";
constexpr char kBadFixMessage[] = "Did not provide a good position fix";

constexpr char kLocationString[] = "location";
constexpr char kLatitudeString[] = "lat";
constexpr char kLongitudeString[] = "lng";
constexpr char kAccuracyString[] = "accuracy";

constexpr net::NetworkTrafficAnnotationTag kTrafficAnnotation =
    net::DefineNetworkTrafficAnnotation("network_location_request", R"(
      semantics {
        sender: "Network Location Provider"
        description:
          "Obtains the position of the device from the Wi-Fi access points "
          "it sees, for a page that asked for its location."
        trigger: "A page asks for the device's location."
        data: "The MAC addresses, signal strengths, channels and ages of the "
              "Wi-Fi access points in the last scan."
        destination: OTHER
      }
      policy {
        cookies_allowed: NO
      })");

// Leaves the key out when the value is unknown, so the service sees a missing field and not the
// sentinel as a measurement.
void AddInteger(const char* key, int value, base::Value::Dict& dict) {
  if (value != kUnknownWifiValue)
    dict.Set(key, value);
}

// Milliseconds from `timestamp` to now; unknown when the timestamp is not
// set or the difference is negative or too large.
int AgeInMilliseconds(const base::Time& timestamp) {
  if (timestamp.is_null())
    return kUnknownWifiValue;
  base::TimeDelta age = base::Time::Now() - timestamp;
  int64_t ms = age.InMilliseconds();
  // The sign is tested on the delta because whole milliseconds truncate toward zero: -500
  // microseconds would read as 0 ms. The upper bound keeps the cast to int lossless; 2147483646 ms
  // passes, 2147483647 does not.
  if (age < base::TimeDelta() || ms >= std::numeric_limits<int32_t>::max()) {
    return kUnknownWifiValue;
  }
  return static_cast<int>(ms);
}

// The JSON reader stores 52 as an int and 52.5 as a double, so both must be accepted. A missing
// key and a non-number such as "52" in quotes both give nullopt.
std::optional<double> GetAsDouble(const base::Value::Dict& dict,
                                  const char* key) {
  const base::Value* value = dict.Find(key);
  if (!value)
    return std::nullopt;
  if (value->is_int())
    return value->GetInt();
  if (value->is_double())
    return value->GetDouble();
  return std::nullopt;
}

// The engine's reading of a location reply: false when it is not a JSON
// object or its "location" is not one with numeric "lat" and "lng". A reply
// without "location" parses but holds no fix.
bool ParseServerResponse(const std::string& response_body,
                         const base::Time& wifi_timestamp,
                         mojom::Geoposition* position) {
  std::optional<base::Value> value = base::JSONReader::Read(response_body);
  if (!value || !value->is_dict())
    return false;
  const base::Value::Dict& response = value->GetDict();
  const base::Value* location_value = response.Find(kLocationString);
  if (!location_value)
    return true;
  const base::Value::Dict* location = location_value->GetIfDict();
  if (!location)
    return false;
  std::optional<double> latitude = GetAsDouble(*location, kLatitudeString);
  std::optional<double> longitude = GetAsDouble(*location, kLongitudeString);
  if (!latitude || !longitude)
    return false;
  // Written only once both coordinates are known, so a false return leaves `position` untouched.
  position->latitude = *latitude;
  position->longitude = *longitude;
  position->timestamp = wifi_timestamp;
  // Accuracy sits beside "location", not inside it. If it is missing or not a number, the field
  // keeps its initial value, and IsGoodFix judges that.
  if (std::optional<double> accuracy = GetAsDouble(response, kAccuracyString))
    position->accuracy = *accuracy;
  return true;
}

// The limits are inclusive, so the poles and the 180 degree meridian pass. A NaN fails because
// every comparison with it is false.
bool IsGoodFix(const mojom::Geoposition& position) {
  return position.latitude >= -90 && position.latitude <= 90 &&
         position.longitude >= -180 && position.longitude <= 180 &&
         position.accuracy >= 0;
}

// The error code is the same for every failure; callers can tell the causes apart only by the two
// texts.
mojom::GeopositionResultPtr ErrorResult(std::string message,
                                        std::string technical) {
  mojom::GeopositionError error;
  error.error_code = mojom::GeopositionErrorCode::kPositionUnavailable;
  error.error_message = std::move(message);
  error.error_technical = std::move(technical);
  return mojom::GeopositionResult::NewError(std::move(error));
}

// The engine's reply parser. The texts never hold the URL: it carries the
// API key.
mojom::GeopositionResultPtr CreateGeopositionResultFromResponse(
    int net_error,
    int status_code,
    const std::optional<std::string>& response_body,
    const base::Time& wifi_timestamp) {
  // Checked before the status because a load that failed without headers has response code 0,
  // which would otherwise be reported as "Returned error code 0".
  if (net_error != net::OK)
    return ErrorResult(kNetworkErrorMessage, net::ErrorToString(net_error));
  if (status_code != 200) {
    return ErrorResult(
        kStatusErrorMessage,
        "Returned error code " + base::NumberToString(status_code));
  }
  if (!response_body || response_body->empty())
    return ErrorResult(kEmptyBodyMessage, std::string());
  mojom::Geoposition position;
  if (!ParseServerResponse(*response_body, wifi_timestamp, &position))
    return ErrorResult(kMalformedMessage, std::string());
  if (!IsGoodFix(position))
    return ErrorResult(kBadFixMessage, std::string());
  return mojom::GeopositionResult::NewPosition(position);
}

// Gives 0 when there is no response head or no headers. That value is neither 200 nor in the 5xx
// range, so callers need no separate test for it.
int ResponseCode(const network::SimpleURLLoader& loader) {
  const network::mojom::URLResponseHead* head = loader.ResponseInfo();
  return head && head->headers ? head->headers->response_code() : 0;
}

}  // namespace

GURL KestrelGeolocationServiceURL() {
  // The host constant must be a bare host, since the scheme and the path are added around it here.
  return GURL(std::string("https://") + kestrel::kGeolocationServiceHost +
              kKestrelGeolocationPath);
}

GURL DefaultNetworkLocationServiceURL() {
  return GURL(kDefaultNetworkLocationServiceURL);
}

// Keeps an existing query and adds the key last: "x=1" with key "a b" becomes "x=1&key=a+b", where
// `true` selects "+" for spaces. An empty key leaves the URL unchanged, without a bare "key=".
GURL AppendApiKey(const GURL& url, const std::string& api_key) {
  if (api_key.empty())
    return url;
  std::string query(url.query_piece());
  if (!query.empty())
    query += "&";
  query += "key=" + base::EscapeQueryParamValue(api_key, true);
  GURL::Replacements replacements;
  // The replacements hold a view of `query`, not a copy, so the string must stay alive and
  // unmodified until ReplaceComponents has run.
  replacements.SetQueryStr(query);
  return url.ReplaceComponents(replacements);
}

// Sends nothing. The callback is run without being consumed, so one object can serve several scans
// in turn.
NetworkLocationRequest::NetworkLocationRequest(
    scoped_refptr<network::SharedURLLoaderFactory> url_loader_factory,
    const std::string& api_key,
    LocationResponseCallback callback)
    : url_loader_factory_(std::move(url_loader_factory)),
      api_key_(api_key),
      location_response_callback_(std::move(callback)) {}

NetworkLocationRequest::~NetworkLocationRequest() = default;

// Starting a new request cancels a pending one, whose callback then never runs. The return value
// is always true; failures arrive through the callback.
bool NetworkLocationRequest::MakeRequest(const WifiData& wifi_data,
                                         const base::Time& wifi_timestamp) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // A report still in flight belongs to the old scan: its reply must not
  // answer this one, so it goes with the old request's loader.
  url_loader_.reset();
  report_loader_.reset();

  // Must come before StartPost, which reads the request_body_ set here.
  BuildWifiRequestBody(wifi_data, wifi_timestamp);
  url_loader_ = StartPost(
      AppendApiKey(KestrelGeolocationServiceURL(), api_key_), request_body_,
      base::BindOnce(&NetworkLocationRequest::OnKestrelGeoRequestComplete,
                     weak_factory_.GetWeakPtr()));
  return true;
}

void NetworkLocationRequest::BuildWifiRequestBody(
    const WifiData& wifi_data,
    const base::Time& wifi_timestamp) {
  wifi_data_ = wifi_data;
  wifi_timestamp_ = wifi_timestamp;

  // Strongest first; equal strengths keep the scan's order.
  std::vector<const AccessPointData*> by_strength;
  // The pointers refer to the caller's scan and are used only within this call. Sorting them
  // leaves the order in wifi_data_ as scanned.
  by_strength.reserve(wifi_data.access_point_data.size());
  for (const AccessPointData& access_point : wifi_data.access_point_data)
    by_strength.push_back(&access_point);
  std::stable_sort(by_strength.begin(), by_strength.end(),
                   [](const AccessPointData* a, const AccessPointData* b) {
                     // Must stay a strict comparison, as the sort requires: strengths -60, -45,
                     // -60 become -45 followed by the two -60 entries in scan order.
                     return a->radio_signal_strength > b->radio_signal_strength;
                   });

  // Computed once so that all entries of a scan carry the same age.
  const int age = AgeInMilliseconds(wifi_timestamp);
  base::Value::List access_points;
  for (const AccessPointData* access_point : by_strength) {
    std::string mac_address = base::UTF16ToUTF8(access_point->mac_address);
    if (mac_address.empty())
      continue;
    base::Value::Dict entry;
    entry.Set("macAddress", std::move(mac_address));
    AddInteger("signalStrength", access_point->radio_signal_strength, entry);
    AddInteger("age", age, entry);
    AddInteger("channel", access_point->channel, entry);
    AddInteger("signalToNoiseRatio", access_point->signal_to_noise, entry);
    access_points.Append(std::move(entry));
  }
  base::Value::Dict request;
  // With no usable access point the key is omitted, and the body "{}" is still sent.
  if (!access_points.empty())
    request.Set("wifiAccessPoints", std::move(access_points));
  request_body_.clear();
  base::JSONWriter::Write(request, &request_body_);
}

// The caller must keep the returned loader: destroying it cancels the load and `completion` does
// not run.
std::unique_ptr<network::SimpleURLLoader> NetworkLocationRequest::StartPost(
    const GURL& url,
    const std::string& body,
    base::OnceCallback<void(std::optional<std::string>)> completion) {
  auto resource_request = std::make_unique<network::ResourceRequest>();
  resource_request->method = "POST";
  resource_request->url = url;
  resource_request->load_flags = kLoadFlags;
  // Sends and stores no cookies, as the traffic annotation above declares.
  resource_request->credentials_mode = network::mojom::CredentialsMode::kOmit;
  std::unique_ptr<network::SimpleURLLoader> loader =
      network::SimpleURLLoader::Create(std::move(resource_request),
                                       kTrafficAnnotation);
  // Without this a 404 would end as a network error with no body. With it the load ends with
  // net::OK and the status stays readable, which the checks on ResponseCode depend on.
  loader->SetAllowHttpErrorResults(true);
  loader->AttachStringForUpload(body, "application/json");
  loader->DownloadToString(url_loader_factory_.get(), std::move(completion),
                           kMaxResponseBodySize);
  return loader;
}

void NetworkLocationRequest::OnKestrelGeoRequestComplete(
    std::optional<std::string> data) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  DCHECK(url_loader_);
  // Only the status decides on the fallback. A 200 whose body is oversized, empty or malformed is
  // delivered as an error without asking the default service.
  if (url_loader_->ResponseInfo() && ResponseCode(*url_loader_) == 200) {
    OnRequestComplete(std::move(data));
    // The callback may have destroyed this object by now, so no member may be touched after
    // OnRequestComplete.
    return;
  }
  // No answer or not 200: the engine's default service, with the same body.
  // The new loader replaces the one whose completion this is.
  url_loader_ = StartPost(
      AppendApiKey(DefaultNetworkLocationServiceURL(), api_key_), request_body_,
      base::BindOnce(&NetworkLocationRequest::OnGoogleGeoRequestComplete,
                     weak_factory_.GetWeakPtr()));
}

void NetworkLocationRequest::OnGoogleGeoRequestComplete(
    std::optional<std::string> data) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  DCHECK(url_loader_);
  // A failed fallback is delivered with its own error or status, and no report is sent.
  if (!url_loader_->ResponseInfo() || url_loader_->NetError() != net::OK ||
      ResponseCode(*url_loader_) != 200 || !data) {
    OnRequestComplete(std::move(data));
    return;
  }
  std::optional<base::Value> reply = base::JSONReader::Read(*data);
  if (!reply || !reply->is_dict()) {
    // The parser reports it as malformed; nothing is reported.
    OnRequestComplete(std::move(data));
    return;
  }
  base::Value::Dict report;
  // The request goes in as a string holding JSON text, the response as a nested object:
  // {"request":"{...}","response":{...}}.
  report.Set("request", request_body_);
  report.Set("response", std::move(*reply).TakeDict());
  std::string report_body;
  base::JSONWriter::Write(report, &report_body);
  // The report goes to the product's endpoint as configured, without the
  // key. Its reply is read against the fallback's loader, which stays the
  // current one.
  report_loader_ =
      StartPost(KestrelGeolocationServiceURL(), report_body,
                base::BindOnce(&NetworkLocationRequest::OnRequestComplete,
                               weak_factory_.GetWeakPtr()));
}

// Last step of every path. After a report, `data` is the report's reply while the status is still
// the fallback's 200, so a report that fails without a body ends as the empty-body error with
// server_error false.
void NetworkLocationRequest::OnRequestComplete(
    std::optional<std::string> data) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  DCHECK(url_loader_);
  // Both values are read before the loaders are reset below.
  const int net_error = url_loader_->NetError();
  const int response_code = ResponseCode(*url_loader_);
  mojom::GeopositionResultPtr result = CreateGeopositionResultFromResponse(
      net_error, response_code, data, wifi_timestamp_);
  // True for 503 or a refused connection; false for 404 and for a 200 that cannot be parsed.
  const bool server_error =
      net_error != net::OK || (response_code >= 500 && response_code < 600);
  // Cleared before the callback runs, so that a MakeRequest made from inside it keeps its new
  // loader.
  url_loader_.reset();
  report_loader_.reset();
  // The callback may destroy this request.
  location_response_callback_.Run(std::move(result), server_error, wifi_data_);
}

}  // namespace device
