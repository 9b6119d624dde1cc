/*
 * Implements a C function table for an on-device model on top of the LiteRT-LM engine. The host
 * calls DidiveMlApiAccessor, which does the process-wide set-up once and returns the table; thin
 * slot functions cast the opaque handles and forward to the session functions. Appending collects
 * text and role turns in a session, and generating builds a prompt from them, runs a new runtime
 * session and streams the output to the host's callback. Calls on one session must not overlap.
 * The logging flag, the run counter and the host callbacks are shared by the whole process.
 */
#include "services/on_device_model/kestrel/kestrel_litert_didive_ml_api.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "absl/log/globals.h"
#include "base/environment.h"
#include "base/functional/bind.h"
#include "base/logging.h"
#include "litert/c/litert_logging.h"
#include "services/on_device_model/kestrel/kestrel_litert_output_decoding.h"
#include "services/on_device_model/kestrel/kestrel_litert_prompt.h"
#include "tflite/logger.h"

namespace on_device_model::kestrel {
namespace {

// Only the presence of this variable is tested, so any value it holds keeps the logs verbose.
constexpr char kVerboseLogsEnv[] = "KESTREL_LOCAL_AI_VERBOSE_LOGS";
// Ids 0 to 255 are the byte values themselves, and the one extra id, 256, marks the end of the
// sequence.
constexpr uint32_t kByteVocabularySize = 257;
constexpr uint32_t kByteVocabularyEos = 256;
constexpr char kEosText[] = "<eos>";

// Process-wide state; see the header.
uint8_t g_logging_configured = 0;
std::atomic<int> g_logging_runs{0};
// Starts out zeroed, is filled with the engine's defaults by the accessor, and may be replaced
// through StoreConstraintFns. SessionGenerateWithApi reads it to dispose of constraints.
HostCallbackBlock g_host_callbacks = {};

// Only undoes the cast made in CreateModelSlot. Nothing checks the handle, so it must have come
// from that slot.
LiteRtModel* AsModel(DidiveMLModel model) {
  return reinterpret_cast<LiteRtModel*>(model);
}

LiteRtSession* AsSession(DidiveMLSession session) {
  return reinterpret_cast<LiteRtSession*>(session);
}

// ---- The slots -----------------------------------------------------------

void DoNothingWithArg(const void*) {}

float NoPerformanceEstimate() {
  return 0.0f;
}

bool NoGpuAdapter(void (*)(void*, const void*), void*) {
  return false;
}

// Succeeds even when `capabilities` is null, in which case nothing is written.
bool ReportModelCapabilities(const DidiveMLModelData*,
                             DidiveMLCapabilities* capabilities) {
  // No image input, no audio input, whatever the model.
  if (capabilities) {
    *capabilities = 0;
  }
  return true;
}

DidiveMLModel CreateModelSlot(const DidiveMLModelDescriptor* descriptor) {
  return reinterpret_cast<DidiveMLModel>(CreateLiteRtModel(descriptor));
}

void ReleaseModelSlot(DidiveMLModel model) {
  ReleaseLiteRtModel(AsModel(model));
}

bool AppendSlot(DidiveMLSession session, const DidiveMLAppendOptions* options) {
  return AppendSessionInput(AsSession(session), options);
}

bool GenerateSlot(DidiveMLSession session,
                  const DidiveMLGenerateOptions* options) {
  return SessionGenerate(AsSession(session), options);
}

bool ExecuteSlot(DidiveMLSession session,
                 const DidiveMLExecuteOptions* options) {
  return AppendAndGenerate(AsSession(session), options);
}

void SizeInTokensSlot(DidiveMLSession session,
                      const DidiveMLInputPiece* input,
                      size_t input_size,
                      DidiveMLSizeCallback callback) {
  CountInputBytes(AsSession(session), input, input_size, callback);
}

void ScoreSlot(DidiveMLSession session,
               const char* text,
               DidiveMLScoreCallback callback) {
  ScoreFirstByte(AsSession(session), text, callback);
}

DidiveMLSession CreateSessionSlot(DidiveMLModel model,
                                  const DidiveMLSessionOptions* options) {
  return reinterpret_cast<DidiveMLSession>(
      CreateLiteRtSession(AsModel(model), options));
}

DidiveMLSession CloneSessionSlot(DidiveMLSession session) {
  return reinterpret_cast<DidiveMLSession>(
      CloneLiteRtSession(AsSession(session)));
}

void ReleaseSessionSlot(DidiveMLSession session) {
  ReleaseLiteRtSession(AsSession(session));
}

// The single zero byte reads as an empty C string and also serves as the cancel handle. The caller
// owns it and must give it back through FreeCString.
DidiveMLCancel NewEmptyCString() {
  return new uint8_t(0);
}

void FreeCString(DidiveMLCancel cancel) {
  delete cancel;
}

void CancelExecuteSlot(DidiveMLCancel cancel) {
  // Nothing reads the byte; a null handle is ignored as FreeCString does.
  if (cancel) {
    *cancel = 1;
  }
}

// The struct is copied, so the caller's need not outlive the call. A null pointer leaves the
// installed functions in place.
void StoreConstraintFns(const DidiveMLConstraintFns* fns) {
  if (fns) {
    g_host_callbacks.fns = *fns;
  }
}

// Offers the same description as slot 24 for callers that expect a bool.
bool DescribeTokenizerSlot(DidiveMLModel model,
                           DidiveMLTokenizerCallback callback) {
  DescribeByteVocabulary(model, callback);
  return true;
}

int ReturnZero(const void*) {
  return 0;
}

DidiveMLAsrStream NoAsrStream(DidiveMLSession) {
  return nullptr;
}

void IgnoreAudioChunk(DidiveMLAsrStream, const float*, size_t) {}

// The host finds a function by its position, so the order is part of the interface: inserting or
// removing an entry would shift every later slot. The null entries hold the places of slots that
// are not provided.
constexpr DidiveMLAPI kKestrelDidiveMlApi = {
    /*0*/ &DoNothingWithArg,
    /*1*/ nullptr,
    /*2*/ &DoNothingWithArg,
    /*3*/ &DoNothingWithArg,
    /*4*/ &ReleaseModelSlot,
    /*5*/ &NoPerformanceEstimate,
    /*6*/ &NoGpuAdapter,
    /*7*/ &ReportModelCapabilities,
    /*8*/ &DoNothingWithArg,
    /*9*/ &CreateModelSlot,
    /*10*/ &AppendSlot,
    /*11*/ &GenerateSlot,
    /*12*/ &ExecuteSlot,
    /*13*/ nullptr,
    /*14*/ &SizeInTokensSlot,
    /*15*/ &ScoreSlot,
    /*16*/ nullptr,
    /*17*/ &CreateSessionSlot,
    /*18*/ &CloneSessionSlot,
    /*19*/ &ReleaseSessionSlot,
    /*20*/ &NewEmptyCString,
    /*21*/ &FreeCString,
    /*22*/ &CancelExecuteSlot,
    /*23*/ &StoreConstraintFns,
    /*24*/ &DescribeByteVocabulary,
    /*25*/ &DescribeTokenizerSlot,
    /*26*/ nullptr,
    /*27*/ &ReturnZero,
    /*28*/ &ReturnZero,
    /*29*/ &DoNothingWithArg,
    /*30*/ &NoAsrStream,
    /*31*/ &IgnoreAudioChunk,
    /*32*/ &DoNothingWithArg,
    /*33*/ nullptr,
};
// Confirms that the table is 34 pointers with no padding, which is 272 bytes where a pointer has
// 8. A slot added to the struct fails here at compile time.
static_assert(sizeof(DidiveMLAPI) == 34 * sizeof(void*));

// ---- Generation helpers --------------------------------------------------

void SendOutput(const DidiveMLOutputCallback& callback,
                uint32_t status,
                const char* text) {
  // Checked here so that the generation code can report on every path without testing for a
  // callback first.
  if (!callback.run) {
    return;
  }
  // The output is a local, so the receiver may use the struct only until its callback returns.
  DidiveMLGenerateOutput output = {};
  output.status = status;
  output.text = text;
  output.check_index = -1;
  callback.run(callback.context, &output);
}

void SendFinal(const DidiveMLOutputCallback& callback) {
  SendOutput(callback, kDidiveMLGenerateComplete, nullptr);
}

// One call on a session: binds the session's checker to the calling
// sequence for the call and unbinds it at the end, so that a call that
// starts elsewhere while this one runs fails the check.
class SessionCall {
 public:
  // A null session is accepted, which lets callers create the guard before they have checked the
  // pointer.
  explicit SessionCall(LiteRtSession* session) : session_(session) {
    if (session_) {
      DCHECK_CALLED_ON_VALID_SEQUENCE(session_->sequence_checker,
                                      "Calls on one session overlap.");
    }
  }
  // A copy would detach the checker in its own destructor while the original call was still
  // running.
  SessionCall(const SessionCall&) = delete;
  SessionCall& operator=(const SessionCall&) = delete;
  ~SessionCall() {
    if (session_) {
      DETACH_FROM_SEQUENCE(session_->sequence_checker);
    }
  }

