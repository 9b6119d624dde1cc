#ifndef SERVICES_ON_DEVICE_MODEL_ML_DIDIVE_ML_API_H_
#define SERVICES_ON_DEVICE_MODEL_ML_DIDIVE_ML_API_H_

// The engine's on-device model interface: a table of 34 entry points that
// the model service calls by slot, and the records that travel through
// them. A backend provides the table through DidiveMlApiAccessor().

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// An open file of the engine, handed to the backend.
#if defined(_WIN32)
typedef HANDLE DidiveMLPlatformFile;
#define DIDIVE_ML_INVALID_PLATFORM_FILE INVALID_HANDLE_VALUE
#else
typedef int DidiveMLPlatformFile;
#define DIDIVE_ML_INVALID_PLATFORM_FILE (-1)
#endif

typedef struct DidiveMLModelImpl* DidiveMLModel;
typedef struct DidiveMLSessionImpl* DidiveMLSession;
// A one-byte record; cancelling writes 1 into it.
typedef uint8_t* DidiveMLCancel;
// The engine's constrained-decoding object; only the engine's constraint
// functions look inside.
typedef struct DidiveMLConstraintImpl* DidiveMLConstraint;
typedef void* DidiveMLAsrStream;

// ---- Model creation --------------------------------------------------

typedef struct {
  // The weights; DIDIVE_ML_INVALID_PLATFORM_FILE when given by path only.
  DidiveMLPlatformFile weights_file;
  // An adaptation's weights; invalid when none.
  DidiveMLPlatformFile adaptation_file;
  // Where the backend may keep its weight cache; invalid when none.
  DidiveMLPlatformFile weight_cache_file;
  // UTF-8; null when the model comes as a file only.
  const char* model_path;
} DidiveMLModelData;

typedef struct {
  uint32_t backend_kind;
  const DidiveMLModelData* model_data;
  // 0: not set.
  uint32_t max_tokens;
  float temperature;
  uint32_t top_k;
  uint32_t performance_hint;
} DidiveMLModelDescriptor;

// Bits of the capabilities word.
enum {
  kDidiveMLCapabilityImageInput = 1 << 0,
  kDidiveMLCapabilityAudioInput = 1 << 1,
};
typedef uint16_t DidiveMLCapabilities;

// ---- Sessions and input ----------------------------------------------

typedef struct {
  const void* adaptation;
  uint32_t max_tokens;
  uint32_t top_k;
  float temperature;
  bool enable_image_input;
  bool enable_audio_input;
} DidiveMLSessionOptions;

enum DidiveMLInputPieceKind {
  kDidiveMLPieceToken = 0,
  kDidiveMLPieceText = 1,
  kDidiveMLPieceImage = 2,
  kDidiveMLPieceAudio = 3,
  kDidiveMLPieceVideo = 4,
  kDidiveMLPieceFile = 5,
  kDidiveMLPieceEmbedding = 6,
  kDidiveMLPieceOther = 7,
};

enum DidiveMLToken {
  kDidiveMLTokenSystem = 0,
  kDidiveMLTokenModel = 1,
  kDidiveMLTokenUser = 2,
  kDidiveMLTokenEnd = 3,
  kDidiveMLTokenToolCall = 4,
  kDidiveMLTokenToolResponse = 5,
  kDidiveMLTokenThought = 6,
};

// One element of the input: a token or a UTF-8 text (null-terminated), or
// media the engine passes as bytes.
typedef struct {
  uint32_t kind;     // DidiveMLInputPieceKind
  uint32_t token;    // DidiveMLToken, for kDidiveMLPieceToken
  const char* text;  // for kDidiveMLPieceText
  const void* data;  // for the media kinds
  size_t data_size;
} DidiveMLInputPiece;

// The engine's callbacks: a function and its context. An empty callback
// has a null function.
typedef struct {
  void (*run)(void* context, uint32_t value);
  void* context;
} DidiveMLSizeCallback;

