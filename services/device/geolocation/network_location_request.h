#ifndef SERVICES_DEVICE_GEOLOCATION_NETWORK_LOCATION_REQUEST_H_
#define SERVICES_DEVICE_GEOLOCATION_NETWORK_LOCATION_REQUEST_H_

#include <memory>
#include <optional>
#include <string>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/sequence_checker.h"
#include "base/time/time.h"
#include "services/device/geolocation/wifi_data.h"
#include "services/device/public/mojom/geoposition.mojom.h"
#include "url/gurl.h"

namespace network {
class SharedURLLoaderFactory;
class SimpleURLLoader;
}  // namespace network

namespace device {

// The product's geolocation service, asked first.
GURL KestrelGeolocationServiceURL();
// The engine's default network location service, asked when the product's
// does not answer with HTTP 200.
GURL DefaultNetworkLocationServiceURL();

// `url` with "key=<api_key>" (escaped as a query value, a space as "+")
// added to its query, after an "&" when the query is not empty; `url`
// itself when the key is empty.
GURL AppendApiKey(const GURL& url, const std::string& api_key);

// Turns one Wi-Fi scan at a time into a position by asking the product's
// geolocation service, then the engine's default service, and reporting a
// default-service answer back to the product's service, whose reply to the
// report is the position. Lives on one sequence; destroying it cancels
// what is in flight and no callback runs.
class NetworkLocationRequest {
 public:
  // Once per request. `server_error` is true for a network error or a
  // status 500-599.
  using LocationResponseCallback =
      base::RepeatingCallback<void(mojom::GeopositionResultPtr result,
                                   bool server_error,
                                   const WifiData& wifi_data)>;

  // `api_key` is a secret: it goes into the query of the requests to the
  // services and nowhere else.
  NetworkLocationRequest(
      scoped_refptr<network::SharedURLLoaderFactory> url_loader_factory,
      const std::string& api_key,
      LocationResponseCallback callback);
  NetworkLocationRequest(const NetworkLocationRequest&) = delete;
  NetworkLocationRequest& operator=(const NetworkLocationRequest&) = delete;
  ~NetworkLocationRequest();

  // Starts a request for `wifi_data`, dropping one still in flight
  // (its report included). Always true.
  bool MakeRequest(const WifiData& wifi_data, const base::Time& wifi_timestamp);

  bool is_request_pending() const { return bool(url_loader_); }

  // Stores the scan and builds the request body from it: its access points
  // with a MAC address, strongest first, as "wifiAccessPoints" (left out
  // when there is none).
  void BuildWifiRequestBody(const WifiData& wifi_data,
                            const base::Time& wifi_timestamp);
  const std::string& request_body() const { return request_body_; }

 private:
  // A POST of `body` (JSON) to `url` with the cache bypassed, no
  // credentials and HTTP error results allowed, read into at most 1 MiB.
  std::unique_ptr<network::SimpleURLLoader> StartPost(
      const GURL& url,
      const std::string& body,
      base::OnceCallback<void(std::optional<std::string>)> completion);

  void OnKestrelGeoRequestComplete(std::optional<std::string> data);
  void OnGoogleGeoRequestComplete(std::optional<std::string> data);
  // Reads the current loader's status and error, then `data`, and answers
  // the caller.
  void OnRequestComplete(std::optional<std::string> data);

  SEQUENCE_CHECKER(sequence_checker_);
  const scoped_refptr<network::SharedURLLoaderFactory> url_loader_factory_;
  const std::string api_key_;
  const LocationResponseCallback location_response_callback_;

  WifiData wifi_data_;
  base::Time wifi_timestamp_;
  std::string request_body_;
  // The position request's loader (the product's, then the fallback's);
  // its response state is what OnRequestComplete() reads.
  std::unique_ptr<network::SimpleURLLoader> url_loader_;
  // The report of a fallback answer to the product's service.
  std::unique_ptr<network::SimpleURLLoader> report_loader_;

  base::WeakPtrFactory<NetworkLocationRequest> weak_factory_{this};
};

}  // namespace device

#endif  // SERVICES_DEVICE_GEOLOCATION_NETWORK_LOCATION_REQUEST_H_
