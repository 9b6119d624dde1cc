/*
 * Turns a session's turns into the single prompt text for the model, trying the richest source
 * first. BuildPrompt starts from the session's flattened text, lets the model's chat template
 * replace it, and turns to the model's affixes if the template gives nothing. Both helpers write
 * to the prompt only once they have succeeded, so a failed attempt leaves the earlier text, path
 * and flag intact for the next step. Runtime objects are copied into local strings and deleted at
 * once.
 */
#include "services/on_device_model/kestrel/kestrel_litert_prompt.h"

#include "base/logging.h"
#include "services/on_device_model/kestrel/kestrel_chat_template.h"

namespace on_device_model::kestrel {
namespace {

std::string CopyOrEmpty(const char* text) {
  return text ? std::string(text) : std::string();
}

// A role that is neither system nor model counts as the user, as in the affix path.
const char* ChatRole(int32_t role) {
  switch (role) {
    case kSessionRoleSystem:
      return "system";
    case kSessionRoleModel:
      return "assistant";
    default:
      return "user";
  }
}

// The chat-template path. Returns false when the template is missing, does
// not render, or renders to nothing.
bool BuildFromChatTemplate(const LiteRtLmApi& api,
                           const LiteRtSession& session,
                           BuiltPrompt* prompt) {
  // Both functions are required before anything is fetched, since a template that could not be
  // deleted would leak.
  if (!api.engine_get_jinja_template || !api.jinja_template_delete) {
    return false;
  }
  LiteRtLmJinjaTemplate* runtime_template =
      api.engine_get_jinja_template(session.model->engine);
  if (!runtime_template) {
    return false;
  }
  // The copy has to come before the delete, which ends the life of the runtime's string.
  const std::string template_text = CopyOrEmpty(runtime_template->text);
  api.jinja_template_delete(runtime_template);

  std::vector<ChatMessage> messages;
  ReserveChatMessages(&messages, session.turns.size());
  for (const SessionTurn& turn : session.turns) {
    // Empty turns are passed on too, unlike in the affix path, so the template decides what to do
    // with them.
    messages.push_back({ChatRole(turn.role), turn.text});
  }
  const bool enable_thinking = !TurnsAskForNoThink(session.turns);
  ChatTemplateResult result =
      RenderChatTemplate(template_text, messages,
                         /*add_generation_prompt=*/true, enable_thinking);
  if (!result.ok) {
    VLOG(1) << "[kestrel-local-ai] jinja render failed (using affixes): "
            << result.error;
    return false;
  }
  // A template that renders to nothing counts as a failure, which gives the affixes their chance.
  if (result.text.empty()) {
    return false;
  }
  prompt->text = std::move(result.text);
  prompt->path = kPromptPathJinja;
  prompt->templated = true;
  return true;
}

// The affix path. Returns false when the model has no affixes or only
// empty ones.
bool BuildFromAffixes(const LiteRtLmApi& api,
                      const LiteRtSession& session,
                      BuiltPrompt* prompt) {
  if (!api.engine_get_prompt_affixes || !api.prompt_affixes_delete) {
    return false;
  }
  LiteRtLmPromptAffixes* runtime_affixes =
      api.engine_get_prompt_affixes(session.model->engine);
  if (!runtime_affixes) {
    return false;
  }
  PromptAffixes affixes;
  affixes.system_prefix = CopyOrEmpty(runtime_affixes->system_prefix);
  affixes.system_suffix = CopyOrEmpty(runtime_affixes->system_suffix);
  affixes.user_prefix = CopyOrEmpty(runtime_affixes->user_prefix);
  affixes.user_suffix = CopyOrEmpty(runtime_affixes->user_suffix);
  affixes.model_prefix = CopyOrEmpty(runtime_affixes->model_prefix);
  affixes.model_suffix = CopyOrEmpty(runtime_affixes->model_suffix);
  api.prompt_affixes_delete(runtime_affixes);
  // Affixes that are all empty would only run the turns together without any separation, so the
  // flattened text is kept instead.
  if (PromptAffixesEmpty(affixes)) {
    return false;
  }
  prompt->text = BuildPromptFromAffixes(session.turns, affixes);
  prompt->path = kPromptPathAffix;
  prompt->templated = true;
  return true;
}

}  // namespace

// Looks through turns of every role, so a marker in an early turn still applies to the whole
// prompt.
bool TurnsAskForNoThink(const std::vector<SessionTurn>& turns) {
  for (const SessionTurn& turn : turns) {
    if (turn.text.find(kNoThinkMarker) != std::string::npos) {
      return true;
    }
  }
  return false;
}

bool PromptAffixesEmpty(const PromptAffixes& affixes) {
  return affixes.system_prefix.empty() && affixes.system_suffix.empty() &&
         affixes.user_prefix.empty() && affixes.user_suffix.empty() &&
         affixes.model_prefix.empty() && affixes.model_suffix.empty();
}

// Wraps each turn in the affixes of its role, then opens a model turn. With user affixes "[U]" and
// "[/U]" and model prefix "[M]", a single user turn "Hi" gives "[U]Hi[/U][M]".
std::string BuildPromptFromAffixes(const std::vector<SessionTurn>& turns,
                                   const PromptAffixes& affixes) {
  std::string prompt;
  bool any_text = false;
  for (const SessionTurn& turn : turns) {
    // Skipped so that no empty pair of affixes appears in the prompt.
    if (turn.text.empty()) {
      continue;
    }
    any_text = true;
    switch (turn.role) {
      case kSessionRoleSystem:
        prompt += affixes.system_prefix + turn.text + affixes.system_suffix;
        break;
      case kSessionRoleModel:
        prompt += affixes.model_prefix + turn.text + affixes.model_suffix;
        break;
      default:
        prompt += affixes.user_prefix + turn.text + affixes.user_suffix;
        break;
    }
  }
  if (!any_text) {
    return std::string();
  }
  // The suffix is left out because the model's answer continues from here.
  prompt += affixes.model_prefix;
  // Affixes have no thinking switch like the template's, so an empty block is put where the
  // model's reasoning would begin.
  if (TurnsAskForNoThink(turns)) {
    prompt += kEmptyThinkBlock;
  }
  return prompt;
}

BuiltPrompt BuildPrompt(const LiteRtLmApi& api, const LiteRtSession& session) {
  BuiltPrompt prompt;
  prompt.text = session.flattened_text;
  // Both helpers read `session.model->engine` unchecked and rely on this test.
  if (session.turns.empty() || !session.model || !session.model->engine) {
    return prompt;
  }
  if (BuildFromChatTemplate(api, session, &prompt)) {
    return prompt;
  }
  // The result can be ignored: on failure `prompt` still holds the flattened text.
  BuildFromAffixes(api, session, &prompt);
  return prompt;
}

}  // namespace on_device_model::kestrel
