#ifndef SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_LITERT_PROMPT_H_
#define SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_LITERT_PROMPT_H_

// Prompt building for generation: a session's turns become the model's
// prompt through the model's own chat template ("jinja"), the runtime's
// per-role prompt affixes ("affix"), or, failing both, the session's
// flattened text ("FLATTENED").

#include <string>
#include <vector>

#include "services/on_device_model/kestrel/kestrel_litert_didive_ml_api.h"

namespace on_device_model::kestrel {

inline constexpr char kPromptPathJinja[] = "jinja";
inline constexpr char kPromptPathAffix[] = "affix";
inline constexpr char kPromptPathFlattened[] = "FLATTENED";

// A turn holding this text anywhere switches the model's reasoning off.
inline constexpr char kNoThinkMarker[] = "/no_think";
// What the affix path appends after the model prefix to skip reasoning.
inline constexpr char kEmptyThinkBlock[] = "<think>\n\n</think>\n\n";

// The runtime's six per-role affixes, copied; a null string becomes empty.
struct PromptAffixes {
  std::string system_prefix;
  std::string system_suffix;
  std::string user_prefix;
  std::string user_suffix;
  std::string model_prefix;
  std::string model_suffix;
};

struct BuiltPrompt {
  std::string text;
  // One of the kPromptPath* names.
  const char* path = kPromptPathFlattened;
  // Already in the model's prompt format (jinja and affix paths), so the
  // runtime must not apply its own template.
  bool templated = false;
};

// Whether some turn's text contains kNoThinkMarker (a plain, case-sensitive
// byte search).
bool TurnsAskForNoThink(const std::vector<SessionTurn>& turns);

bool PromptAffixesEmpty(const PromptAffixes& affixes);

// Each turn with text as prefix + text + suffix of its role, then the model
// prefix, then kEmptyThinkBlock when a turn asks for no reasoning. Empty
// when no turn has text.
std::string BuildPromptFromAffixes(const std::vector<SessionTurn>& turns,
                                   const PromptAffixes& affixes);

// The prompt for `session`, through the entry points in `api`: the chat
// template when the model has one that renders to a non-empty text, else
// the affixes when the model has some that are not all empty, else the
// flattened text. Only the runtime's template and affix objects are
// created and deleted; the session is not changed.
BuiltPrompt BuildPrompt(const LiteRtLmApi& api, const LiteRtSession& session);

}  // namespace on_device_model::kestrel

#endif  // SERVICES_ON_DEVICE_MODEL_KESTREL_KESTREL_LITERT_PROMPT_H_
