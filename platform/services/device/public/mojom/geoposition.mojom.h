/*
 * Carries the outcome of a location request: a position fix or an error. A GeopositionResult is
 * made by one of its two factories and owned through a unique_ptr. Readers ask which kind it holds
 * before they fetch it.
 */
#ifndef SERVICES_DEVICE_PUBLIC_MOJOM_GEOPOSITION_MOJOM_H_
#define SERVICES_DEVICE_PUBLIC_MOJOM_GEOPOSITION_MOJOM_H_

#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "base/check.h"
#include "base/time/time.h"

namespace device::mojom {

// A position fix. Coordinates outside their ranges mark a value that was
// not set.
struct Geoposition {
  // Outside both ranges, 90 degrees for latitude and 180 for longitude, so it cannot be mistaken
  // for a real coordinate.
  static constexpr double kBadLatitudeLongitude = 200;
  // A real accuracy is a distance and cannot be negative.
  static constexpr double kBadAccuracy = -1;

  double latitude = kBadLatitudeLongitude;
  double longitude = kBadLatitudeLongitude;
  double accuracy = kBadAccuracy;  // metres
  base::Time timestamp;
};

// The numbers equal the error codes of the web Geolocation API, so they must not be renumbered.
enum class GeopositionErrorCode {
  kPermissionDenied = 1,
  kPositionUnavailable = 2,
  kTimeout = 3,
};

struct GeopositionError {
  GeopositionErrorCode error_code = GeopositionErrorCode::kPositionUnavailable;
  // For the page; `error_technical` adds detail for developers.
  std::string error_message;
  std::string error_technical;
};

// A position or the reason there is none.
class GeopositionResult {
 public:
  static std::unique_ptr<GeopositionResult> NewPosition(Geoposition position) {
    // The constructors are private, which rules out std::make_unique here.
    return std::unique_ptr<GeopositionResult>(
        new GeopositionResult(std::move(position)));
  }
  static std::unique_ptr<GeopositionResult> NewError(GeopositionError error) {
    return std::unique_ptr<GeopositionResult>(
        new GeopositionResult(std::move(error)));
  }

  bool is_position() const {
    return std::holds_alternative<Geoposition>(value_);
  }
  bool is_error() const {
    return std::holds_alternative<GeopositionError>(value_);
  }
  const Geoposition& get_position() const {
    // Asking for the wrong kind ends the process here, so call is_position() first.
    CHECK(is_position());
    return std::get<Geoposition>(value_);
  }
  const GeopositionError& get_error() const {
    CHECK(is_error());
    return std::get<GeopositionError>(value_);
  }

 private:
  explicit GeopositionResult(Geoposition position)
      : value_(std::move(position)) {}
  explicit GeopositionResult(GeopositionError error)
      : value_(std::move(error)) {}

  // Holds one alternative at a time, so a result cannot carry both a position and an error.
  std::variant<Geoposition, GeopositionError> value_;
};
using GeopositionResultPtr = std::unique_ptr<GeopositionResult>;

}  // namespace device::mojom

#endif  // SERVICES_DEVICE_PUBLIC_MOJOM_GEOPOSITION_MOJOM_H_
