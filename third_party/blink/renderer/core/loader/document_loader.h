#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_LOADER_DOCUMENT_LOADER_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_LOADER_DOCUMENT_LOADER_H_

#include <string>
#include <vector>

namespace url {
class Origin;
}

namespace blink {

class OriginTrialContext;

// The switch that names more origins (or bare host names) that get the AI
// origin trials: a comma-separated list.
inline constexpr char kKestrelLocalAiTrialOrigins[] =
    "kestrel-local-ai-trial-origins";

// The AI origin trials that the product's own origins get without tokens,
// in the order they are enabled.
inline constexpr const char* kKestrelAiOriginTrials[] = {
    "AIProofreaderAPI", "AIWriterAPI", "AIRewriterAPI", "AIPromptAPIParams"};

// Loads one navigation's document into a new window.
class DocumentLoader {
 public:
  // `force_enabled_origin_trials` come with the navigation.
  explicit DocumentLoader(std::vector<std::string> force_enabled_origin_trials);
  DocumentLoader(const DocumentLoader&) = delete;
  DocumentLoader& operator=(const DocumentLoader&) = delete;
  ~DocumentLoader();

  // The commit step that creates the document's parser, for the new window
  // given by its security origin (null when it has none) and its
  // origin-trial context.
  void CreateParserPostCommit(const url::Origin* security_origin,
                              OriginTrialContext* origin_trial_context);

 private:
  const std::vector<std::string> force_enabled_origin_trials_;
};

// Whether `origin` is one of the product's: a page of the built-in UI
// extension, of the product's web domain or a subdomain of it, or named by
// the trial-origins switch. An opaque origin never is.
bool IsKestrelAiTrialOrigin(const url::Origin& origin);

// Force-enables the AI origin trials on `origin_trial_context` when
// `security_origin` is one of the product's. Nothing happens without a
// security origin.
void AiTrialOriginGate(const url::Origin* security_origin,
                       OriginTrialContext* origin_trial_context);

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_LOADER_DOCUMENT_LOADER_H_
