#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#endif

#include "base/environment.h"
#include "base/synchronization/waitable_event.h"
#include "gtest/gtest.h"
#include "litert_lm/c/engine.h"
#include "litert_lm/runtime/standin.h"

namespace litert::lm::standin {
namespace {

class StandInRuntimeTest : public testing::Test {
 protected:
  void SetUp() override {
    // The fixture's address goes into the folder name, so two fixtures alive in one process get
    // different folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("litert_lm_standin_test_" +
            std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
    // Tests index the journal from 0, so records of earlier tests must be gone.
    ResetJournal();
    live_before_ = LiveObjectCount();
  }
  void TearDown() override {
    // Compared with the count from SetUp, so a test that forgets one delete call fails here.
    EXPECT_EQ(LiveObjectCount(), live_before_);
    EXPECT_EQ(OpenDescriptorCount(), 0);
    std::error_code ignored;
    // The error_code overload does not throw, so a folder that can't be removed does not fail the
    // test.
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::filesystem::path path = dir_ / name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. Binary mode keeps newlines unchanged on Windows.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // Returns null when the runtime refuses the engine, which some tests expect. Otherwise the
  // caller must delete it. Each call overwrites the same m.litertlm in the test's folder.
  LiteRtLmEngine* Engine(const std::string& model,
                         const char* backend = "cpu") {
    LiteRtLmEngineSettings* settings = litert_lm_engine_settings_create(
        Write("m.litertlm", model).c_str(), backend, nullptr, nullptr);
    EXPECT_NE(settings, nullptr);
    LiteRtLmEngine* engine = litert_lm_engine_create(settings);
    // Deleted whether or not creation succeeded; the engine goes on working without its settings.
    litert_lm_engine_settings_delete(settings);
    return engine;
  }

  // Collects one decode's output. The runtime's thread fills it, and the test reads it only after
  // `done` is signalled.
  struct Stream {
    std::vector<std::string> chunks;
    std::vector<std::string> errors;
    int finals = 0;
    base::WaitableEvent done;
  };
  static void OnChunk(void* context,
                      const char* chunk,
                      bool is_final,
                      const char* error) {
    auto* stream = static_cast<Stream*>(context);
    // Text and error are tested separately from is_final, so a final call may carry either, both
    // or neither.
    if (chunk) {
      stream->chunks.push_back(chunk);
    }
    if (error) {
      stream->errors.push_back(error);
    }
    if (is_final) {
      ++stream->finals;
      // Signalled after the pushes and the count, because Run reads them as soon as it wakes.
      stream->done.Signal();
    }
  }

  // Prefills `prompt` and decodes on the runtime's thread.
  std::vector<std::string> Run(LiteRtLmEngine* engine,
                               const std::string& prompt,
                               bool apply_template = true,
                               int max_output_tokens = 0) {
    LiteRtLmSessionConfig* config = litert_lm_session_config_create();
    litert_lm_session_config_set_apply_prompt_template(config, apply_template);
    litert_lm_session_config_set_max_output_tokens(config, max_output_tokens);
    LiteRtLmSession* session = litert_lm_engine_create_session(engine, config);
    litert_lm_session_config_delete(config);
    LiteRtLmInputData input = {kLiteRtLmInputText, prompt.data(),
                               prompt.size()};
    EXPECT_EQ(litert_lm_session_run_prefill(session, &input, 1), 0);
    Stream stream;
    EXPECT_EQ(litert_lm_session_run_decode_async(session, &OnChunk, &stream),
              0);
    // `stream` lives on this stack frame, so Run must not return before the final callback has
    // arrived.
    stream.done.Wait();
    litert_lm_session_delete(session);
    // Checked after the session is deleted, so a second final call made up to then would be
    // counted too.
    EXPECT_EQ(stream.finals, 1);
    return stream.chunks;
  }

  std::filesystem::path dir_;
  int live_before_ = 0;
};

std::string Join(const std::vector<std::string>& chunks) {
  std::string joined;
  for (const std::string& chunk : chunks) {
    joined += chunk;
  }
  return joined;
}

TEST_F(StandInRuntimeTest, RepliesTemplatesAndJournal) {
  LiteRtLmEngine* engine = Engine(R"({"litertlm_standin": 1,
      "chat_template": "{{ messages }}",
      "prompt_affixes": ["<s>", "</s>", "<u>", "</u>", "<m>", "</m>"],
      "replies": [{"when": "<u>ping</u><m>", "reply": "pong"}],
      "chunk_bytes": 2})");
  ASSERT_NE(engine, nullptr);
  // The template turns "ping" into "<u>ping</u><m>", which matches the rule. With chunk_bytes 2,
  // "pong" arrives as "po" and "ng".
  EXPECT_EQ(Run(engine, "ping"), (std::vector<std::string>{"po", "ng"}));
  // Without the runtime's template the prompt is taken as it is.
  EXPECT_EQ(Join(Run(engine, "ping", false)), "Echo: ping");
  // Each chunk counts as one output token, so a limit of 1 stops after "po", while the 0 used
  // above let both chunks through.
  EXPECT_EQ(Run(engine, "ping", true, 1), std::vector<std::string>{"po"});

