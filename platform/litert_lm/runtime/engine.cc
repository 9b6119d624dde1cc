// The stand-in runtime's engines and sessions.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "base/environment.h"
#include "base/json/json_reader.h"
#include "base/values.h"
#include "litert_lm/c/engine.h"
#include "litert_lm/runtime/standin.h"
#include "third_party/litert_lm/runtime/litert_util.h"

namespace litert::lm::standin {
namespace {

// Bounds the memory used, since a model file is read whole. A file of exactly this size passes; a
// larger one fails the read rather than being cut short.
constexpr size_t kMaxModelFileBytes = 16 * 1024 * 1024;
constexpr const char* kGpuLibraries[] = {
    "libLiteRt.dll",
    "libwebgpu_dawn.dll",
    "libLiteRtTopKWebGpuSampler.dll",
    "libLiteRtWebGpuAccelerator.dll",
};

// Allocated once and left undeleted, so it stays valid for threads and static destructors that run
// during exit.
std::mutex& StateLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Callers must hold StateLock() for as long as they use the reference, because engines and
// sessions may be used from several threads.
Journal& MutableJournal() {
  static Journal* journal = new Journal;
  return *journal;
}

// Both counters are atomic, so they change and are read without StateLock().
std::atomic<int> g_open_descriptors{0};
std::atomic<int> g_live_objects{0};

// Negative means no descriptor, so callers can pass an unset field. The count drops here, so a
// descriptor must have come through TakeDescriptor first or the balance goes wrong.
void CloseDescriptor(int fd) {
  if (fd < 0) {
    return;
  }
#if defined(_WIN32)
  _close(fd);
#else
  close(fd);
#endif
  g_open_descriptors.fetch_sub(1);
}

// Marks the point where the runtime starts to own `fd`. The journal keeps the number even if the
// calling function then fails and closes it at once.
void TakeDescriptor(int fd) {
  g_open_descriptors.fetch_add(1);
  std::lock_guard<std::mutex> hold(StateLock());
  MutableJournal().descriptors_received.push_back(fd);
}

// Reads from the start whatever the current position, so the same settings can make a second
// engine. The descriptor stays open for its owner to close, and one that can't seek, such as a
// pipe, fails.
std::optional<std::string> ReadDescriptor(int fd) {
  std::string data;
#if defined(_WIN32)
  if (_lseeki64(fd, 0, SEEK_SET) < 0) {
    return std::nullopt;
  }
#else
  if (lseek(fd, 0, SEEK_SET) < 0) {
    return std::nullopt;
  }
#endif
  char buffer[4096];
  while (true) {
#if defined(_WIN32)
    int got = _read(fd, buffer, sizeof(buffer));
#else
    ssize_t got = read(fd, buffer, sizeof(buffer));
#endif
    // An error discards what was read so far; zero bytes means the end of the file.
    if (got < 0) {
      return std::nullopt;
    }
    if (got == 0) {
      break;
    }
    data.append(buffer, static_cast<size_t>(got));
    if (data.size() > kMaxModelFileBytes) {
      return std::nullopt;
    }
  }
  return data;
}

std::optional<std::string> ReadPath(const std::string& path) {
#if defined(_WIN32)
  // Paths are UTF-8; the narrow stream API takes the ANSI code page, so
  // go through a wide name.
  std::wstring wide;
  {
    // With a length of -1 the result counts the terminator. For "a.litertlm", 10 characters, n is
    // 11; the name is sized for 11, filled, then cut back to 10 so that its length leaves the
    // terminator out.
    int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (n <= 0) {
      return std::nullopt;
    }
    wide.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), n);
    wide.resize(static_cast<size_t>(n - 1));
  }
  FILE* file = _wfopen(wide.c_str(), L"rb");
#else
  FILE* file = std::fopen(path.c_str(), "rb");
#endif
  if (!file) {
    return std::nullopt;
  }
  std::string data;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    data.append(buffer, got);
    if (data.size() > kMaxModelFileBytes) {
      std::fclose(file);
      return std::nullopt;
    }
  }
  std::fclose(file);
  return data;
}