typedef struct {
  void (*run)(void* context, float value);
  void* context;
} DidiveMLScoreCallback;

typedef struct {
  const DidiveMLInputPiece* input;
  size_t input_size;
  // Input limit; 0: none.
  uint32_t max_tokens;
  DidiveMLSizeCallback token_count_fn;
} DidiveMLAppendOptions;

// ---- Generation ------------------------------------------------------

enum DidiveMLGenerateStatus {
  kDidiveMLGenerateChunk = 0,
  kDidiveMLGenerateComplete = 1,
};

// One record of the output stream. Fields a backend does not set are zero.
typedef struct {
  uint32_t status;   // DidiveMLGenerateStatus
  const char* text;  // UTF-8; null in the final record
  uint32_t token_count;
  float score;
  // Index of the output's safety check; -1: none.
  int32_t check_index;
} DidiveMLGenerateOutput;

typedef struct {
  void (*run)(void* context, const DidiveMLGenerateOutput* output);
  void* context;
} DidiveMLOutputCallback;

typedef struct {
  // 0: none.
  uint32_t max_output_tokens;
  DidiveMLConstraint constraint;
  DidiveMLOutputCallback output_fn;
} DidiveMLGenerateOptions;

// Append and generate in one call.
typedef struct {
  const void* prompt;  // unused by the engine's current callers
  uint32_t max_tokens;
  uint32_t max_output_tokens;
  DidiveMLSizeCallback token_count_fn;
  DidiveMLOutputCallback output_fn;  // empty: append only
  const void* reserved;
  const DidiveMLInputPiece* input;
  size_t input_size;
  DidiveMLConstraint constraint;
} DidiveMLExecuteOptions;

// ---- Constrained decoding --------------------------------------------

typedef struct {
  // Disposes of a constraint.
  void (*delete_constraint)(DidiveMLConstraint constraint);
  // Fills `mask` (one bit per token id) with the ids allowed next.
  bool (*compute_mask)(DidiveMLConstraint constraint,
                       uint32_t* mask,
                       size_t mask_words);
  bool (*commit_token)(DidiveMLConstraint constraint, uint32_t token_id);
  bool (*is_stopped)(DidiveMLConstraint constraint);
  DidiveMLConstraint (*clone_constraint)(DidiveMLConstraint constraint);
  void (*reset)(DidiveMLConstraint constraint);
} DidiveMLConstraintFns;

// The engine's own constraint functions.
const DidiveMLConstraintFns* DidiveMLDefaultConstraintFns(void);
// Makes a constraint object of the engine's; the default functions know it.
DidiveMLConstraint DidiveMLCreateConstraint(void);
// How many constraint objects are alive (for tests).
int DidiveMLLiveConstraintCount(void);

// ---- Tokenizer description -------------------------------------------

typedef size_t (*DidiveMLTokenizeFn)(const void* context,
                                     const char* text,
                                     size_t length,
                                     uint32_t* ids,
                                     size_t capacity);

// Token types.
enum {
  kDidiveMLTokenTypeNormal = 0,
  kDidiveMLTokenTypeByte = 1,
  kDidiveMLTokenTypeControl = 5,
};

// Valid only during the callback. `token_bytes` holds every entry's text in
// id order: byte-type entries are one byte each; the other entries follow,
// and `token_lengths` gives every entry's length when it is not null.
typedef struct {
  uint32_t vocab_size;
  uint32_t eos_token_id;
  const int32_t* token_types;
  const char* token_bytes;
  const uint32_t* token_lengths;
  DidiveMLTokenizeFn tokenize_fn;
  const void* tokenize_context;
} DidiveMLTokenizerDescription;

typedef struct {
  void (*run)(void* context, const DidiveMLTokenizerDescription* description);
  void* context;
} DidiveMLTokenizerCallback;

// ---- The table -------------------------------------------------------

