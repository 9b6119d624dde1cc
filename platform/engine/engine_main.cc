#include "engine/engine_main.h"

#include <string>

#include "base/feature_list.h"
#include "base/logging.h"
#include "services/on_device_model/on_device_model_service.h"

namespace {

constexpr char kOnDeviceModelProcessType[] = "on-device-model";

}  // namespace

extern "C" int KestrelEngineMain(
    int argc,
    const base::CommandLine::CharType* const* argv) {
  if (argc < 1 || !argv) {
    return 1;
  }
  base::CommandLine::StringVector args(argv, argv + argc);
  base::CommandLine command_line(args);
  base::FeatureList::Init(command_line.GetSwitchValueASCII("enable-features"),
                          command_line.GetSwitchValueASCII("disable-features"));
  const std::string type = command_line.GetSwitchValueASCII("type");
  if (type == kOnDeviceModelProcessType) {
    return on_device_model::RunOnDeviceModelService(command_line);
  }
  LOG(ERROR) << "Unknown process type: " << type;
  return 1;
}
