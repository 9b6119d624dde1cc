/*
 * Parses the commands of the ServiceWorker domain and forwards them to a Backend. HasCommand looks
 * names up in a sorted table, and Dispatch calls the matching backend method, deserializing
 * parameters only for deliverPushMessage. Both tables have their order verified at compile time. A
 * new command needs a table entry as well as a branch in Dispatch.
 */
#include "content/browser/devtools/protocol/service_worker.h"

#include <algorithm>
#include <memory>

#include "base/check.h"

namespace content::protocol::ServiceWorker {
namespace {

using Field = DeliverPushMessageDescriptor::Field;

// Taking the member as a template argument gives each table row a plain function pointer: the
// "origin" row's instance writes to params->origin.
template <std::string DeliverPushMessageParams::*member>
bool ReadString(const base::Value& value,
                DeliverPushMessageParams* params,
                crdtp::DeserializerState* state) {
  return crdtp::DeserializeString(value, &(params->*member), state);
}

// Sorted by name in byte order; all four are mandatory.
constexpr Field kDeliverPushMessageFields[] = {
    {"data", false, &ReadString<&DeliverPushMessageParams::data>},
    {"kestrelPartitionId", false,
     &ReadString<&DeliverPushMessageParams::kestrel_partition_id>},
    {"origin", false, &ReadString<&DeliverPushMessageParams::origin>},
    {"registrationId", false,
     &ReadString<&DeliverPushMessageParams::registration_id>},
};
static_assert(
    DeliverPushMessageDescriptor::IsSorted(kDeliverPushMessageFields));

constexpr DeliverPushMessageDescriptor kDeliverPushMessageDescriptor(
    kDeliverPushMessageFields);
// One bit per mandatory field: four fields give 1 + 2 + 4 + 8 = 15. A change in the set of
// mandatory fields has to update this number.
static_assert(kDeliverPushMessageDescriptor.mandatory_field_mask() == 15);

// Sorted by name in byte order.
constexpr std::string_view kCommandNames[] = {
    "deliverPushMessage",
    "disable",
    "enable",
};

// The strict comparison rejects duplicates as well as misplaced names. "deliverPushMessage"
// precedes "disable" because 'e' sorts before 'i'.
constexpr bool CommandsSorted() {
  for (size_t i = 1; i < std::size(kCommandNames); ++i) {
    if (!(kCommandNames[i - 1] < kCommandNames[i])) {
      return false;
    }
  }
  return true;
}
// HasCommand uses a binary search, which could miss names in an unsorted table.
static_assert(CommandsSorted());

}  // namespace

std::span<const Field> DeliverPushMessageFields() {
  return kDeliverPushMessageFields;
}

const DeliverPushMessageDescriptor& GetDeliverPushMessageDescriptor() {
  return kDeliverPushMessageDescriptor;
}

std::span<const std::string_view> CommandNames() {
  return kCommandNames;
}

Dispatcher::Dispatcher(Backend* backend) : backend_(backend) {}

Dispatcher::~Dispatcher() = default;

// static
std::unique_ptr<Dispatcher> Dispatcher::Wire(DevToolsSession* session,
                                             Backend* backend) {
  auto dispatcher = std::make_unique<Dispatcher>(backend);
  session->AddDomain("ServiceWorker", dispatcher.get());
  return dispatcher;
}

bool Dispatcher::HasCommand(std::string_view command) const {
  return std::binary_search(std::begin(kCommandNames), std::end(kCommandNames),
                            command);
}

Response Dispatcher::Dispatch(std::string_view command,
                              const base::Value::Dict* params,
                              std::string* error_data) {
  if (command == "enable") {
    return backend_->Enable();
  }
  if (command == "disable") {
    return backend_->Disable();
  }
  // Whatever name gets this far is handled as deliverPushMessage, so callers must check HasCommand
  // first.
  DCHECK_EQ(command, "deliverPushMessage");
  DeliverPushMessageParams parsed;
  crdtp::DeserializerState state;
  // On failure the backend is not called, and the details go to error_data, which the other paths
  // leave untouched.
  if (!kDeliverPushMessageDescriptor.Deserialize(params, &parsed, &state)) {
    *error_data = state.ErrorMessage();
    return Response::InvalidParams("Invalid parameters");
  }
  // The order here follows the Backend signature, not the sorted table. All four are strings, so
  // the compiler would not notice a swap.
  return backend_->DevToolsDeliverPushMessage(
      parsed.kestrel_partition_id, parsed.origin, parsed.registration_id,
      parsed.data);
}

}  // namespace content::protocol::ServiceWorker