typedef struct {
  void (*ReservedSlot0)(const void* procs);   // 0
  void (*ReservedSlot1)(void);                // 1
  void (*ReservedSlot2)(const void* fns);     // 2
  void (*ReservedSlot3)(const void* fn);      // 3
  void (*DestroyModel)(DidiveMLModel model);  // 4
  float (*GetEstimatedPerformance)(void);     // 5
  bool (*QueryGpuAdapter)(void (*adapter_fn)(void* context, const void* info),
                          void* context);  // 6
  bool (*GetCapabilities)(const DidiveMLModelData* model_data,
                          DidiveMLCapabilities* capabilities);  // 7
  void (*ReservedSlot8)(const void* fn);                        // 8
  DidiveMLModel (*SessionCreateModel)(
      const DidiveMLModelDescriptor* descriptor);  // 9
  bool (*SessionAppend)(DidiveMLSession session,
                        const DidiveMLAppendOptions* options);  // 10
  bool (*SessionGenerate)(DidiveMLSession session,
                          const DidiveMLGenerateOptions* options);  // 11
  bool (*SessionExecute)(DidiveMLSession session,
                         const DidiveMLExecuteOptions* options);  // 12
  void (*ReservedSlot13)(void);                                   // 13
  void (*SessionSizeInTokens)(DidiveMLSession session,
                              const DidiveMLInputPiece* input,
                              size_t input_size,
                              DidiveMLSizeCallback callback);  // 14
  void (*SessionScore)(DidiveMLSession session,
                       const char* text,
                       DidiveMLScoreCallback callback);  // 15
  void (*SessionGetProbabilities)(DidiveMLSession session,
                                  const char* text,
                                  float* probabilities,
                                  size_t count);  // 16
  DidiveMLSession (*CreateSession)(
      DidiveMLModel model,
      const DidiveMLSessionOptions* options);                  // 17
  DidiveMLSession (*CloneSession)(DidiveMLSession session);    // 18
  void (*DestroySession)(DidiveMLSession session);             // 19
  DidiveMLCancel (*CreateCancel)(void);                        // 20
  void (*DestroyCancel)(DidiveMLCancel cancel);                // 21
  void (*CancelExecute)(DidiveMLCancel cancel);                // 22
  void (*SetConstraintFns)(const DidiveMLConstraintFns* fns);  // 23
  int (*GetTokenizerDescription)(DidiveMLModel model,
                                 DidiveMLTokenizerCallback callback);  // 24
  bool (*DescribeTokenizer)(DidiveMLModel model,
                            DidiveMLTokenizerCallback callback);  // 25
  bool (*GetTokenizerParams)(DidiveMLModel model,
                             void* params);                              // 26
  int (*ReservedSlot27)(const void* arg);                                // 27
  int (*ReservedSlot28)(const void* arg);                                // 28
  void (*ReservedSlot29)(const void* arg);                               // 29
  DidiveMLAsrStream (*SessionCreateAsrStream)(DidiveMLSession session);  // 30
  void (*SessionAsrAddAudioChunk)(DidiveMLAsrStream stream,
                                  const float* samples,
                                  size_t count);          // 31
  void (*ReservedSlot32)(const void* arg);                // 32
  void (*SessionEndAsrStream)(DidiveMLAsrStream stream);  // 33
} DidiveMLAPI;

// What the backend's accessor hands to the engine. `library` is the
// backend library's handle, null when the backend is built in.
typedef struct {
  void* library;
  const DidiveMLAPI* api;
} DidiveMLInterfaceHolder;

// Provided by the backend built into the engine library.
const DidiveMLInterfaceHolder* DidiveMlApiAccessor(void);

// The engine's own fake table, used when the feature UseFakeDidiveML is on.
const DidiveMLAPI* DidiveMLFakeApi(void);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // SERVICES_ON_DEVICE_MODEL_ML_DIDIVE_ML_API_H_
