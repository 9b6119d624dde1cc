#include "services/on_device_model/kestrel/kestrel_litert_model_creation.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "absl/log/globals.h"
#include "absl/log/log.h"
#include "base/environment.h"
#include "base/logging.h"
#include "base/test/scoped_command_line.h"
#include "gtest/gtest.h"
#include "litert_lm/runtime/standin.h"
#include "services/on_device_model/kestrel/kestrel_litert_model_choices.h"
#include "services/on_device_model/kestrel/test/kestrel_model_files.h"
#include "services/on_device_model/public/cpp/model_assets.h"
#include "third_party/litert_lm/runtime/litert_util.h"

namespace on_device_model::kestrel {
namespace {

namespace fs = std::filesystem;
using litert::lm::standin::GetJournal;
using litert::lm::standin::OpenDescriptorCount;

using test::Utf8Path;

// Every line of the backend, and of the runtime's own logging, in order.
std::mutex g_log_lock;
// Null outside a test, and Record then drops its line. SetUp points it at the fixture's lines_ and
// TearDown clears it before that vector is destroyed, both under g_log_lock.
std::vector<std::string>* g_log_lines = nullptr;

// The shared end of both log routes. The lock covers the null check as well as the push, so
// TearDown cannot clear the pointer between the two.
void Record(std::string line) {
  std::lock_guard<std::mutex> hold(g_log_lock);
  if (g_log_lines) {
    g_log_lines->push_back(std::move(line));
  }
}

// Keeps only the text from message_start on, which drops the prefix that logging puts before a
// message, and removes one trailing newline so that expected lines can be plain literals. Errors
// are marked "E "; every other severity gets "V ", not just verbose lines.
bool CaptureLog(logging::LogSeverity severity,
                const char* file,
                int line,
                size_t message_start,
                const std::string& text) {
  std::string message = text.substr(message_start);
  if (!message.empty() && message.back() == '\n') {
    message.pop_back();
  }
  // The binding's one-time line depends on which test runs first.
  if (message.find("bound OK") == std::string::npos) {
    Record((severity == logging::LOGGING_ERROR ? "E " : "V ") + message);
  }
  // Returning true tells logging that the message is handled, so it is not printed as well.
  return true;
}

// Marks the runtime's own messages with "R " whatever their severity, so an expected list can tell
// them from backend lines and still check how the two interleave.
class RuntimeSink : public absl::LogSink {
 public:
  void Send(absl::LogSeverity, const std::string& message) override {
    Record("R " + message);
  }
};

// The folders that stand in for the engine library's folder: one with the
// four GPU runtime libraries in kestrel_local_ai_gpu, one without.
struct ModuleDirs {
  base::FilePath with_gpu;
  base::FilePath without_gpu;
};

// Builds both folders on the first call and returns the same ones for the rest of the process. The
// process id in the name keeps test processes that run at the same time apart. The first call must
// come before TMP is redirected, because the root is taken from the temporary folder in force at
// that moment.
const ModuleDirs& GetModuleDirs() {
  static const ModuleDirs* dirs = [] {
    fs::path root =
        fs::temp_directory_path() /
        ("kestrel_gpu_module_" + std::to_string(::GetCurrentProcessId()));
    fs::path source = KESTREL_GPU_STANDIN_DIR;
    if (!source.empty() && source.native()[0] == L'/') {
      // A build-tree path seen from Wine.
      source = L"Z:" + source.native();
    }
    fs::create_directories(root / "with" / "kestrel_local_ai_gpu");
    fs::create_directories(root / "without");
    // A failed copy is not reported here: the error code is dropped, and SetUp's check that each
    // library exists turns the gap into a named test failure.
    for (const char* library : kGpuRuntimeLibraries) {
      std::error_code error;
      fs::copy_file(source / library,
                    root / "with" / "kestrel_local_ai_gpu" / library,
                    fs::copy_options::overwrite_existing, error);
    }
    auto* made = new ModuleDirs;
    made->with_gpu = base::FilePath((root / "with").wstring());
    made->without_gpu = base::FilePath((root / "without").wstring());
    return made;
  }();
  return *dirs;
}

class KestrelModelCreationTest : public testing::Test {
 protected:
  void SetUp() override {
    // Made once, before TMP moves below.
    for (const char* library : kGpuRuntimeLibraries) {
      ASSERT_TRUE(fs::exists(fs::path(GetModuleDirs().with_gpu.value()) /
                             "kestrel_local_ai_gpu" / library))
          << library;
    }
    dir_ = files_.path();
    fs::create_directories(dir_ / "tmp");
    saved_tmp_ = base::Environment::GetVar("TMP");
    base::Environment::SetVar("TMP", Utf8Path(dir_ / "tmp"));
    // The folder with the libraries is the default; tests of missing libraries switch to the other
    // one afterwards.
    UseModuleDir(GetModuleDirs().with_gpu);
    internal::ResetModelCreationStateForTesting();
    on_device_model::internal::ResetWeightCacheDisabledForTesting();
    litert::lm::standin::ResetJournal();
    // A baseline rather than an assumed zero: TearDown only requires that the test itself left no
    // runtime object behind.
    live_before_ = litert::lm::standin::LiveObjectCount();

    saved_vlog_ = logging::GetVlogLevel();
    // The backend logs its ordinary progress lines with VLOG(1), which would not reach the handler
    // at a lower level.
    logging::SetVlogLevel(1);
    saved_absl_level_ = absl::MinLogLevel();
    saved_absl_stderr_ = absl::StderrThreshold();
    absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
    // This limits only what absl prints to stderr. The sink still receives the info lines, which
    // the minimum level set just before lets through.
    absl::SetStderrThreshold(absl::LogSeverityAtLeast::kError);
    {
      std::lock_guard<std::mutex> hold(g_log_lock);
      // The list is connected before the handler and the sink are installed, so the first line
      // that either delivers already has somewhere to go.
      g_log_lines = &lines_;
    }
    saved_handler_ = logging::GetLogMessageHandler();
    logging::SetLogMessageHandler(&CaptureLog);
    absl::AddLogSink(&sink_);
  }