  LiteRtLmJinjaTemplate* jinja = litert_lm_engine_get_jinja_template(engine);
  ASSERT_NE(jinja, nullptr);
  EXPECT_STREQ(jinja->text, "{{ messages }}");
  // The caller owns the returned template, and the affixes below; both count as live objects until
  // deleted.
  litert_lm_jinja_template_delete(jinja);
  LiteRtLmPromptAffixes* affixes = litert_lm_engine_get_prompt_affixes(engine);
  ASSERT_NE(affixes, nullptr);
  // The six affixes are ordered as system, user and model pairs, so the third is the user prefix
  // and the sixth the model suffix.
  EXPECT_STREQ(affixes->user_prefix, "<u>");
  EXPECT_STREQ(affixes->model_suffix, "</m>");
  litert_lm_prompt_affixes_delete(affixes);
  litert_lm_engine_delete(engine);

  Journal journal = GetJournal();
  ASSERT_EQ(journal.engines.size(), 1u);
  EXPECT_EQ(journal.engines[0].backend, "cpu");
  EXPECT_TRUE(journal.engines[0].created);
  // One session for each of the three Run calls, in call order.
  ASSERT_EQ(journal.sessions.size(), 3u);
  EXPECT_TRUE(journal.sessions[0].apply_prompt_template);
  EXPECT_FALSE(journal.sessions[1].apply_prompt_template);
  EXPECT_EQ(journal.sessions[2].max_output_tokens, 1);
  // Prefill texts are logged as received, so the first and third show "ping" without the affixes
  // the runtime added.
  EXPECT_EQ(journal.prefill_texts,
            (std::vector<std::string>{"ping", "ping", "ping"}));
}

TEST_F(StandInRuntimeTest, ReasoningByteLevelAndSmokeReply) {
  LiteRtLmEngine* engine = Engine(R"({"litertlm_standin": 1,
      "reasoning": "r", "default_reply": "a b\u00e9", "byte_level": true,
      "smoke_reply": "<pad>", "chunk_bytes": 100})");
  ASSERT_NE(engine, nullptr);
  // Space is U+0120, the two bytes of e-acute stand for themselves.
  EXPECT_EQ(Join(Run(engine, "q", false)),
            "<think>r</think>\n\n" + EncodeByteLevel("a b\xC3\xA9"));
  EXPECT_EQ(EncodeByteLevel(" \n"), "\xC4\xA0\xC4\x8A");
  // The prompt already holds "</think>", so the answer comes without the reasoning block.
  EXPECT_EQ(Join(Run(engine, "q <think>\n\n</think>\n\n", false)),
            EncodeByteLevel("a b\xC3\xA9"));
  // An exact "Hello" gets the smoke reply alone, with no reasoning block before it.
  EXPECT_EQ(Join(Run(engine, "Hello", false)), "<pad>");