 private:
  LiteRtSession* const session_;
};

void ForwardChunk(const DidiveMLOutputCallback* callback,
                  int32_t status,
                  const char* text,
                  int32_t last) {
  // `last` is not passed on, because SessionGenerateWithApi sends the closing message itself once
  // the stream has ended.
  SendOutput(*callback, static_cast<uint32_t>(status), text);
}

}  // namespace

// ---- Binding, logging, the accessor ----------------------------------------

const LiteRtLmApi& BindLiteRtLmApi() {
  // A function-local static is initialised once even when several threads arrive together. The
  // table is never deleted, so references to it stay valid until the process ends.
  static const LiteRtLmApi* api = [] {
    auto* bound = new LiteRtLmApi{};
    // SessionGenerateWithApi refuses a table whose flag is zero, so a default-made table cannot be
    // used by mistake.
    bound->bound = 1;
    bound->engine_settings_create = &litert_lm_engine_settings_create;
    bound->engine_settings_create_from_raw_file_descriptor =
        &litert_lm_engine_settings_create_from_raw_file_descriptor;
    bound->engine_settings_set_max_num_tokens =
        &litert_lm_engine_settings_set_max_num_tokens;
    bound->engine_settings_set_cache_dir =
        &litert_lm_engine_settings_set_cache_dir;
    bound->engine_settings_set_weight_cache_fd =
        &litert_lm_engine_settings_set_weight_cache_fd;
    bound->engine_settings_delete = &litert_lm_engine_settings_delete;
    bound->engine_create = &litert_lm_engine_create;
    bound->engine_delete = &litert_lm_engine_delete;
    bound->engine_create_session = &litert_lm_engine_create_session;
    bound->session_config_create = &litert_lm_session_config_create;
    bound->session_config_set_max_output_tokens =
        &litert_lm_session_config_set_max_output_tokens;
    bound->session_config_set_sampler_params =
        &litert_lm_session_config_set_sampler_params;
    bound->session_config_set_apply_prompt_template =
        &litert_lm_session_config_set_apply_prompt_template;
    bound->session_config_delete = &litert_lm_session_config_delete;
    bound->engine_get_prompt_affixes = &litert_lm_engine_get_prompt_affixes;
    bound->prompt_affixes_delete = &litert_lm_prompt_affixes_delete;
    bound->engine_get_jinja_template = &litert_lm_engine_get_jinja_template;
    bound->jinja_template_delete = &litert_lm_jinja_template_delete;
    bound->session_run_prefill = &litert_lm_session_run_prefill;
    bound->session_run_decode = &litert_lm_session_run_decode;
    bound->session_run_decode_async = &litert_lm_session_run_decode_async;
    bound->session_delete = &litert_lm_session_delete;
    bound->responses_get_num_candidates =
        &litert_lm_responses_get_num_candidates;
    bound->responses_get_response_text_at =
        &litert_lm_responses_get_response_text_at;
    bound->responses_delete = &litert_lm_responses_delete;
    VLOG(1) << "[kestrel-grammar] LiteRT-LM engine (from source) bound OK.";
    return bound;
  }();
  return *api;
}

const HostCallbackBlock& GetHostCallbackBlock() {
  return g_host_callbacks;
}

const DidiveMLAPI& KestrelDidiveMlApiTable() {
  return kKestrelDidiveMlApi;
}

namespace internal {

bool ApplyLocalAiLoggingPolicy() {
  // Counted before the environment is read, so a run that leaves the logs verbose counts as well.
  g_logging_runs.fetch_add(1);
  if (base::Environment::GetVar(kVerboseLogsEnv).has_value()) {
    return false;
  }
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kError);
  absl::SetStderrThreshold(absl::LogSeverityAtLeast::kError);
  // LiteRT keeps its own severity setting, so the Abseil thresholds alone would not quieten it. If
  // no default logger can be had, this step is skipped and the others still apply.
  LiteRtLogger logger = nullptr;
  if (LiteRtGetDefaultLogger(&logger) == kLiteRtStatusOk && logger) {
    LiteRtSetMinLoggerSeverity(logger, kLiteRtLogSeverityError);
  }
  tflite::LoggerOptions::SetMinimumLogSeverity(tflite::TFLITE_LOG_ERROR);
  return true;
}

int LocalAiLoggingRunCount() {
  return g_logging_runs.load();
}

}  // namespace internal

