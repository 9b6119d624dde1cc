#ifndef MOJO_PUBLIC_CPP_SYSTEM_FUNCTIONS_H_
#define MOJO_PUBLIC_CPP_SYSTEM_FUNCTIONS_H_

#include <string>

#include "base/functional/callback.h"

namespace mojo {

// Receives every bad-message report of the process (ReportBadMessage() in
// mojo/public/cpp/bindings/message.h). A null handler puts back the
// default, which logs the report as an error.
using ProcessErrorCallback = base::RepeatingCallback<void(const std::string&)>;
void SetDefaultProcessErrorHandler(ProcessErrorCallback handler);

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_SYSTEM_FUNCTIONS_H_
