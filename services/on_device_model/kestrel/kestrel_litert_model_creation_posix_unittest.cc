#include "services/on_device_model/kestrel/kestrel_litert_model_creation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "base/environment.h"
#include "base/logging.h"
#include "base/test/scoped_command_line.h"
#include "gtest/gtest.h"
#include "litert_lm/runtime/standin.h"
#include "services/on_device_model/kestrel/kestrel_litert_model_choices.h"
#include "services/on_device_model/kestrel/test/kestrel_model_files.h"

// The same creation steps over the POSIX calls (the Windows test runs the
// whole backend matrix under Wine).
namespace on_device_model::kestrel {
namespace {

namespace fs = std::filesystem;
using litert::lm::standin::GetJournal;

// Guards g_lines and the vector it points to, since a log message may come from any thread.
std::mutex g_lock;
std::vector<std::string>* g_lines = nullptr;

// Stores the message without its prefix and without the newline that ends it. The "bound OK" line
// is dropped, so the expected lists need not allow for it. Returning true marks the message as
// handled, which keeps it out of the normal log output.
bool Capture(logging::LogSeverity severity,
             const char* file,
             int line,
             size_t message_start,
             const std::string& text) {
  std::string message = text.substr(message_start);
  message.pop_back();
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_lines && message.find("bound OK") == std::string::npos) {
    g_lines->push_back(message);
  }
  return true;
}

class KestrelModelCreationPosixTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = files_.path();
    fs::create_directories(dir_ / "tmp");
    fs::create_directories(dir_ / "module");
    // Kept as an optional, so TearDown can tell an unset variable from an empty one and restore
    // either.
    saved_tmpdir_ = base::Environment::GetVar("TMPDIR");
    base::Environment::SetVar("TMPDIR", (dir_ / "tmp").string());
    module_dir_ = base::FilePath((dir_ / "module").string());
    internal::SetModuleDirForTesting(&module_dir_);
    // Starts the link counter at 0 again, which the link names in LinksAndFileMode rely on.
    internal::ResetModelCreationStateForTesting();
    litert::lm::standin::ResetJournal();
    saved_vlog_ = logging::GetVlogLevel();
    // The lines on backend choice and engine creation are VLOG(1) and would not reach Capture at
    // level 0.
    logging::SetVlogLevel(1);
    {
      std::lock_guard<std::mutex> hold(g_lock);
      g_lines = &lines_;
    }
    saved_handler_ = logging::GetLogMessageHandler();
    logging::SetLogMessageHandler(&Capture);
  }

  void TearDown() override {
    // The handler goes first and g_lines second, so no message is written to lines_ once the
    // fixture is being destroyed.
    logging::SetLogMessageHandler(saved_handler_);
    {
      std::lock_guard<std::mutex> hold(g_lock);
      g_lines = nullptr;
    }
    logging::SetVlogLevel(saved_vlog_);
    internal::SetModuleDirForTesting(nullptr);
    internal::ResetModelCreationStateForTesting();
    EXPECT_EQ(litert::lm::standin::OpenDescriptorCount(), 0);
    if (saved_tmpdir_) {
      base::Environment::SetVar("TMPDIR", *saved_tmpdir_);
    } else {
      base::Environment::UnSetVar("TMPDIR");
    }
  }

  std::string WriteModel(const std::string& name, const std::string& json) {
    return files_.Write(name, json);
  }

  // The data and descriptor live only for this call. That is enough, because the model keeps just
  // plain values from the descriptor. A file of -1 is invalid on POSIX and means that only the
  // path counts.
  LiteRtModel* Create(const char* path, int file = -1) {
    DidiveMLModelData data = test::ModelDataForPath(path);
    data.weights_file = file;
    DidiveMLModelDescriptor descriptor = {};
    descriptor.model_data = &data;
    return CreateLiteRtModel(&descriptor);
  }

  std::vector<std::string> TakeLines() {
    std::lock_guard<std::mutex> hold(g_lock);
    // Moving out empties lines_, so the next call returns only what was logged since.
    return std::move(lines_);
  }

  test::ScopedModelDir files_{"kestrel_creation"};
  fs::path dir_;
  base::FilePath module_dir_;
  std::optional<std::string> saved_tmpdir_;
  int saved_vlog_ = 0;
  logging::LogMessageHandlerFunction saved_handler_ = nullptr;
  std::vector<std::string> lines_;
};