void ConfigureLocalAiLogging() {
  // Runs inside the accessor's one-time initialisation, so a plain flag is
  // enough.
  if (g_logging_configured) {
    return;
  }
  // Set before the policy is applied and never cleared, so later calls leave alone any thresholds
  // changed in the meantime.
  g_logging_configured = 1;
  internal::ApplyLocalAiLoggingPolicy();
}

// ---- Models ------------------------------------------------------------

// CreateLiteRtModel (slot 9) and ReleaseLiteRtModel (slot 4) live in
// kestrel_litert_model_creation.cc.

// ---- Sessions ----------------------------------------------------------

std::string PieceText(const DidiveMLInputPiece& piece) {
  // Every token piece becomes one line break whatever its token, so it adds one byte to the
  // flattened text and to the counts. Null text and unknown kinds add nothing.
  switch (piece.kind) {
    case kDidiveMLPieceToken:
      return "\n";
    case kDidiveMLPieceText:
      return piece.text ? std::string(piece.text) : std::string();
    default:
      return std::string();
  }
}

void PushTurn(std::vector<SessionTurn>* turns, SessionTurn turn) {
  turns->push_back(std::move(turn));
}

LiteRtSession::LiteRtSession() {
  // The first call binds the checker, wherever the session was made.
  DETACH_FROM_SEQUENCE(sequence_checker);
}

