// Drives a location request through arbitrary replies: for each of up to
// three loads (the product's request, the fallback and the report), a
// status, a network error and a body taken from the input, completed on a
// fake loader factory. Every request must answer exactly once.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/time/time.h"
#include "net/base/net_errors.h"
#include "services/device/geolocation/network_location_request.h"
#include "services/network/public/cpp/test/test_url_loader_factory.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() {
    if (!size_)
      return 0;
    --size_;
    return *data_++;
  }
  // A body: a length byte pair, then that many bytes (or what is left).
  std::string Body() {
    size_t length = Byte();
    length = length << 8 | Byte();
    if (length > size_)
      length = size_;
    std::string body(reinterpret_cast<const char*>(data_), length);
    data_ += length;
    size_ -= length;
    return body;
  }
  bool empty() const { return size_ == 0; }

 private:
  const uint8_t* data_;
  size_t size_;
};

constexpr int kStatuses[] = {200, 200, 200, 204, 404, 500, 503, 0};
constexpr int kNetErrors[] = {
    net::ERR_CONNECTION_REFUSED, net::ERR_INSUFFICIENT_RESOURCES,
    net::ERR_NAME_NOT_RESOLVED, net::ERR_CERT_AUTHORITY_INVALID};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);
  auto factory = base::MakeRefCounted<network::TestURLLoaderFactory>();
  int answers = 0;
  device::NetworkLocationRequest request(
      factory, "k",
      base::BindRepeating(
          [](int* answers, device::mojom::GeopositionResultPtr result, bool,
             const device::WifiData&) {
            CHECK(result);
            ++*answers;
          },
          &answers));
  device::WifiData wifi;
  device::AccessPointData ap;
  ap.mac_address = u"00-11-22-33-44-55";
  ap.radio_signal_strength = -60;
  wifi.access_point_data.push_back(ap);
  request.MakeRequest(wifi, base::Time::Now());

  for (int step = 0; step < 3 && !factory->pending().empty(); ++step) {
    uint8_t choice = input.Byte();
    size_t index = factory->pending().size() - 1;
    if (choice & 0x80) {
      factory->FailWith(index, kNetErrors[choice % std::size(kNetErrors)]);
    } else {
      int status = kStatuses[choice % std::size(kStatuses)];
      if (status == 0)
        status = 100 + input.Byte() * 2;
      factory->RespondWith(index, status, input.Body());
    }
  }
  // Three steps are the most a request takes.
  CHECK(factory->pending().empty());
  CHECK_EQ(answers, 1);
  CHECK(!request.is_request_pending());
  return 0;
}