  // The blocking decode gives the whole answer as one candidate.
  LiteRtLmSession* session = litert_lm_engine_create_session(engine, nullptr);
  LiteRtLmResponses* responses = litert_lm_session_run_decode(session);
  ASSERT_EQ(litert_lm_responses_get_num_candidates(responses), 1);
  EXPECT_NE(litert_lm_responses_get_response_text_at(responses, 0), nullptr);
  // An index past the single candidate gives null.
  EXPECT_EQ(litert_lm_responses_get_response_text_at(responses, 1), nullptr);
  litert_lm_responses_delete(responses);
  litert_lm_session_delete(session);
  litert_lm_engine_delete(engine);
}

TEST_F(StandInRuntimeTest, GpuNeedsItsRuntimeLibraries) {
  // An optional keeps "not set" apart from "set", so the end of the test can restore either state.
  std::optional<std::string> saved =
      base::Environment::GetVar("KESTREL_LOCAL_AI_GPU_DIR");
  const std::string model = R"({"litertlm_standin": 1})";
  std::filesystem::path gpu_dir = dir_ / "gpu";
  std::filesystem::create_directories(gpu_dir);
  // Must come before the process's first GPU engine, since the runtime takes the folder from the
  // variable at that point.
  base::Environment::SetVar("KESTREL_LOCAL_AI_GPU_DIR", gpu_dir.string());
  EXPECT_EQ(Engine(model, "gpu"), nullptr);
  for (const char* name : {"libLiteRt.dll", "libwebgpu_dawn.dll",
                           "libLiteRtTopKWebGpuSampler.dll"}) {
    std::ofstream(gpu_dir / name) << "x";
  }
  // Three of the four libraries are still not enough.
  EXPECT_EQ(Engine(model, "gpu"), nullptr);
  std::ofstream(gpu_dir / "libLiteRtWebGpuAccelerator.dll") << "x";
  // The same folder now passes, so its contents are looked at again for each engine even though
  // its path is fixed.
  LiteRtLmEngine* engine = Engine(model, "gpu");
  EXPECT_NE(engine, nullptr);
  litert_lm_engine_delete(engine);
  // All libraries are present here, so the refusal comes from the model's "fail" entry.
  EXPECT_EQ(Engine(R"({"litertlm_standin": 1,
                       "fail": {"engine_create": ["gpu"]}})",
                   "gpu"),
            nullptr);
  if (saved) {
    base::Environment::SetVar("KESTREL_LOCAL_AI_GPU_DIR", *saved);
  } else {
    base::Environment::UnSetVar("KESTREL_LOCAL_AI_GPU_DIR");
  }
  // Models must be ".litertlm" files.
  EXPECT_EQ(litert_lm_engine_settings_create(Write("m.bin", model).c_str(),
                                             "cpu", nullptr, nullptr),
            nullptr);
}

// Returns -1 on failure. On Windows, _O_BINARY turns off newline translation.
int OpenForReading(const std::string& path) {
#if defined(_WIN32)
  return _open(path.c_str(), _O_RDONLY | _O_BINARY);
#else
  return open(path.c_str(), O_RDONLY);
#endif
}

TEST_F(StandInRuntimeTest, SettingsOwnTheirDescriptors) {
  // The name doesn't end in ".litertlm", which is accepted here because the runtime gets a
  // descriptor and never sees the path.
  std::string path = Write("fd.bin", R"({"litertlm_standin": 1})");
  int model_fd = OpenForReading(path);
  int cache_fd = OpenForReading(path);
  ASSERT_GE(model_fd, 0);
  LiteRtLmEngineSettings* settings =
      litert_lm_engine_settings_create_from_raw_file_descriptor(model_fd, "cpu",
                                                                "cpu", "cpu");
  ASSERT_NE(settings, nullptr);
  litert_lm_engine_settings_set_weight_cache_fd(settings, cache_fd);
  litert_lm_engine_settings_set_cache_dir(settings, ":nocache");
  EXPECT_EQ(OpenDescriptorCount(), 2);
  LiteRtLmEngine* engine = litert_lm_engine_create(settings);
  EXPECT_NE(engine, nullptr);
  litert_lm_engine_settings_delete(settings);
  // The engine is still alive, yet both descriptors are closed, and the test must not close them
  // itself.
  EXPECT_EQ(OpenDescriptorCount(), 0);
  litert_lm_engine_delete(engine);

  Journal journal = GetJournal();
  // These are only the recorded numbers, model first and then cache; the descriptors behind them
  // are closed by now.
  EXPECT_EQ(journal.descriptors_received,
            (std::vector<int>{model_fd, cache_fd}));
  ASSERT_EQ(journal.settings.size(), 1u);
  EXPECT_EQ(journal.settings[0].vision_backend, "cpu");
  ASSERT_EQ(journal.engines.size(), 1u);
  EXPECT_EQ(journal.engines[0].model_fd, model_fd);
  EXPECT_EQ(journal.engines[0].weight_cache_fd, cache_fd);
  EXPECT_EQ(journal.engines[0].cache_dir, ":nocache");
}

}  // namespace
}  // namespace litert::lm::standin