// The copy points at the same model but has its own text and turns, so the two sessions can then
// grow apart. The checker is not copied: the copy starts detached even when the original is bound
// to a call.
LiteRtSession::LiteRtSession(const LiteRtSession& other)
    : model(other.model),
      flattened_text(other.flattened_text),
      turns(other.turns),
      top_k(other.top_k),
      temperature(other.temperature) {
  DETACH_FROM_SEQUENCE(sequence_checker);
}

LiteRtSession::~LiteRtSession() = default;

LiteRtSession* CreateLiteRtSession(LiteRtModel* model,
                                   const DidiveMLSessionOptions* options) {
  if (!model) {
    return nullptr;
  }
  // The caller owns the session and must free it with ReleaseLiteRtSession.
  auto* session = new LiteRtSession;
  session->model = model;
  session->top_k = model->top_k;
  session->temperature = model->temperature;
  // When options are given they replace both of the model's defaults together, including where a
  // field is zero.
  if (options) {
    session->top_k = options->top_k;
    session->temperature = options->temperature;
  }
  return session;
}

LiteRtSession* CloneLiteRtSession(const LiteRtSession* session) {
  if (!session) {
    return nullptr;
  }
  // Copying reads the text and turns, so it counts as a call on the session. The cast is needed
  // because binding changes the checker.
  SessionCall call(const_cast<LiteRtSession*>(session));
  return new LiteRtSession(*session);
}