// On Windows this looks at attributes alone and does not count a directory as a file. Elsewhere
// the file must open for reading.
bool FileExists(const std::string& path) {
#if defined(_WIN32)
  int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  if (n <= 0) {
    return false;
  }
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), n);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    return false;
  }
  std::fclose(file);
  return true;
#endif
}

// LiteRT loads its GPU libraries from the runtime library folder of the
// engine's environment options.
bool GpuRuntimeComplete(const std::vector<litert::lm::LiteRtEnvOption>& env) {
  std::optional<std::string> dir;
  // There is no break, so if the tag occurs twice the last option wins.
  for (const litert::lm::LiteRtEnvOption& option : env) {
    if (option.tag == litert::lm::kLiteRtEnvOptionRuntimeLibraryDir) {
      dir = option.string_value;
    }
  }
  if (!dir || dir->empty()) {
    return false;
  }
  // Every listed library must be there; one missing file makes creation of a "gpu" engine fail.
  for (const char* library : kGpuLibraries) {
    if (!FileExists(*dir + "/" + library)) {
      return false;
    }
  }
  return true;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // the suffix. The comparison is case-sensitive.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// `when` is looked for anywhere in the session's context, and `reply` is the answer if it is
// found.
struct ReplyRule {
  std::string when;
  std::string reply;
};

// What a model file says the engine should do. Optional fields keep "absent" apart from "empty":
// an empty chat template is still handed out, while an absent one gives null.
struct ModelDescription {
  std::optional<std::string> chat_template;
  std::optional<std::vector<std::string>> affixes;
  std::vector<ReplyRule> replies;
  std::optional<std::string> default_reply;
  std::optional<std::string> reasoning;
  size_t chunk_bytes = 4;
  bool byte_level = false;
  bool byte_level_gap = false;
  std::optional<std::string> smoke_reply;
  std::set<std::string> fail_engine_create;
  bool fail_prefill = false;
  bool fail_decode_start = false;
  std::optional<std::string> fail_decode;
};

// Refuses the whole model on a missing marker, bad affixes, a bad reply rule or a chunk size below
// 1. Other fields of the wrong type count as absent. An empty result makes engine creation fail.
std::optional<ModelDescription> ParseModel(const std::string& text) {
  std::optional<base::Value::Dict> dict = base::JSONReader::ReadDict(text);
  if (!dict || dict->FindInt("litertlm_standin") != 1) {
    return std::nullopt;
  }
  ModelDescription model;
  if (const std::string* value = dict->FindString("chat_template")) {
    model.chat_template = *value;
  }
  if (const base::Value::List* list = dict->FindList("prompt_affixes")) {
    // Prefill and the affix getter index this list without checking, so it must hold six strings,
    // in the field order of LiteRtLmPromptAffixes.
    if (list->size() != 6) {
      return std::nullopt;
    }
    std::vector<std::string> affixes;
    for (const base::Value& item : *list) {
      if (!item.is_string()) {
        return std::nullopt;
      }
      affixes.push_back(item.GetString());
    }
    model.affixes = std::move(affixes);
  }
  if (const base::Value::List* list = dict->FindList("replies")) {
    for (const base::Value& item : *list) {
      const base::Value::Dict* rule = item.GetIfDict();
      const std::string* when = rule ? rule->FindString("when") : nullptr;
      const std::string* reply = rule ? rule->FindString("reply") : nullptr;
      if (!when || !reply) {
        return std::nullopt;
      }
      model.replies.push_back({*when, *reply});
    }
  }
  if (const std::string* value = dict->FindString("default_reply")) {
    model.default_reply = *value;
  }
  if (const std::string* value = dict->FindString("reasoning")) {
    model.reasoning = *value;
  }
  if (std::optional<int> value = dict->FindInt("chunk_bytes")) {
    // Zero is refused, and so is a negative number, which the cast to size_t would turn into a
    // huge chunk size.
    if (*value < 1) {
      return std::nullopt;
    }
    model.chunk_bytes = static_cast<size_t>(*value);
  }
  model.byte_level = dict->FindBool("byte_level").value_or(false);
  model.byte_level_gap = dict->FindBool("byte_level_gap").value_or(false);
  if (const std::string* value = dict->FindString("smoke_reply")) {
    model.smoke_reply = *value;
  }
  if (const base::Value::Dict* fail = dict->FindDict("fail")) {
    if (const base::Value::List* list = fail->FindList("engine_create")) {
      // Entries are backend names; one that is not a string is skipped without failing the model.
      for (const base::Value& item : *list) {
        if (item.is_string()) {
          model.fail_engine_create.insert(item.GetString());
        }
      }
    }
    model.fail_prefill = fail->FindBool("prefill").value_or(false);
    model.fail_decode_start = fail->FindBool("decode_start").value_or(false);
    // The string is the error message the stream callback will get, so its presence alone turns
    // the failure on.
    if (const std::string* value = fail->FindString("decode")) {
      model.fail_decode = *value;
    }
  }
  return model;
}

// Writes one to three bytes, enough for code points up to 0xFFFF; EncodeByteLevel needs no more
// than 323. Code point 288 (0x120) takes the two-byte branch and becomes 0xC4 0xA0.
void AppendUtf8(uint32_t code_point, std::string* out) {
  if (code_point < 0x80) {
    out->push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Length of the UTF-8 character starting at `text[pos]`; 1 for a byte that
// does not start one.
size_t CharLength(const std::string& text, size_t pos) {
  unsigned char lead = static_cast<unsigned char>(text[pos]);
  size_t length = lead < 0x80    ? 1
                  : lead >= 0xF0 ? 4
                  : lead >= 0xE0 ? 3
                  : lead >= 0xC0 ? 2
                                 : 1;
  // A character cut off by the end of the text is taken byte by byte, so a caller that steps by
  // the result can't run past the end.
  if (pos + length > text.size()) {
    return 1;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) {
      return 1;
    }
  }
  return length;
}

// Packs whole characters into chunks of at most `chunk_bytes`, so a valid character is not split
// between callbacks. With 4, the text "abcé" is 5 bytes and gives "abc" and "é". Joined together,
// the chunks equal the input.
std::vector<std::string> SplitChunks(const std::string& text,
                                     size_t chunk_bytes) {
  std::vector<std::string> chunks;
  std::string current;
  for (size_t pos = 0; pos < text.size();) {
    size_t length = CharLength(text, pos);
    // The test for an empty chunk lets a character longer than the limit form its own oversized
    // chunk instead of pushing an empty one before it.
    if (!current.empty() && current.size() + length > chunk_bytes) {
      chunks.push_back(std::move(current));
      current.clear();
    }
    current.append(text, pos, length);
    pos += length;
  }
  if (!current.empty()) {
    chunks.push_back(std::move(current));
  }
  return chunks;
}

}  // namespace

// Gives each byte a visible character, so that any byte sequence becomes valid UTF-8. Printable
// bytes keep their own code point and the others move to 256 and up.
std::string EncodeByteLevel(const std::string& bytes) {
  std::string out;
  for (unsigned char byte : bytes) {
    bool printable = (byte >= 33 && byte <= 126) ||
                     (byte >= 161 && byte <= 172) || byte >= 174;
    if (printable) {
      AppendUtf8(byte, &out);
      continue;
    }
    // The n-th byte that does not stand for itself becomes 256 + n.
    uint32_t n = 0;
    // Counts the lower bytes that don't stand for themselves. Space (32) has 32 of them and
    // becomes 288; a line break (10) becomes 266; byte 173 has 33 + 34 = 67 and becomes 323, the
    // highest result.
    for (uint32_t b = 0; b < byte; ++b) {
      bool self = (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || b >= 174;
      if (!self) {
        ++n;
      }
    }
    AppendUtf8(256 + n, &out);
  }
  return out;
}

// Returns a copy made under the lock, so the caller can read it while other threads go on adding
// records.
Journal GetJournal() {
  std::lock_guard<std::mutex> hold(StateLock());
  return MutableJournal();
}

// Clears the records only; the descriptor and object counters keep their values, as they follow
// things that still exist.
void ResetJournal() {
  std::lock_guard<std::mutex> hold(StateLock());
  MutableJournal() = Journal();
}

int OpenDescriptorCount() {
  return g_open_descriptors.load();
}

int LiveObjectCount() {
  return g_live_objects.load();
}

}  // namespace litert::lm::standin

using litert::lm::standin::EngineRecord;
using litert::lm::standin::ModelDescription;
using litert::lm::standin::SessionRecord;
using litert::lm::standin::SettingsRecord;

namespace {

// Counts one live object of the runtime for as long as it exists.
struct Counted {
  Counted() { litert::lm::standin::g_live_objects.fetch_add(1); }
  // A copied object is a further live object whose destructor will count down, so the copy must
  // count up too. The implicit copy constructor would not.
  Counted(const Counted&) : Counted() {}
  ~Counted() { litert::lm::standin::g_live_objects.fetch_sub(1); }
};

// Copies the terminator as well. The result comes from new[], so it must be released with
// delete[], as the two delete functions for affixes and templates do.
char* CopyCString(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

// A descriptor of -1 means none. The struct has no destructor to close descriptors, so settings
// must go through litert_lm_engine_settings_delete; a bare delete would leave them open.
struct LiteRtLmEngineSettings {
  Counted counted;
  std::string model_path;
  int model_fd = -1;
  std::string backend;
  std::string vision_backend;
  std::string audio_backend;
  int max_num_tokens = 0;
  std::string cache_dir;
  int weight_cache_fd = -1;
};

// Holds its own parsed model and no link to the settings, which may be deleted once the engine
// exists.
struct LiteRtLmEngine {
  Counted counted;
  ModelDescription model;
  std::string backend;
  int max_num_tokens = 0;
};

struct LiteRtLmSessionConfig {
  Counted counted;
  int max_output_tokens = 0;
  bool apply_prompt_template = true;
  LiteRtLmSamplerParams sampler = {};
};

// Borrows the engine, which must outlive the session because prefill and decode read its model.
// `context` gathers all text prefilled so far. `decode_thread` must be joined before the struct is
// destroyed, since destroying a joinable std::thread ends the process.
struct LiteRtLmSession {
  Counted counted;
  LiteRtLmEngine* engine = nullptr;
  int max_output_tokens = 0;
  bool apply_prompt_template = true;
  std::string context;
  std::thread decode_thread;
};

// Owns the texts; pointers handed out by litert_lm_responses_get_response_text_at are good until
// this is deleted.
struct LiteRtLmResponses {
  Counted counted;
  std::vector<std::string> texts;
};

namespace {

// The model's text for the session's context, before chunking. With
// byte-level output only the reply is in the byte alphabet; the reasoning
// block comes as the runtime writes special tokens, literally.
std::string ModelText(const LiteRtLmSession& session) {
  const ModelDescription& model = session.engine->model;
  const std::string& prompt = session.context;
  auto encode = [&model](const std::string& text) {
    return model.byte_level ? litert::lm::standin::EncodeByteLevel(text) : text;
  };
  // The whole context must equal "Hello", so non-empty affixes added during prefill prevent the
  // match. This path skips both the reply rules and the reasoning block.
  if (prompt == "Hello" && model.smoke_reply) {
    return encode(*model.smoke_reply);
  }
  std::string reply;
  bool matched = false;
  // Rules are tried in file order and the first hit wins, so a specific rule must stand before a
  // broader one: with "a" listed before "ab", a context holding "ab" gets the reply for "a".
  for (const auto& rule : model.replies) {
    if (prompt.find(rule.when) != std::string::npos) {
      reply = rule.reply;
      matched = true;
      break;
    }
  }
  if (!matched) {
    // Without a default reply the answer repeats the full context, including earlier prefills and
    // affixes.
    reply = model.default_reply ? *model.default_reply : "Echo: " + prompt;
  }
  // A context that already holds the closing think tag gets the reply alone, with no new reasoning
  // block.
  if (model.reasoning && prompt.find("</think>") == std::string::npos) {
    // Decides whether the two line breaks after the reasoning block are encoded along with the
    // reply or written literally. The difference shows only with byte_level on, where each encoded
    // break becomes code point 266.
    if (model.byte_level_gap) {
      return "<think>" + *model.reasoning + "</think>" + encode("\n\n" + reply);
    }
    return "<think>" + *model.reasoning + "</think>\n\n" + encode(reply);
  }
  return encode(reply);
}

}  // namespace

extern "C" {

LiteRtLmEngineSettings* litert_lm_engine_settings_create(
    const char* model_path,
    const char* backend,
    const char* vision_backend,
    const char* audio_backend) {
  // The null tests must come first, because EndsWith builds a std::string from the path. A refused
  // call leaves no journal entry.
  if (!model_path || !backend ||
      !litert::lm::standin::EndsWith(model_path, ".litertlm")) {
    return nullptr;
  }
  auto* settings = new LiteRtLmEngineSettings;
  settings->model_path = model_path;
  settings->backend = backend;
  settings->vision_backend = vision_backend ? vision_backend : "";
  settings->audio_backend = audio_backend ? audio_backend : "";
  std::lock_guard<std::mutex> hold(litert::lm::standin::StateLock());
  // The -1 in the descriptor's place marks settings made from a path. The file itself is not
  // opened until an engine is created.
  litert::lm::standin::MutableJournal().settings.push_back(
      {settings->model_path, -1, settings->backend, settings->vision_backend,
       settings->audio_backend});
  return settings;
}

LiteRtLmEngineSettings*
litert_lm_engine_settings_create_from_raw_file_descriptor(
    int fd,
    const char* backend,
    const char* vision_backend,
    const char* audio_backend) {
  if (fd < 0) {
    return nullptr;
  }
  // Taken before `backend` is checked, because ownership passes even when the call fails; the
  // failure path below then has to close it.
  litert::lm::standin::TakeDescriptor(fd);
  if (!backend) {
    litert::lm::standin::CloseDescriptor(fd);
    return nullptr;
  }
  auto* settings = new LiteRtLmEngineSettings;
  settings->model_fd = fd;
  settings->backend = backend;
  settings->vision_backend = vision_backend ? vision_backend : "";
  settings->audio_backend = audio_backend ? audio_backend : "";
  std::lock_guard<std::mutex> hold(litert::lm::standin::StateLock());
  litert::lm::standin::MutableJournal().settings.push_back(
      {"", fd, settings->backend, settings->vision_backend,
       settings->audio_backend});
  return settings;
}

void litert_lm_engine_settings_set_max_num_tokens(
    LiteRtLmEngineSettings* settings,
    int max_num_tokens) {
  if (settings) {
    settings->max_num_tokens = max_num_tokens;
  }
}

void litert_lm_engine_settings_set_cache_dir(LiteRtLmEngineSettings* settings,
                                             const char* cache_dir) {
  if (settings && cache_dir) {
    settings->cache_dir = cache_dir;
  }
}

void litert_lm_engine_settings_set_weight_cache_fd(
    LiteRtLmEngineSettings* settings,
    int fd) {
  if (fd < 0) {
    return;
  }
  // As with the model descriptor, ownership passes first, so null settings still lead to a close.
  litert::lm::standin::TakeDescriptor(fd);
  if (!settings) {
    litert::lm::standin::CloseDescriptor(fd);
    return;
  }
  // A second call replaces the cache descriptor, and the earlier one would stay open without this.
  // On the first call the field is -1 and nothing is closed.
  litert::lm::standin::CloseDescriptor(settings->weight_cache_fd);
  settings->weight_cache_fd = fd;
}

// Closes both owned descriptors before freeing the struct. Engines made from these settings keep
// working, as they have already read the model.
void litert_lm_engine_settings_delete(LiteRtLmEngineSettings* settings) {
  if (!settings) {
    return;
  }
  litert::lm::standin::CloseDescriptor(settings->model_fd);
  litert::lm::standin::CloseDescriptor(settings->weight_cache_fd);
  delete settings;
}

// Needs a readable model, a usable backend and no injected failure for that backend. Every attempt
// with non-null settings is journaled, and `created` is set when it succeeds.
LiteRtLmEngine* litert_lm_engine_create(
    const LiteRtLmEngineSettings* settings) {
  if (!settings) {
    return nullptr;
  }
  EngineRecord record;
  record.backend = settings->backend;
  record.model_path = settings->model_path;
  record.model_fd = settings->model_fd;
  record.cache_dir = settings->cache_dir;
  record.weight_cache_fd = settings->weight_cache_fd;
  record.max_num_tokens = settings->max_num_tokens;

  // A descriptor takes precedence; the path is used when there is none.
  std::optional<std::string> text =
      settings->model_fd >= 0
          ? litert::lm::standin::ReadDescriptor(settings->model_fd)
          : litert::lm::standin::ReadPath(settings->model_path);
  std::optional<ModelDescription> model;
  if (text) {
    model = litert::lm::standin::ParseModel(*text);
  }
  // The GPU library check runs just for "gpu", so a "cpu" engine doesn't depend on those files.
  // Any other backend name fails.
  bool backend_ok =
      settings->backend == "cpu" ||
      (settings->backend == "gpu" &&
       litert::lm::standin::GpuRuntimeComplete(
           litert::lm::BuildLiteRtEnvOptions(litert::lm::kLiteRtBackendGpu)));
  LiteRtLmEngine* engine = nullptr;
  // The model file can name backends that must fail: listing "gpu" there still lets the same model
  // load on "cpu".
  if (model && backend_ok &&
      model->fail_engine_create.count(settings->backend) == 0) {
    engine = new LiteRtLmEngine;
    engine->model = std::move(*model);
    engine->backend = settings->backend;
    engine->max_num_tokens = settings->max_num_tokens;
    record.created = true;
  }
  // Locked only now, so reading and parsing the file do not hold up other threads that use the
  // journal.
  std::lock_guard<std::mutex> hold(litert::lm::standin::StateLock());
  litert::lm::standin::MutableJournal().engines.push_back(std::move(record));
  return engine;
}

void litert_lm_engine_delete(LiteRtLmEngine* engine) {
  delete engine;
}

LiteRtLmSession* litert_lm_engine_create_session(
    LiteRtLmEngine* engine,
    const LiteRtLmSessionConfig* config) {
  if (!engine) {
    return nullptr;
  }
  auto* session = new LiteRtLmSession;
  session->engine = engine;
  // The values are copied, so the config may be deleted or reused straight away. A null config
  // leaves templates on and the output unlimited.
  if (config) {
    session->max_output_tokens = config->max_output_tokens;
    session->apply_prompt_template = config->apply_prompt_template;
  }
  std::lock_guard<std::mutex> hold(litert::lm::standin::StateLock());
  litert::lm::standin::MutableJournal().sessions.push_back(
      {session->apply_prompt_template, session->max_output_tokens});
  return session;
}

LiteRtLmSessionConfig* litert_lm_session_config_create(void) {
  return new LiteRtLmSessionConfig;
}

void litert_lm_session_config_set_max_output_tokens(
    LiteRtLmSessionConfig* config,
    int max_output_tokens) {
  if (config) {
    config->max_output_tokens = max_output_tokens;
  }
}

void litert_lm_session_config_set_sampler_params(
    LiteRtLmSessionConfig* config,
    const LiteRtLmSamplerParams* params) {
  if (config && params) {
    config->sampler = *params;
  }
}

void litert_lm_session_config_set_apply_prompt_template(
    LiteRtLmSessionConfig* config,
    bool apply_prompt_template) {
  if (config) {
    config->apply_prompt_template = apply_prompt_template;
  }
}

void litert_lm_session_config_delete(LiteRtLmSessionConfig* config) {
  delete config;
}

LiteRtLmPromptAffixes* litert_lm_engine_get_prompt_affixes(
    LiteRtLmEngine* engine) {
  if (!engine || !engine->model.affixes) {
    return nullptr;
  }
  const std::vector<std::string>& a = *engine->model.affixes;
  // This plain C struct has no Counted member, so it is counted by hand;
  // litert_lm_prompt_affixes_delete takes the count back. Each call makes fresh copies that the
  // caller must delete.
  litert::lm::standin::g_live_objects.fetch_add(1);
  return new LiteRtLmPromptAffixes{CopyCString(a[0]), CopyCString(a[1]),
                                   CopyCString(a[2]), CopyCString(a[3]),
                                   CopyCString(a[4]), CopyCString(a[5])};
}

void litert_lm_prompt_affixes_delete(LiteRtLmPromptAffixes* affixes) {
  if (!affixes) {
    return;
  }
  delete[] affixes->system_prefix;
  delete[] affixes->system_suffix;
  delete[] affixes->user_prefix;
  delete[] affixes->user_suffix;
  delete[] affixes->model_prefix;
  delete[] affixes->model_suffix;
  delete affixes;
  litert::lm::standin::g_live_objects.fetch_sub(1);
}

LiteRtLmJinjaTemplate* litert_lm_engine_get_jinja_template(
    LiteRtLmEngine* engine) {
  if (!engine || !engine->model.chat_template) {
    return nullptr;
  }
  // Counted by hand for the same reason as the affixes, and balanced in
  // litert_lm_jinja_template_delete.
  litert::lm::standin::g_live_objects.fetch_add(1);
  return new LiteRtLmJinjaTemplate{CopyCString(*engine->model.chat_template)};
}

void litert_lm_jinja_template_delete(LiteRtLmJinjaTemplate* jinja_template) {
  if (!jinja_template) {
    return;
  }
  delete[] jinja_template->text;
  delete jinja_template;
  litert::lm::standin::g_live_objects.fetch_sub(1);
}

// Joins all inputs into one text and adds it to the context in the last step, so a failed call
// leaves the context as it was.
int litert_lm_session_run_prefill(LiteRtLmSession* session,
                                  const LiteRtLmInputData* inputs,
                                  size_t num_inputs) {
  if (!session || (num_inputs && !inputs)) {
    return 1;
  }
  std::string text;
  for (size_t i = 0; i < num_inputs; ++i) {
    // An empty input may have a null pointer, but a non-zero size needs data.
    if (inputs[i].type != kLiteRtLmInputText ||
        (inputs[i].size && !inputs[i].data)) {
      return 1;
    }
    text.append(static_cast<const char*>(inputs[i].data), inputs[i].size);
  }
  {
    std::lock_guard<std::mutex> hold(litert::lm::standin::StateLock());
    // Recorded before the injected failure, the affixes and the size limit, so the journal shows
    // the caller's exact text even for a prefill that fails later.
    litert::lm::standin::MutableJournal().prefill_texts.push_back(text);
  }
  const ModelDescription& model = session->engine->model;
  if (model.fail_prefill) {
    return 1;
  }
  if (session->apply_prompt_template && model.affixes) {
    const std::vector<std::string>& a = *model.affixes;
    // Wraps the text in the user prefix and suffix, then adds the model prefix so that the context
    // ends where the model's answer begins. The wrapping is applied on every prefill call, not
    // once per session.
    text = a[2] + text + a[3] + a[4];
  }
  // The limit counts bytes, with the affixes included. With a limit of 10 and 6 bytes of context,
  // 4 more bytes fit and 5 fail. Zero or a negative limit means no limit.
  if (session->engine->max_num_tokens > 0 &&
      session->context.size() + text.size() >
          static_cast<size_t>(session->engine->max_num_tokens)) {
    return 1;
  }
  session->context += text;
  return 0;
}

// Works on the calling thread and returns the text whole, as a single candidate. An injected
// decode error shows up here as null, without its message.
LiteRtLmResponses* litert_lm_session_run_decode(LiteRtLmSession* session) {
  if (!session || session->engine->model.fail_decode) {
    return nullptr;
  }
  auto* responses = new LiteRtLmResponses;
  responses->texts.push_back(ModelText(*session));
  return responses;
}

int litert_lm_session_run_decode_async(LiteRtLmSession* session,
                                       LiteRtLmStreamCallback callback,
                                       void* callback_context) {
  if (!session || !callback || session->engine->model.fail_decode_start) {
    return 1;
  }
  // Assigning to a joinable std::thread would end the process, so an earlier decode is waited for.
  // The call can therefore block, and it must not be made from this session's own callback, where
  // the thread would be joining itself.
  if (session->decode_thread.joinable()) {
    session->decode_thread.join();
  }
  const ModelDescription& model = session->engine->model;
  // The text is worked out before the thread starts, so the thread needs neither the session nor
  // the model.
  std::vector<std::string> chunks =
      litert::lm::standin::SplitChunks(ModelText(*session), model.chunk_bytes);
  // One chunk counts as one output token. With 4-byte chunks and a limit of 2, "abcdefghij" gives
  // three chunks and only "abcdefgh" is sent.
  if (session->max_output_tokens > 0 &&
      chunks.size() > static_cast<size_t>(session->max_output_tokens)) {
    chunks.resize(static_cast<size_t>(session->max_output_tokens));
  }
  std::optional<std::string> error = model.fail_decode;
  // The thread owns its chunks and error text, but `callback_context` is borrowed and must stay
  // valid until the final call. The chunk pointers passed to the callback belong to the thread, so
  // a receiver that keeps the text must copy it.
  session->decode_thread = std::thread(
      [chunks = std::move(chunks), error, callback, callback_context] {
        // An injected error ends the stream after its first chunk.
        bool error_sent = false;
        for (const std::string& chunk : chunks) {
          callback(callback_context, chunk.c_str(), false, nullptr);
          if (error) {
            callback(callback_context, nullptr, false, error->c_str());
            error_sent = true;
            break;
          }
        }
        // With no chunks the loop body never runs, so the error has to be sent from here.
        if (error && !error_sent) {
          callback(callback_context, nullptr, false, error->c_str());
        }
        // Sent last and exactly once, after an error too, so a receiver can wait for this call to
        // know that the stream is over.
        callback(callback_context, nullptr, true, nullptr);
      });
  return 0;
}

void litert_lm_session_delete(LiteRtLmSession* session) {
  if (!session) {
    return;
  }
  // Waits for the stream to end, so no callback arrives after this function returns. For that
  // reason it can't be called from the session's own callback.
  if (session->decode_thread.joinable()) {
    session->decode_thread.join();
  }
  delete session;
}

int litert_lm_responses_get_num_candidates(const LiteRtLmResponses* responses) {
  return responses ? static_cast<int>(responses->texts.size()) : 0;
}

const char* litert_lm_responses_get_response_text_at(
    const LiteRtLmResponses* responses,
    int index) {
  // The negative test must come before the cast, which would otherwise turn -1 into a huge index.
  if (!responses || index < 0 ||
      static_cast<size_t>(index) >= responses->texts.size()) {
    return nullptr;
  }
  return responses->texts[static_cast<size_t>(index)].c_str();
}

void litert_lm_responses_delete(LiteRtLmResponses* responses) {
  delete responses;
}

}  // extern "C"
