#ifndef SERVICES_ON_DEVICE_MODEL_ON_DEVICE_MODEL_SERVICE_H_
#define SERVICES_ON_DEVICE_MODEL_ON_DEVICE_MODEL_SERVICE_H_

#include "base/command_line.h"
#include "base/feature_list.h"
#include "services/on_device_model/ml/didive_ml_api.h"

// The engine's on-device model service, as far as this build has it: it
// takes one request, drives the model interface table the way the engine
// does (create the model, create a session, append, generate, stream) and
// writes what came out.
namespace on_device_model {

// When on, the service uses the engine's fake table instead of the backend.
extern const base::Feature kUseFakeDidiveML;

// The table the service uses; asked for once per call site.
const DidiveMLAPI* GetDidiveMLApi();

// The service process: reads the JSON request file named by --request and
// writes the JSON response file named by --response. Returns the process
// exit code (0 when the answer was generated).
//
// Request: {"model_path": string, "input": [{"token": int} | {"text":
// string}], "max_output_tokens": int (optional)}.
// Response: {"ok": bool, "error": string (when not ok), "chunks": [string],
// "text": string (the chunks joined), "final_records": int}.
int RunOnDeviceModelService(const base::CommandLine& command_line);

}  // namespace on_device_model

#endif  // SERVICES_ON_DEVICE_MODEL_ON_DEVICE_MODEL_SERVICE_H_