void ReleaseLiteRtSession(LiteRtSession* session) {
  if (!session) {
    return;
  }
  // Not while another call on the session runs.
  DCHECK_CALLED_ON_VALID_SEQUENCE(session->sequence_checker,
                                  "A session was released during a call.");
  delete session;
}

// Keeps the input in two forms: `flattened_text` as one string and `turns` split by role. For a
// system token, the text "Be brief" and an end token, the new text is a line break, the eight
// letters and another line break, 10 bytes in all, while the turns gain one system turn holding
// "Be brief".
bool AppendSessionInput(LiteRtSession* session,
                        const DidiveMLAppendOptions* options) {
  // A null input array is accepted only with a size of zero; such a call adds nothing and still
  // reports a count.
  if (!session || !options || (options->input_size && !options->input)) {
    return false;
  }
  SessionCall call(session);
  std::string new_text;
  for (size_t i = 0; i < options->input_size; ++i) {
    const DidiveMLInputPiece& piece = options->input[i];
    new_text += PieceText(piece);
    if (piece.kind == kDidiveMLPieceText) {
      if (session->turns.empty()) {
        // Text that comes before any role token is taken as the user's, so that back() below
        // always has a turn to return.
        PushTurn(&session->turns, {kSessionRoleUser, std::string()});
      }
      if (piece.text) {
        session->turns.back().text += piece.text;
      }
    } else if (piece.kind == kDidiveMLPieceToken) {
      switch (piece.token) {
        case kDidiveMLTokenSystem:
          PushTurn(&session->turns, {kSessionRoleSystem, std::string()});
          break;
        case kDidiveMLTokenModel:
          PushTurn(&session->turns, {kSessionRoleModel, std::string()});
          break;
        case kDidiveMLTokenUser:
          PushTurn(&session->turns, {kSessionRoleUser, std::string()});
          break;
        default:
          // End, tool call, tool response and thought tokens add no turn.
          break;
      }
    }
  }
  // One byte counts as one token here. A limit of zero means no limit; with a limit of 4, ten new
  // bytes are cut to the first four.
  if (options->max_tokens && new_text.size() > options->max_tokens) {
    new_text.resize(options->max_tokens);
  }
  session->flattened_text += new_text;
  if (options->token_count_fn.run) {
    // Reports the bytes added by this call after any cut, not the total held by the session.
    options->token_count_fn.run(options->token_count_fn.context,
                                static_cast<uint32_t>(new_text.size()));
  }
  return true;
}

void CountInputBytes(const LiteRtSession* session,
                     const DidiveMLInputPiece* input,
                     size_t input_size,
                     DidiveMLSizeCallback callback) {
  // Uses PieceText as AppendSessionInput does, so the count equals what an append without a limit
  // would add. A token followed by "Hi" gives 1 + 2 = 3. A null input gives 0, which is still
  // reported.
  size_t total = 0;
  for (size_t i = 0; input && i < input_size; ++i) {
    if (input[i].kind == kDidiveMLPieceToken ||
        input[i].kind == kDidiveMLPieceText) {
      total += PieceText(input[i]).size();
    }
  }
  if (callback.run) {
    callback.run(callback.context, static_cast<uint32_t>(total));
  }
}

void ScoreFirstByte(const LiteRtSession* session,
                    const char* text,
                    DidiveMLScoreCallback callback) {
  float value = 0.0f;
  if (text && *text) {
    // The byte is read as signed: 'A' scores 65, while byte 0xC3 scores -61. Null or empty text
    // keeps the score at 0.
    value = static_cast<float>(static_cast<int8_t>(text[0]));
  }
  if (callback.run) {
    callback.run(callback.context, value);
  }
}

