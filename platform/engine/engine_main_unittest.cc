/*
 * Drives the engine through its exported entry, with command lines and files as a real child
 * process would get them. SetUp() finds the entry and makes a temporary folder, Write() puts
 * models and requests there, and Main() turns a list of arguments into argc and argv. RunService()
 * joins these into one round trip: request file in, exit code and parsed response file out. The
 * models are small JSON files that describe their replies, so the expected text is known in
 * advance.
 */
#include "engine/engine_main.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json/json_reader.h"
#include "base/values.h"
#include "gtest/gtest.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// The engine library as the browser starts it: on Windows the DLL is
// loaded and its export looked up; elsewhere it is linked in.
class EngineMainTest : public testing::Test {
 protected:
  void SetUp() override {
    // The fixture's address keeps the folder apart from those of other fixtures alive in this
    // process.
    dir_ = std::filesystem::temp_directory_path() /
           ("kestrel_engine_test_" +
            std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
#if defined(_WIN32)
    wchar_t exe[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    ASSERT_GT(length, 0u);
    // The DLL is looked up beside the test program, so the result does not depend on the current
    // directory.
    std::filesystem::path dll =
        std::filesystem::path(exe).parent_path() / KESTREL_ENGINE_DLL;
    library_ = LoadLibraryW(dll.c_str());
    ASSERT_NE(library_, nullptr) << dll.string();
    main_ = reinterpret_cast<KestrelEngineMainFunction>(
        reinterpret_cast<void*>(GetProcAddress(library_, "KestrelEngineMain")));
#else
    main_ = &KestrelEngineMain;
#endif
    ASSERT_NE(main_, nullptr);
  }

  // Also runs when an assertion in SetUp() has failed, which is why library_ may still be null
  // here.
  void TearDown() override {
#if defined(_WIN32)
    if (library_) {
      FreeLibrary(library_);
    }
#endif
    // With an error code remove_all() does not throw, so a file that cannot be removed does not
    // fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path Write(const std::string& name,
                              const std::string& text) {
    std::filesystem::path path = dir_ / name;
    // Binary mode keeps line ends as given. The temporary stream closes at the end of the
    // statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // The pointers in argv borrow the strings in `args`, which therefore have to outlive the call.
  // No null pointer ends the array; the entry relies on argc.
  int Main(const std::vector<base::CommandLine::StringType>& args) {
    std::vector<const base::CommandLine::CharType*> argv;
    for (const auto& arg : args) {
      argv.push_back(arg.c_str());
    }
    return main_(static_cast<int>(argv.size()), argv.data());
  }

  // Runs the on-device model service on one request; returns the response.
  std::optional<base::Value::Dict> RunService(
      const std::string& request,
      const base::CommandLine::StringType& extra = {},
      int* exit_code = nullptr) {
    std::filesystem::path request_path = Write("request.json", request);
    std::filesystem::path response_path = dir_ / "response.json";
    std::vector<base::CommandLine::StringType> args = {
        Native("engine"), Native("--type=on-device-model"),
        Native("--request=") + request_path.native(),
        Native("--response=") + response_path.native()};
    if (!extra.empty()) {
      args.push_back(extra);
    }
    int code = Main(args);
    if (exit_code) {
      *exit_code = code;
    }
    // Read whatever the exit code was, because a failed run also reports its error in the
    // response.
    std::ifstream in(response_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return base::JSONReader::ReadDict(text.str());
  }

  static std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Widens character by character on Windows, which is right for ASCII only; paths are therefore
  // appended in their native form instead.
  static base::CommandLine::StringType Native(const std::string& ascii) {
    return base::CommandLine::StringType(ascii.begin(), ascii.end());
  }

  // Writes the model file and returns its path ready to be pasted into a JSON string: each
  // backslash is doubled, so C:\\t in the JSON text stands for the path C:\t.
  std::string ModelPath() {
    std::string path = Write("model.litertlm",
                             R"({"litertlm_standin": 1, "chunk_bytes": 5,
                  "reasoning": "thinking", "byte_level": true,
                  "byte_level_gap": true,
                  "replies": [{"when": "capital", "reply": "Paris, s\u00fbr."}]})")
                           .string();
    std::string escaped;
    for (char c : path) {
      if (c == '\\') {
        escaped += "\\\\";
      } else {
        escaped += c;
      }
    }
    return escaped;
  }

  std::filesystem::path dir_;
  KestrelEngineMainFunction main_ = nullptr;
#if defined(_WIN32)
  HMODULE library_ = nullptr;
#endif
};

TEST_F(EngineMainTest, OnDeviceModelServiceStreamsAnAnswer) {
  int code = -1;
  // Starts at a value the test does not expect, so a code that was never stored cannot pass for
  // success.
  std::optional<base::Value::Dict> response =
      RunService(R"({"model_path": ")" + ModelPath() + R"(",
          "input": [{"token": 0}, {"text": "Be brief."}, {"token": 2},
                    {"text": "What is the capital of France?"},
                    {"token": 3}, {"token": 1}]})",
                 {}, &code);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(response->FindBool("ok"), true);
  // The reasoning block is hidden and the byte-level text decoded.
  EXPECT_EQ(*response->FindString("text"), "Paris, s\xC3\xBBr.");
  // The answer is 12 bytes in UTF-8 and the model sets chunk_bytes to 5, so it should not arrive
  // in one piece.
  EXPECT_GT(response->FindList("chunks")->size(), 1u);
  EXPECT_EQ(response->FindInt("final_records"), 1);
}

// --v and --log-file: the backend's verbose lines, the prompt path among
// them, go to the log file.
TEST_F(EngineMainTest, VerboseLogFileNamesThePromptPath) {
  std::string model_path;
  for (char c : Write("chat.litertlm", R"({
      "litertlm_standin": 1, "default_reply": "fine",
      "chat_template": "{% for m in messages %}[{{ m.role }}] {{ m.content }}\n{% endfor %}[assistant]"})")
                    .string()) {
    // Doubles backslashes for the JSON below, as ModelPath() does.
    model_path += c == '\\' ? std::string("\\\\") : std::string(1, c);
  }
  std::filesystem::path request =
      Write("chat.json",
            R"({"model_path": ")" + model_path +
                R"(", "input": [{"token": 2}, {"text": "How are you?"}]})");
  std::filesystem::path log = dir_ / "engine.log";
  std::filesystem::path response = dir_ / "chat_response.json";
  // Calls Main() directly because RunService() takes just one extra switch and this run needs two.
  ASSERT_EQ(Main({Native("engine"), Native("--type=on-device-model"),
                  Native("--request=") + request.native(),
                  Native("--response=") + response.native(), Native("--v=1"),
                  Native("--log-file=") + log.native()}),
            0);
  const std::string text = ReadFileText(log);
  // The template turns the one user message into "[user] How are you?", a newline and
  // "[assistant]": 19 + 1 + 11 = 31 characters, the len in the log line.
  EXPECT_NE(text.find("[kestrel-local-ai] prefill path: jinja turns=1 len=31 "
                      "head=\"[user] How are you?\n[assistant]\""),
            std::string::npos)
      << text;
  EXPECT_NE(ReadFileText(response).find("\"text\":\"fine\""),
            std::string::npos);
}

TEST_F(EngineMainTest, FakeTableAndFailures) {
  // No file named "unused" is written, so an answer shows that the feature switch reached the
  // service and replaced the real model.
  std::optional<base::Value::Dict> fake =
      RunService(R"({"model_path": "unused", "input": [{"text": "hi"}]})",
                 Native("--enable-features=UseFakeDidiveML"));
  ASSERT_TRUE(fake.has_value());
  EXPECT_EQ(*fake->FindString("text"), "Fake response: hi");

  // A model that cannot be created gives both exit code 1 and a response with the reason, so the
  // caller need not guess from the code.
  int code = -1;
  std::optional<base::Value::Dict> missing = RunService(
      R"({"model_path": "missing.litertlm", "input": []})", {}, &code);
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(code, 1);
  EXPECT_EQ(missing->FindBool("ok"), false);
  EXPECT_EQ(*missing->FindString("error"), "model creation failed");

  // An unknown type and an absent one, which reads as an empty string, both end in the entry's
  // error return.
  EXPECT_EQ(Main({Native("engine"), Native("--type=renderer")}), 1);
  EXPECT_EQ(Main({Native("engine")}), 1);
}

}  // namespace