TEST_F(KestrelModelCreationPosixTest, LinksAndFileMode) {
  const std::string bin =
      WriteModel("grammar.bin", R"({"litertlm_standin": 1})");
  const std::string pid = std::to_string(::getpid());
  for (int n : {0, 1}) {
    const std::string link = (dir_ / "tmp" /
                              ("kestrel_grammar_model_" + pid + "_" +
                               std::to_string(n) + ".litertlm"))
                                 .string();
    ReleaseLiteRtModel(Create(bin.c_str()));
    EXPECT_EQ(TakeLines(),
              std::vector<std::string>{
                  "[kestrel-grammar] Engine created for: " + link});
    struct stat st = {};
    ASSERT_EQ(::stat(link.c_str(), &st), 0);
    // The links outlive their models: the file itself plus link 0 makes 2 names, and link 1 makes
    // 3.
    EXPECT_EQ(st.st_nlink, n == 0 ? 2u : 3u);
  }

  // File mode: the creation's descriptor is closed again.
  const int file = ::open(bin.c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  // dup() returns the lowest free number, so this is the number that the creation's own duplicate
  // will get.
  const int free_before = ::dup(file);
  ::close(free_before);
  LiteRtModel* model = Create(nullptr, file);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(TakeLines(),
            std::vector<std::string>{"[kestrel-grammar] Engine created (fd " +
                                     std::to_string(free_before) + ")."});
  // Getting the same number again proves that the creation closed its duplicate, even though the
  // model is still alive.
  const int free_after = ::dup(file);
  EXPECT_EQ(free_after, free_before);
  ::close(free_after);
  ::close(file);
  ReleaseLiteRtModel(model);
}

// The module folder is empty, so each library fails with ENOENT. Creation must then go straight to
// one CPU engine, with no GPU attempt in the journal.
TEST_F(KestrelModelCreationPosixTest, MissingGpuLibrariesFallBackToCpu) {
  base::test::ScopedCommandLine command_line({"kestrel-local-ai-gpu-auto"});
  const std::string path =
      WriteModel("m.litertlm", R"({"litertlm_standin": 1})");
  ReleaseLiteRtModel(Create(path.c_str()));
  const std::string gpu_dir =
      (dir_ / "module" / "kestrel_local_ai_gpu").string();
  std::vector<std::string> expected = {
      "[kestrel-grammar] GPU backend tentative (--kestrel-local-ai-gpu-auto); "
      "will smoke-test."};
  for (const char* library : kGpuRuntimeLibraries) {
    expected.push_back("[kestrel-grammar] GPU: preload FAILED " + gpu_dir +
                       "/" + library + " : err=" + std::to_string(ENOENT));
  }
  expected.push_back(
      "[kestrel-grammar] GPU runtime libs incomplete; falling back to CPU "
      "backend.");
  expected.push_back("[kestrel-grammar] Engine created for: " + path);
  EXPECT_EQ(TakeLines(), expected);
  EXPECT_EQ(GetJournal().engines.size(), 1u);
  EXPECT_EQ(GetJournal().engines[0].backend, "cpu");
  // Missing files are no proof against the GPU, so a later creation may try it again.
  EXPECT_FALSE(GpuProvedUnusable());
  // The variable is set before loading and remains after the failure.
  EXPECT_EQ(base::Environment::GetVar("KESTREL_LOCAL_AI_GPU_DIR"), gpu_dir);
}

}  // namespace
}  // namespace on_device_model::kestrel