size_t TokenizeBytes(const void* context,
                     const char* text,
                     size_t length,
                     uint32_t* ids,
                     size_t capacity) {
  // Writes at most `capacity` ids but returns the full length, so a caller can detect a short
  // buffer. For "abc" with room for 2 it writes 97 and 98 and returns 3; with null `ids` it only
  // measures.
  size_t count = std::min(capacity, length);
  for (size_t i = 0; ids && text && i < count; ++i) {
    // Without the unsigned cast, bytes above 127 could turn negative and become huge ids outside
    // the vocabulary.
    ids[i] = static_cast<unsigned char>(text[i]);
  }
  return length;
}

int DescribeByteVocabulary(DidiveMLModel model,
                           DidiveMLTokenizerCallback callback) {
  int32_t types[kByteVocabularySize];
  // Holds the 256 single bytes one after another, then "<eos>" with its terminator: 256 + 6 = 262
  // bytes.
  char bytes[256 + sizeof(kEosText)];
  for (int i = 0; i < 256; ++i) {
    types[i] = kDidiveMLTokenTypeByte;
    bytes[i] = static_cast<char>(i);
  }
  types[kByteVocabularyEos] = kDidiveMLTokenTypeControl;
  std::memcpy(bytes + 256, kEosText, sizeof(kEosText));

  // The description points into the local arrays, so the receiver must copy what it wants to keep
  // before its callback returns.
  DidiveMLTokenizerDescription description = {};
  description.vocab_size = kByteVocabularySize;
  description.eos_token_id = kByteVocabularyEos;
  description.token_types = types;
  description.token_bytes = bytes;
  description.token_lengths = nullptr;
  description.tokenize_fn = &TokenizeBytes;
  description.tokenize_context = nullptr;
  if (callback.run) {
    callback.run(callback.context, &description);
  }
  return 1;
}

// ---- Generation --------------------------------------------------------

namespace internal {

// Runs one generation with the functions in `api` and blocks until the stream has ended. Once
// `options` is known to be present, every way out sends exactly one final message, so the host can
// wait for it even after a failure. A missing function for creating the session, prefilling or
// decoding is handled as if that step had failed.
bool SessionGenerateWithApi(const LiteRtLmApi& api,
                            LiteRtSession* session,
                            const DidiveMLGenerateOptions* options) {
  if (!options) {
    return false;
  }
  SessionCall call(session);
  // The engine's callback is used for the whole call, on this thread and
  // on the runtime's decode thread.
  const DidiveMLOutputCallback output = options->output_fn;
  // No constrained decoding: the constraint is handed back to the engine
  // to be disposed of.
  if (options->constraint && g_host_callbacks.fns.delete_constraint) {
    // Done before the session is checked, so the constraint is also disposed of when the call
    // fails below. The caller must not use it afterwards.
    g_host_callbacks.fns.delete_constraint(options->constraint);
  }
  if (!session || !session->model || !session->model->engine || !api.bound) {
    SendFinal(output);
    return false;
  }
  // Built again from the session's stored input on every call; the generated answer is not added
  // to the session here.
  BuiltPrompt prompt = BuildPrompt(api, *session);
  VLOG(1) << "[kestrel-local-ai] prefill path: " << prompt.path
          << " turns=" << session->turns.size() << " len=" << prompt.text.size()
          << " head=\"" << prompt.text.substr(0, 160) << "\"";

  // A fresh runtime session for every call, so the backend session can be
  // generated from again.
  LiteRtLmSessionConfig* config =
      api.session_config_create ? api.session_config_create() : nullptr;
  if (config) {
    // Zero leaves the runtime's own output limit in place.
    if (options->max_output_tokens &&
        api.session_config_set_max_output_tokens) {
      api.session_config_set_max_output_tokens(
          config, static_cast<int>(options->max_output_tokens));
    }
    // A prompt that has already been through a template must not get the runtime's template on
    // top, or the role markup would appear twice.
    if (prompt.templated && api.session_config_set_apply_prompt_template) {
      api.session_config_set_apply_prompt_template(config, false);
    }
  }
  LiteRtLmSession* runtime_session =
      api.engine_create_session
          ? api.engine_create_session(session->model->engine, config)
          : nullptr;
  if (config && api.session_config_delete) {
    // The config is needed only to create the session, so it is freed here whether or not that
    // succeeded.
    api.session_config_delete(config);
  }
  if (!runtime_session) {
    LOG(ERROR) << "[kestrel-grammar] create_session failed.";
    SendFinal(output);
    return false;
  }
  // Each exit after this point must call it once, before SendFinal, so the runtime session is gone
  // by the time the host gets the final message.
  auto delete_runtime_session = [&api, runtime_session] {
    if (api.session_delete) {
      api.session_delete(runtime_session);
    }
  };
  // An empty prompt is not prefilled; the decode starts from nothing.
  if (!prompt.text.empty()) {
    // Borrows the bytes of `prompt.text`, which stays alive until the function returns.
    LiteRtLmInputData input = {kLiteRtLmInputText, prompt.text.data(),
                               prompt.text.size()};
    int status = api.session_run_prefill
                     ? api.session_run_prefill(runtime_session, &input, 1)
                     : 1;
    if (status != 0) {
      LOG(ERROR) << "[kestrel-grammar] prefill failed.";
      delete_runtime_session();
      SendFinal(output);
      return false;
    }
  }
  // The context lives on this stack until the runtime's last callback has
  // signalled `wake`; no callback touches it after that.
  StreamContext context;
  // Binds the address of the local `output`. That holds because this function does not return
  // before the stream has ended.
  context.output = base::BindRepeating(&ForwardChunk, &output);
  int started = api.session_run_decode_async
                    ? api.session_run_decode_async(runtime_session,
                                                   &OnStreamChunk, &context)
                    : 1;
  // When the decode did not start, nothing would signal `wake`, so waiting here would never end.
  if (started != 0) {
    LOG(ERROR) << "[kestrel-local-ai] run_decode_async failed to start.";
    delete_runtime_session();
    SendFinal(output);
    return false;
  }
  // SessionGenerate waits here while the decode thread streams the answer.
  // A decode error does not end the wait early.
  context.wake.Wait();
  delete_runtime_session();
  SendFinal(output);
  // A decode error shows only in the return value; the chunks already streamed and the final
  // message reach the host either way.
  return !context.error;
}

}  // namespace internal

