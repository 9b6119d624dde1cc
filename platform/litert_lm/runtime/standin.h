#ifndef LITERT_LM_RUNTIME_STANDIN_H_
#define LITERT_LM_RUNTIME_STANDIN_H_

// What the stand-in runtime offers beyond its C interface: the model file
// format and a journal of what it was asked to do, for tests.
//
// A model file is a JSON object (the file name ends in ".litertlm"):
//   "litertlm_standin": 1                         required
//   "chat_template": "<jinja text>"               optional
//   "prompt_affixes": [six strings]               optional: system prefix,
//        system suffix, user prefix, user suffix, model prefix, model suffix
//   "replies": [{"when": "<text>", "reply": "<text>"}]
//        the first rule whose "when" occurs in the prefilled text answers
//   "default_reply": "<text>"                     default "Echo: " + prompt
//   "reasoning": "<text>"      the answer opens with "<think>" text
//        "</think>\n\n", unless the prompt already holds "</think>"
//   "chunk_bytes": n           chunks of at most n bytes, whole characters
//        (default 4); each chunk counts as one output token
//   "byte_level": true         replies in the byte-level alphabet (the
//        reasoning block stays literal, as special tokens do)
//   "byte_level_gap": true     with "byte_level", the "\n\n" after
//        "</think>" comes in the byte-level alphabet too (only the tags
//        are special tokens)
//   "smoke_reply": "<text>"    the answer when the prompt is exactly "Hello"
//   "fail": {"engine_create": ["cpu"|"gpu", ...], "prefill": true,
//            "decode_start": true, "decode": "<error message>"}
// A "gpu" engine is refused unless the runtime library folder of its
// LiteRT environment options (ResolveGpuRuntimeDir: KESTREL_LOCAL_AI_GPU_DIR
// as found on the process's first GPU engine) holds libLiteRt.dll,
// libwebgpu_dawn.dll, libLiteRtTopKWebGpuSampler.dll and
// libLiteRtWebGpuAccelerator.dll.

#include <string>
#include <vector>

namespace litert::lm::standin {

struct SettingsRecord {
  std::string model_path;  // empty for a descriptor
  int model_fd = -1;
  std::string backend;
  std::string vision_backend;  // empty: none
  std::string audio_backend;   // empty: none
};

struct EngineRecord {
  std::string backend;
  std::string model_path;
  int model_fd = -1;
  std::string cache_dir;
  int weight_cache_fd = -1;
  int max_num_tokens = 0;
  bool created = false;
};

struct SessionRecord {
  bool apply_prompt_template = true;
  int max_output_tokens = 0;
};

struct Journal {
  std::vector<SettingsRecord> settings;
  std::vector<EngineRecord> engines;
  std::vector<SessionRecord> sessions;
  // Every descriptor handed to the runtime (model and weight cache).
  std::vector<int> descriptors_received;
  // Each prefill's input texts, joined, as received.
  std::vector<std::string> prefill_texts;
};

Journal GetJournal();
void ResetJournal();

// Descriptors the runtime holds open now.
int OpenDescriptorCount();
// Settings, engines, session configs, sessions, responses, affixes and
// templates that exist now.
int LiveObjectCount();

// Text in the byte-level alphabet (each byte as one character).
std::string EncodeByteLevel(const std::string& bytes);

}  // namespace litert::lm::standin

#endif  // LITERT_LM_RUNTIME_STANDIN_H_