  // Undoes SetUp from the outside in: the sources of log lines are detached first, then the list
  // they write to, then the levels. The two leak checks come after the model-creation state is
  // reset.
  void TearDown() override {
    absl::RemoveLogSink(&sink_);
    logging::SetLogMessageHandler(saved_handler_);
    {
      std::lock_guard<std::mutex> hold(g_log_lock);
      g_log_lines = nullptr;
    }
    absl::SetMinLogLevel(saved_absl_level_);
    absl::SetStderrThreshold(saved_absl_stderr_);
    logging::SetVlogLevel(saved_vlog_);
    internal::SetModuleDirForTesting(nullptr);
    internal::ResetModelCreationStateForTesting();
    on_device_model::internal::ResetWeightCacheDisabledForTesting();
    EXPECT_EQ(OpenDescriptorCount(), 0);
    EXPECT_EQ(litert::lm::standin::LiveObjectCount(), live_before_);
    // A TMP that did not exist before the test is removed again instead of being left as an empty
    // variable.
    if (saved_tmp_) {
      base::Environment::SetVar("TMP", *saved_tmp_);
    } else {
      base::Environment::UnSetVar("TMP");
    }
  }

  // The hook takes a pointer, so the path is kept in a member that lasts as long as the test, and
  // TearDown passes null before it goes. GpuDir reads the same member, which keeps expected log
  // lines in step with the folder in use.
  void UseModuleDir(const base::FilePath& dir) {
    module_dir_ = dir;
    internal::SetModuleDirForTesting(&module_dir_);
  }

  std::string WriteModel(const std::string& name, const std::string& json) {
    return files_.Write(name, json);
  }