bool SessionGenerate(LiteRtSession* session,
                     const DidiveMLGenerateOptions* options) {
  return internal::SessionGenerateWithApi(BindLiteRtLmApi(), session, options);
}

bool AppendAndGenerate(LiteRtSession* session,
                       const DidiveMLExecuteOptions* options) {
  if (!options) {
    return false;
  }
  // Zeroed first, so fields not set below hold null or zero and never stray values.
  DidiveMLAppendOptions append = {};
  append.input = options->input;
  append.input_size = options->input_size;
  append.max_tokens = options->max_tokens;
  append.token_count_fn = options->token_count_fn;
  AppendSessionInput(session, &append);
  // With nobody to receive the text, the call only appends and no generation is started.
  if (!options->output_fn.run) {
    return true;
  }
  DidiveMLGenerateOptions generate = {};
  generate.max_output_tokens = options->max_output_tokens;
  generate.constraint = options->constraint;
  generate.output_fn = options->output_fn;
  return SessionGenerate(session, &generate);
}

}  // namespace on_device_model::kestrel

// The first call does the set-up, and calls arriving at the same time wait for it and get the same
// pointer. The holder is never freed, so the host may keep it for the life of the process.
extern "C" const DidiveMLInterfaceHolder* DidiveMlApiAccessor(void) {
  using on_device_model::kestrel::InterfaceHolder;
  static const InterfaceHolder* holder = [] {
    on_device_model::kestrel::ConfigureLocalAiLogging();
    // Installed before the holder is handed out, so a caller with the table finds the defaults in
    // place. As this runs once, it cannot overwrite functions stored later through slot 23.
    on_device_model::kestrel::g_host_callbacks.fns =
        *DidiveMLDefaultConstraintFns();
    // The library pointer is null because the table is part of this binary and nothing was loaded
    // for it.
    return new InterfaceHolder{nullptr,
                               &on_device_model::kestrel::kKestrelDidiveMlApi};
  }();
  return holder;
}