  // Shares reading, writing and deletion, so the file can still be opened, linked or replaced
  // elsewhere while the handle is held. With `write`, a missing file is created, which the cache
  // files rely on. A failure is recorded but does not stop the test, and the caller has to close
  // the handle.
  static HANDLE Open(const std::string& path, bool write = false) {
    HANDLE file = ::CreateFileW(
        base::FilePath::FromUTF8Unsafe(path).value().c_str(),
        GENERIC_READ | (write ? GENERIC_WRITE : 0),
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        write ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    return file;
  }

  // Creates a model from a path, or from an open file when `path` is
  // empty and `file` is given.
  LiteRtModel* Create(const std::string& path,
                      HANDLE file = INVALID_HANDLE_VALUE,
                      HANDLE cache = INVALID_HANDLE_VALUE) {
    // Both structs live on this stack frame, so they are valid only during the call. The
    // descriptor's numbers are distinct so that mix-ups show: BackendMatrix expects 7, 3 and 128
    // back in the model and 2048 in each engine. With neither a path nor a file, creation fails
    // with the "Could not resolve" line.
    DidiveMLModelData data =
        test::ModelDataForPath(path.empty() ? nullptr : path.c_str());
    data.weights_file = file;
    data.weight_cache_file = cache;
    DidiveMLModelDescriptor descriptor = {};
    descriptor.backend_kind = 7;
    descriptor.model_data = &data;
    descriptor.max_tokens = 2048;
    descriptor.top_k = 128;
    descriptor.performance_hint = 3;
    return CreateLiteRtModel(&descriptor);
  }

  // Moves the list out, so each call returns just the lines logged since the previous one. Calling
  // it and ignoring the result discards them.
  std::vector<std::string> TakeLines() {
    std::lock_guard<std::mutex> hold(g_log_lock);
    return std::move(lines_);
  }

  // "gpu+" for a GPU engine created, "cpu-" for a CPU engine refused, ...
  static std::string EngineHistory() {
    // Lists attempts in the order the runtime saw them, separated by spaces. A refused GPU engine
    // followed by a working CPU engine gives "gpu- cpu+", while a GPU engine that was created and
    // then given up gives "gpu+ cpu+".
    std::string history;
    for (const auto& engine : GetJournal().engines) {
      history += (history.empty() ? "" : " ") + engine.backend +
                 (engine.created ? "+" : "-");
    }
    return history;
  }

  std::string GpuDir() const {
    return module_dir_.Append(L"kestrel_local_ai_gpu").AsUTF8Unsafe();
  }

  // The lines of a GPU runtime that loads.
  std::vector<std::string> GpuRuntimeLines() const {
    // The order is part of the expectation, since tests compare whole lists: first the folder,
    // then the libraries in the order of kGpuRuntimeLibraries.
    std::vector<std::string> lines = {
        "V [kestrel-grammar] GPU: DLL dir added " + GpuDir()};
    for (const char* library : kGpuRuntimeLibraries) {
      lines.push_back("V [kestrel-grammar] GPU: preloaded " + GpuDir() + "\\" +
                      library);
    }
    return lines;
  }

  // Made before SetUp moves TMP below it.
  test::ScopedModelDir files_{"kestrel_creation"};
  fs::path dir_;
  base::FilePath module_dir_;
  // Empty when TMP was not set before the test.
  std::optional<std::string> saved_tmp_;
  int live_before_ = 0;
  int saved_vlog_ = 0;
  absl::LogSeverityAtLeast saved_absl_level_;
  absl::LogSeverityAtLeast saved_absl_stderr_;
  logging::LogMessageHandlerFunction saved_handler_ = nullptr;
  // Written through g_log_lines while the hooks are installed, so it is to be touched only under
  // g_log_lock.
  std::vector<std::string> lines_;
  RuntimeSink sink_;
};

constexpr char kForced[] =
    "V [kestrel-grammar] GPU backend forced (--kestrel-local-ai-gpu).";
constexpr char kTentative[] =
    "V [kestrel-grammar] GPU backend tentative (--kestrel-local-ai-gpu-auto); "
    "will smoke-test.";
constexpr char kGpuRefused[] =
    "E [kestrel-grammar] GPU engine_create failed; falling back to CPU "
    "backend.";
constexpr char kProvedUnusable[] =
    "V [kestrel-local-ai] GPU previously proved unusable this process; using "
    "CPU backend.";

// Flattens the parts in order, so that the computed block from GpuRuntimeLines can sit between
// literal lines.
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// Pins down which replies count as a working GPU. The limit for digits lies between "12345", which
// passes, and "123456", which fails; "aaaa" fails although "abc" passes; and a pad marker is
// harmful only without other content, as "12<pad>3" passes.
TEST_F(KestrelModelCreationTest, SmokeTestReplies) {
  base::test::ScopedCommandLine command_line({"kestrel-local-ai-gpu-auto"});
  struct Case {
    const char* label;
    const char* reply;
    bool passes;
  } cases[] = {
      {"four spaces", "    ", false},
      {"one repeated letter", "aaaa", false},
      {"three letters", "abc", true},
      {"five digits", "12345", true},
      {"six digits", "123456", false},
      {"two pad markers", "<pad><pad>", false},
      {"digits around a pad marker", "12<pad>3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A failed case marks the GPU as unusable for the process. Without this reset, the case after
    // "four spaces" would go straight to the CPU and its reply would never be tried.
    internal::ResetModelCreationStateForTesting();
    litert::lm::standin::ResetJournal();
    TakeLines();
    std::string path = WriteModel(
        "smoke.litertlm", std::string(R"({"litertlm_standin": 1, )") +
                              R"("smoke_reply": ")" + c.reply + R"("})");
    LiteRtModel* model = Create(path);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(EngineHistory(), c.passes ? "gpu+" : "gpu+ cpu+");
    EXPECT_EQ(GpuProvedUnusable(), !c.passes);
    // One session even when the CPU engine takes over: only the GPU engine is tested with a
    // prompt, and the CPU engine is accepted as created.
    EXPECT_EQ(GetJournal().sessions.size(), 1u);
    EXPECT_EQ(GetJournal().sessions[0].max_output_tokens, 16);
    EXPECT_EQ(GetJournal().prefill_texts, std::vector<std::string>{"Hello"});
    EXPECT_EQ(
        TakeLines(),
        Join({{kTentative},
              GpuRuntimeLines(),
              {"R Kestrel GPU: runtime library dir = " + GpuDir(),
               std::string("V [kestrel-local-ai] GPU smoke-test ") +
                   (c.passes ? "passed" : "FAILED -> falling back to CPU") +
                   ": " + c.reply,
               "V [kestrel-grammar] Engine created for: " + path}}));
    ReleaseLiteRtModel(model);
  }
}

// Runs sequences of creations, because the outcome of one can decide the backend of the next.
// Missing libraries leave the GPU open for a later try, whereas a refused engine or a failed smoke
// test under the tentative switch rules it out. The forced switch wins when both are given: it
// skips the smoke test, ignores an earlier bad verdict and does not record a new one.
TEST_F(KestrelModelCreationTest, BackendMatrix) {
  const std::string good = R"({"litertlm_standin": 1, "smoke_reply": "Hi!"})";
  const std::string bad_reply =
      R"({"litertlm_standin": 1, "smoke_reply": "    "})";
  const std::string no_gpu =
      R"({"litertlm_standin": 1, "fail": {"engine_create": ["gpu"]}})";
  const std::string prefill_fails =
      R"({"litertlm_standin": 1, "fail": {"prefill": true}})";
  struct Step {
    std::vector<std::string> switches;
    const std::string* model;
    bool gpu_libraries;
    const char* engines;
    bool unusable_after;
    // A line this step must log, when set.
    const char* logs = nullptr;
  };
  struct Case {
    const char* label;
    std::vector<Step> steps;
  } cases[] = {
      {"no switch", {{{}, &good, true, "cpu+", false}}},
      {"forced", {{{"kestrel-local-ai-gpu"}, &good, true, "gpu+", false}}},
      {"tentative",
       {{{"kestrel-local-ai-gpu-auto"}, &good, true, "gpu+", false}}},
      {"both: forced, never tested",
       {{{"kestrel-local-ai-gpu", "kestrel-local-ai-gpu-auto"},
         &bad_reply,
         true,
         "gpu+",
         false}}},
      {"libraries missing, then found",
       {{{"kestrel-local-ai-gpu-auto"}, &good, false, "cpu+", false},
        {{"kestrel-local-ai-gpu-auto"}, &good, true, "gpu+", false}}},
      {"forced, libraries missing",
       {{{"kestrel-local-ai-gpu"}, &good, false, "cpu+", false}}},
      {"tentative, GPU engine refused",
       {{{"kestrel-local-ai-gpu-auto"}, &no_gpu, true, "gpu- cpu+", true}}},
      {"forced, GPU engine refused",
       {{{"kestrel-local-ai-gpu"}, &no_gpu, true, "gpu- cpu+", false}}},
      {"both, GPU engine refused",
       {{{"kestrel-local-ai-gpu", "kestrel-local-ai-gpu-auto"},
         &no_gpu,
         true,
         "gpu- cpu+",
         false}}},
      {"smoke test fails, next tentative skips the GPU, forced still tries",
       {{{"kestrel-local-ai-gpu-auto"},
         &bad_reply,
         true,
         "gpu+ cpu+",
         true,
         "V [kestrel-local-ai] GPU smoke-test FAILED -> falling back to CPU: "
         "    "},
        {{"kestrel-local-ai-gpu-auto"},
         &good,
         true,
         "cpu+",
         true,
         kProvedUnusable},
        {{"kestrel-local-ai-gpu"}, &good, true, "gpu+", true, kForced}}},
      {"smoke-test prefill fails",
       {{{"kestrel-local-ai-gpu-auto"},
         &prefill_fails,
         true,
         "gpu+ cpu+",
         true,
         "E [kestrel-local-ai] GPU smoke-test FAILED -> falling back to CPU: "
         "prefill error."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Reset for each case but not for each step: the steps of a case must see what the earlier
    // ones left behind, as when a failed smoke test makes the second step use the CPU.
    internal::ResetModelCreationStateForTesting();
    for (const Step& step : c.steps) {
      base::test::ScopedCommandLine command_line(step.switches);
      UseModuleDir(step.gpu_libraries ? GetModuleDirs().with_gpu
                                      : GetModuleDirs().without_gpu);
      litert::lm::standin::ResetJournal();
      LiteRtModel* model = Create(WriteModel("m.litertlm", *step.model));
      ASSERT_NE(model, nullptr);
      EXPECT_EQ(EngineHistory(), step.engines);
      EXPECT_EQ(GpuProvedUnusable(), step.unusable_after);
      EXPECT_EQ(model->backend_kind, 7u);
      EXPECT_EQ(model->performance_hint, 3u);
      EXPECT_EQ(model->top_k, 128u);
      for (const auto& engine : GetJournal().engines) {
        EXPECT_EQ(engine.max_num_tokens, 2048);
      }
      ReleaseLiteRtModel(model);
      // Taken after each step, even one that expects no particular line, so that a later step
      // cannot be satisfied by an earlier step's log.
      std::vector<std::string> lines = TakeLines();
      if (step.logs) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), step.logs), lines.end())
            << step.logs;
      }
    }
  }
}

// With the libraries missing, each of the four is still tried and reported instead of stopping at
// the first. The eight lines are the tentative notice, the failed folder, four failed loads, the
// fallback and the created engine.
TEST_F(KestrelModelCreationTest, MissingLibrariesLogEachLoad) {
  base::test::ScopedCommandLine command_line({"kestrel-local-ai-gpu-auto"});
  UseModuleDir(GetModuleDirs().without_gpu);
  const std::string path =
      WriteModel("m.litertlm", R"({"litertlm_standin": 1})");
  ReleaseLiteRtModel(Create(path));
  std::vector<std::string> lines = TakeLines();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], kTentative);
  EXPECT_EQ(lines[1],
            "E [kestrel-grammar] GPU: AddDllDirectory failed for " + GpuDir());
  for (size_t i = 0; i < 4; ++i) {
    const std::string prefix = "E [kestrel-grammar] GPU: preload FAILED " +
                               GpuDir() + "\\" + kGpuRuntimeLibraries[i] +
                               " : err=";
    ASSERT_EQ(lines[2 + i].substr(0, prefix.size()), prefix);
    // The error number is left open because it comes from the system: a value such as "126"
    // passes, while an empty text, a non-digit or "0" does not.
    const std::string code = lines[2 + i].substr(prefix.size());
    EXPECT_FALSE(code.empty());
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_NE(code, "0");
  }
  EXPECT_EQ(lines[6],
            "E [kestrel-grammar] GPU runtime libs incomplete; falling back "
            "to CPU backend.");
  EXPECT_EQ(lines[7], "V [kestrel-grammar] Engine created for: " + path);
  // The process variable names the folder all the same.
  EXPECT_EQ(base::Environment::GetVar("KESTREL_LOCAL_AI_GPU_DIR"), GpuDir());
}

// Each creation is followed by TakeLines with the complete expected list, so an extra line fails
// the test as surely as a missing one. The state is not reset between the blocks, and the later
// ones depend on that.
TEST_F(KestrelModelCreationTest, FailureLogLines) {
  const std::string gpu_refused = WriteModel(
      "gpu_refused.litertlm",
      R"({"litertlm_standin": 1, "fail": {"engine_create": ["gpu"]}})");
  const std::string refused = WriteModel(
      "refused.litertlm",
      R"({"litertlm_standin": 1, "fail": {"engine_create": ["cpu", "gpu"]}})");
  const std::string unlinked =
      WriteModel("m.bin", R"({"litertlm_standin": 1})");

  {
    DidiveMLModelDescriptor no_data = {};
    EXPECT_EQ(CreateLiteRtModel(&no_data), nullptr);
    EXPECT_EQ(TakeLines(),
              std::vector<std::string>{"E [kestrel-grammar] No model data in "
                                       "descriptor."});
  }
  EXPECT_EQ(Create(""), nullptr);
  EXPECT_EQ(TakeLines(),
            std::vector<std::string>{
                "E [kestrel-grammar] Could not resolve model weights path."});

  EXPECT_EQ(Create(refused), nullptr);
  EXPECT_EQ(TakeLines(),
            std::vector<std::string>{
                "E [kestrel-grammar] litert_lm_engine_create failed."});

  {
    // Both backends refuse, so the fallback line is followed by the final failure. This forced
    // attempt must not mark the GPU as unusable, or the tentative block below would start with
    // kProvedUnusable instead of trying it.
    base::test::ScopedCommandLine command_line({"kestrel-local-ai-gpu"});
    EXPECT_EQ(Create(refused), nullptr);
    EXPECT_EQ(
        TakeLines(),
        Join({{kForced},
              GpuRuntimeLines(),
              {"R Kestrel GPU: runtime library dir = " + GpuDir(), kGpuRefused,
               "E [kestrel-grammar] litert_lm_engine_create failed."}}));
  }
  {
    base::test::ScopedCommandLine command_line({"kestrel-local-ai-gpu-auto"});
    LiteRtModel* model = Create(gpu_refused);
    EXPECT_NE(model, nullptr);
    ReleaseLiteRtModel(model);
    EXPECT_EQ(
        TakeLines(),
        Join({{kTentative},
              GpuRuntimeLines(),
              {"R Kestrel GPU: runtime library dir = " + GpuDir(), kGpuRefused,
               "V [kestrel-grammar] Engine created for: " + gpu_refused}}));
    // The same call again, now with the refusal remembered: the GPU is neither loaded nor tried,
    // and two lines remain.
    model = Create(gpu_refused);
    EXPECT_NE(model, nullptr);
    ReleaseLiteRtModel(model);
    EXPECT_EQ(TakeLines(),
              (std::vector<std::string>{
                  kProvedUnusable,
                  "V [kestrel-grammar] Engine created for: " + gpu_refused}));
  }

  // Without a temporary folder to link in, the unlinked path goes on to
  // the runtime, which wants its own extension.
  base::Environment::SetVar("TMP", Utf8Path(dir_ / "no_such_folder"));
  EXPECT_EQ(Create(unlinked), nullptr);
  EXPECT_EQ(TakeLines(),
            (std::vector<std::string>{
                "E [kestrel-grammar] Failed to create .litertlm hardlink.",
                "E [kestrel-grammar] Failed to create engine settings."}));
}

// A model gets a numbered link only if its name does not already end in ".litertlm", compared with
// case. So "grammar.LITERTLM" is linked although Windows normally treats it as the same file as
// "grammar.litertlm", while the lower-case path is used as it stands and takes no number.
TEST_F(KestrelModelCreationTest, HardLinksCountFromZero) {
  const std::string json = R"({"litertlm_standin": 1})";
  const std::string bin = WriteModel("grammar.bin", json);
  const std::string capitals = WriteModel("grammar.LITERTLM", json);
  const std::string own = WriteModel("grammar.litertlm", json);
  const fs::path tmp = dir_ / "tmp";
  const std::string pid = std::to_string(::GetCurrentProcessId());
  auto link = [&](int n) {
    return tmp / ("kestrel_grammar_model_" + pid + "_" + std::to_string(n) +
                  ".litertlm");
  };
  // An old file under the name of the third link is replaced.
  std::ofstream(link(2), std::ios::binary) << "stale";

  // grammar.bin comes twice to show that a model loaded again gets a new link, not the one it
  // already has. The numbers used are 0, none, 1 and 2.
  const std::string inputs[] = {bin, own, capitals, bin};
  const fs::path expected[] = {link(0), dir_ / "grammar.litertlm", link(1),
                               link(2)};
  for (size_t i = 0; i < std::size(inputs); ++i) {
    SCOPED_TRACE(inputs[i]);
    litert::lm::standin::ResetJournal();
    LiteRtModel* model = Create(inputs[i]);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(GetJournal().engines.size(), 1u);
    EXPECT_EQ(GetJournal().engines[0].model_path, Utf8Path(expected[i]));
    EXPECT_EQ(TakeLines(), std::vector<std::string>{
                               "V [kestrel-grammar] Engine created for: " +
                               Utf8Path(expected[i])});
    ReleaseLiteRtModel(model);
  }
  // The links are hard links to their models and stay after release:
  // grammar.bin has two of them.
  const DWORD link_counts[] = {3, 2, 3};
  for (int n : {0, 1, 2}) {
    HANDLE file = Open(Utf8Path(link(n)));
    BY_HANDLE_FILE_INFORMATION info = {};
    EXPECT_TRUE(::GetFileInformationByHandle(file, &info));
    EXPECT_EQ(info.nNumberOfLinks, link_counts[n]) << n;
    ::CloseHandle(file);
  }
  std::ifstream replaced(link(2), std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(replaced)),
                   std::istreambuf_iterator<char>());
  EXPECT_EQ(text, json);
  // Three links were made, numbered 0 to 2, so the next number is 3; the model used in place did
  // not count.
  EXPECT_EQ(NextModelLinkNumber(), 3u);
}

TEST_F(KestrelModelCreationTest, FinalPathOfAnOpenFile) {
  const std::string path = WriteModel("final.bin", "x");
  HANDLE file = Open(path);
  std::string final_path = internal::FinalPathOfPlatformFile(file);
  ::CloseHandle(file);
  EXPECT_NE(final_path.substr(0, 4), "\\\\?\\");
  EXPECT_EQ(base::FilePath::FromUTF8Unsafe(final_path).BaseName().value(),
            L"final.bin");
  ASSERT_GE(final_path.size(), 3u);
  EXPECT_EQ(final_path.substr(1, 2), ":\\");
  EXPECT_EQ(internal::FinalPathOfPlatformFile(INVALID_HANDLE_VALUE), "");
}

// A descriptor number that is free now: the C runtime hands out the
// lowest.
int LowestFreeDescriptor(const std::string& path) {
  // Opens and closes at once, only to learn the number. The file has to exist, or the result is
  // -1.
  int fd = _wopen(base::FilePath::FromUTF8Unsafe(path).value().c_str(),
                  _O_RDONLY | _O_BINARY);
  _close(fd);
  return fd;
}

// Models given as open handles reach the runtime as C descriptors, and each settings object gets
// its own pair for model and cache. A retry on the CPU builds a second settings object, so those
// cases expect 2 settings and 4 descriptors. All of them must be closed again, whether creation
// succeeds or fails.
TEST_F(KestrelModelCreationTest, FileModeClosesEveryDescriptor) {
  const std::string good =
      WriteModel("good.bin", R"({"litertlm_standin": 1, "smoke_reply": "ok"})");
  const std::string bad_smoke =
      WriteModel("bad.bin", R"({"litertlm_standin": 1, "smoke_reply": ""})");
  const std::string refused = WriteModel(
      "refused.bin",
      R"({"litertlm_standin": 1, "fail": {"engine_create": ["cpu", "gpu"]}})");
  struct Case {
    const char* label;
    const std::string* model;
    std::vector<std::string> switches;
    bool created;
    size_t settings;
  } cases[] = {
      {"cpu", &good, {}, true, 1},
      {"tentative gpu kept", &good, {"kestrel-local-ai-gpu-auto"}, true, 1},
      {"smoke test fails, cpu retry",
       &bad_smoke,
       {"kestrel-local-ai-gpu-auto"},
       true,
       2},
      {"every engine refused", &refused, {"kestrel-local-ai-gpu"}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    base::test::ScopedCommandLine command_line(c.switches);
    internal::ResetModelCreationStateForTesting();
    litert::lm::standin::ResetJournal();
    TakeLines();
    // Measured before the creation. The Windows handles opened next take no C descriptor number,
    // so the creation's first descriptor gets exactly this one, and the success line must name it.
    const int free_before = LowestFreeDescriptor(good);
    HANDLE file = Open(*c.model);
    HANDLE cache = Open(Utf8Path(dir_ / "cache"), /*write=*/true);
    LiteRtModel* model = Create("", file, cache);
    EXPECT_EQ(model != nullptr, c.created);
    litert::lm::standin::Journal journal = GetJournal();
    ASSERT_EQ(journal.settings.size(), c.settings);
    for (const auto& settings : journal.settings) {
      EXPECT_EQ(settings.model_path, "");
      EXPECT_GE(settings.model_fd, 0);
    }
    for (const auto& engine : journal.engines) {
      EXPECT_GE(engine.weight_cache_fd, 0);
      EXPECT_EQ(engine.cache_dir, "");
    }
    // Model and cache descriptors for every settings object.
    EXPECT_EQ(journal.descriptors_received.size(), 2 * c.settings);
    // Checked while the model is still alive: the descriptors are not held until release.
    EXPECT_EQ(OpenDescriptorCount(), 0);
    std::vector<std::string> lines = TakeLines();
    ASSERT_FALSE(lines.empty());
    if (c.created) {
      // The creation's own descriptor is closed, and its number was the
      // lowest free one.
      EXPECT_EQ(lines.back(), "V [kestrel-grammar] Engine created (fd " +
                                  std::to_string(free_before) + ").");
    } else {
      EXPECT_EQ(lines.back(),
                "E [kestrel-grammar] litert_lm_engine_create failed.");
    }
    // Getting the same number again shows that nothing opened during the creation still occupies
    // it; a leaked descriptor would push the result higher.
    EXPECT_EQ(LowestFreeDescriptor(good), free_before);
    EXPECT_EQ(_get_osfhandle(free_before), -1);
    // In the refused case the model is null, so this also relies on release accepting null.
    ReleaseLiteRtModel(model);
    // The engine's own handles stay the engine's.
    DWORD flags = 0;
    // The query succeeds only on an open handle, so it shows that neither creation nor release
    // closed what the caller passed in. That is why the test still closes both itself.
    EXPECT_TRUE(::GetHandleInformation(file, &flags));
    EXPECT_TRUE(::GetHandleInformation(cache, &flags));
    ::CloseHandle(file);
    ::CloseHandle(cache);
  }
}

// Covers the cache handle's route: WeightCachePathFor names the file, the test opens it, and
// creation passes it to the engine as a descriptor with an empty cache_dir. One handle serves all
// three creations, since none of them takes it over.
TEST_F(KestrelModelCreationTest, WeightCache) {
  const std::string path =
      WriteModel("grammar.litertlm", R"({"litertlm_standin": 1})");
  std::ofstream(dir_ / "grammar.litertlm.xnnpack_cache_1_1") << "stale";
  std::ofstream(dir_ / "other.litertlm.xnnpack_cache_1_1") << "other";

  // The engine names the cache beside the model, opens it and hands its
  // handle on.
  base::FilePath cache_path =
      WeightCachePathFor(base::FilePath::FromUTF8Unsafe(path));
  ASSERT_FALSE(cache_path.empty());
  EXPECT_FALSE(fs::exists(dir_ / "grammar.litertlm.xnnpack_cache_1_1"));
  EXPECT_TRUE(fs::exists(dir_ / "other.litertlm.xnnpack_cache_1_1"));
  HANDLE cache = Open(cache_path.AsUTF8Unsafe(), /*write=*/true);
  LiteRtModel* model = Create(path, INVALID_HANDLE_VALUE, cache);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(GetJournal().engines.size(), 1u);
  EXPECT_GE(GetJournal().engines[0].weight_cache_fd, 0);
  EXPECT_EQ(GetJournal().engines[0].cache_dir, "");
  ReleaseLiteRtModel(model);

  // Turned off by the switch or by the engine's flag: ":nocache", and the
  // cache handle is not passed on.
  for (bool by_switch : {true, false}) {
    SCOPED_TRACE(by_switch ? "switch" : "flag");
    std::vector<std::string> switches;
    if (by_switch) {
      switches.push_back("kestrel-local-ai-disable-weight-cache");
    } else {
      SetWeightCacheDisabled();
    }
    base::test::ScopedCommandLine command_line(switches);
    litert::lm::standin::ResetJournal();
    model = Create(path, INVALID_HANDLE_VALUE, cache);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(GetJournal().engines.size(), 1u);
    EXPECT_EQ(GetJournal().engines[0].cache_dir, ":nocache");
    // -1 means that no cache descriptor was given. The model comes by path here, so the journal
    // shows no descriptors at all.
    EXPECT_EQ(GetJournal().engines[0].weight_cache_fd, -1);
    EXPECT_TRUE(GetJournal().descriptors_received.empty());
    ReleaseLiteRtModel(model);
  }
  ::CloseHandle(cache);
  TakeLines();
}

}  // namespace
}  // namespace on_device_model::kestrel
