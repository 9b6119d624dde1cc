// Generation through the model interface table and the stand-in runtime:
// prompt building on its three paths, the streamed decode on the runtime's
// thread, and the single final record of every call.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/logging.h"
#include "gtest/gtest.h"
#include "litert_lm/runtime/standin.h"
#include "services/on_device_model/kestrel/kestrel_litert_didive_ml_api.h"
#include "services/on_device_model/kestrel/kestrel_litert_prompt.h"
#include "services/on_device_model/kestrel/test/kestrel_input_pieces.h"
#include "services/on_device_model/kestrel/test/kestrel_model_files.h"

namespace on_device_model::kestrel {
namespace {

namespace standin = litert::lm::standin;

using test::Text;
using test::Token;

using test::GenerateOutput;
using test::OutputTo;

// The backend's log lines, taken from the log while a test runs.
class LogCapture {
 public:
  // Handle is a plain function pointer with no object behind it, so the captured lines live in
  // statics and only one LogCapture can be active at a time: a second one would clear the first
  // one's lines and, when destroyed, remove the handler for both. The verbosity is raised to 1 so
  // that verbose level 1 messages reach the handler too.
  LogCapture() {
    std::lock_guard<std::mutex> hold(lock_);
    lines_.clear();
    saved_vlog_ = logging::GetVlogLevel();
    logging::SetVlogLevel(1);
    logging::SetLogMessageHandler(&Handle);
  }
  ~LogCapture() {
    // The handler goes first, so nothing is collected once the capture ends. It is set to none,
    // not to whatever handler was there before.
    logging::SetLogMessageHandler(nullptr);
    logging::SetVlogLevel(saved_vlog_);
  }

  // Lines that contain `text`.
  std::vector<std::string> Find(const std::string& text) const {
    // Handle runs on whichever thread logs, so reading the lines needs the same lock as adding
    // them.
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> found;
    for (const std::string& line : lines_) {
      if (line.find(text) != std::string::npos) {
        found.push_back(line);
      }
    }
    return found;
  }

  // The path named by the one "prefill path:" line, or "" when there is
  // not exactly one.
  std::string PrefillPath() const {
    std::vector<std::string> lines = Find("[kestrel-local-ai] prefill path: ");
    // Two generate calls under one capture log two path lines and give "", so a test has to read
    // the path before it generates again.
    if (lines.size() != 1) {
      return std::string();
    }
    const std::string& line = lines[0];
    // The 6 is the length of "path: ". A line with "prefill path: jinja turns=2" gives "jinja",
    // the word up to the next space. With no space after it the count is huge and substr stops at
    // the end of the line.
    size_t begin = line.find("path: ") + 6;
    return line.substr(begin, line.find(' ', begin) - begin);
  }

 private:
  static bool Handle(logging::LogSeverity severity,
                     const char* file,
                     int line,
                     size_t message_start,
                     const std::string& str) {
    std::lock_guard<std::mutex> hold(lock_);
    // The text before message_start is the logger's own prefix, so searches see only the message,
    // with its trailing newline still on it. Returning true marks the message as handled and keeps
    // it out of the normal log output.
    lines_.push_back(str.substr(message_start));
    return true;
  }

  static std::mutex lock_;
  static std::vector<std::string> lines_;
  int saved_vlog_ = 0;
};

std::mutex LogCapture::lock_;
std::vector<std::string> LogCapture::lines_;

// Every test runs against the real interface table with the default constraint functions
// installed, and must destroy each session and model it creates, because TearDown compares the
// count of live runtime objects with the one taken in SetUp.
class KestrelGenerationTest : public testing::Test {
 protected:
  void SetUp() override {
    standin::ResetJournal();
    // The host block has to be saved before SetConstraintFns replaces its functions, otherwise
    // TearDown would put the test's own functions back.
    saved_host_ = GetHostCallbackBlock();
    api_.SetConstraintFns(DidiveMLDefaultConstraintFns());
    live_before_ = standin::LiveObjectCount();
  }
  void TearDown() override {
    api_.SetConstraintFns(&saved_host_.fns);
    // An ASSERT that leaves a test early skips its destroy calls, so this check can fail as a
    // consequence of the first failure and not as a separate leak.
    EXPECT_EQ(standin::LiveObjectCount(), live_before_);
  }

  // Slot 9 on a stand-in model file holding `json`, with the descriptor's
  // backend kind and performance hint.
  DidiveMLModel CreateModel(const std::string& json,
                            uint32_t backend_kind = 0,
                            uint32_t performance_hint = 0) {
    // The counter gives each model of a test its own file, model_0.litertlm, model_1.litertlm and
    // so on, so a loop that creates several models does not write over an earlier one.
    const std::string path = files_.Write(
        "model_" + std::to_string(next_model_++) + ".litertlm", json);
    DidiveMLModelData data = test::ModelDataForPath(path.c_str());
    DidiveMLModelDescriptor descriptor = {};
    descriptor.backend_kind = backend_kind;
    descriptor.performance_hint = performance_hint;
    // The descriptor points at a local, so it is valid only for the create call below.
    descriptor.model_data = &data;
    descriptor.top_k = 128;
    return api_.SessionCreateModel(&descriptor);
  }

  // Slots 17 and 10.
  DidiveMLSession NewSession(DidiveMLModel model,
                             const std::vector<DidiveMLInputPiece>& input) {
    DidiveMLSession session = api_.CreateSession(model, nullptr);
    // An empty list skips the append altogether, which leaves the session in its never appended
    // state. That is a case of its own in PromptPaths, separate from an append that brings no
    // text.
    if (!input.empty()) {
      DidiveMLAppendOptions append = {input.data(), input.size(), 0, {}};
      EXPECT_TRUE(api_.SessionAppend(session, &append));
    }
    return session;
  }

  // Slot 11.
  bool Generate(DidiveMLSession session,
                GenerateOutput* output,
                uint32_t max_output_tokens = 0,
                DidiveMLConstraint constraint = nullptr) {
    DidiveMLGenerateOptions options = {};
    options.max_output_tokens = max_output_tokens;
    options.constraint = constraint;
    options.output_fn = OutputTo(output);
    // The flag is up exactly as long as the blocking call runs. The streaming test relies on it
    // when it checks that no chunk was recorded outside the call.
    output->caller_waiting = true;
    bool ok = api_.SessionGenerate(session, &options);
    output->caller_waiting = false;
    return ok;
  }

  const DidiveMLAPI& api_ = KestrelDidiveMlApiTable();
  test::ScopedModelDir files_{"kestrel_generation_test"};
  HostCallbackBlock saved_host_;
  int live_before_ = 0;
  int next_model_ = 0;
};

// Slots 9, 17, 10 and 11 end to end: the chunks arrive on the runtime's
// decode thread while the caller waits inside slot 11, the final record
// on the caller's thread after them, the reasoning hidden and the
// byte-level text decoded.
TEST_F(KestrelGenerationTest, StreamsOnTheDecodeThreadWhileTheCallerWaits) {
  LogCapture log;
  // The reply is chosen by the rendered user turn, so it also shows that the template ran. As
  // UTF-8 it is 12 bytes with the two-byte character at offsets 8 and 9, so a cut after every
  // third byte would fall inside that character.
  DidiveMLModel model = CreateModel(R"({"litertlm_standin": 1,
      "chunk_bytes": 3, "reasoning": "Let me think.", "byte_level": true,
      "byte_level_gap": true,
      "chat_template": "{% for m in messages %}<|{{ m.role }}|>{{ m.content }}\n{% endfor %}<|assistant|>",
      "replies": [{"when": "<|user|>Capital of France?",
                   "reply": "Paris, s\u00fbr."}]})");
  ASSERT_NE(model, nullptr);
  DidiveMLSession session =
      NewSession(model, {Token(kDidiveMLTokenSystem), Text("Be brief."),
                         Token(kDidiveMLTokenUser), Text("Capital of France?"),
                         Token(kDidiveMLTokenEnd)});
  GenerateOutput output;
  ASSERT_TRUE(Generate(session, &output));

  // The chunks are compared joined, so the test does not depend on where the stream is cut. The
  // reasoning text must not appear anywhere in the result.
  EXPECT_EQ(output.Joined(), "Paris, s\xC3\xBBr.");
  EXPECT_GT(output.chunks.size(), 1u);
  EXPECT_EQ(output.finals, 1);
  EXPECT_FALSE(output.bad_record);
  EXPECT_FALSE(output.chunk_outside_call);
  // The check for more than one chunk above keeps this loop from passing with nothing to look at.
  for (std::thread::id id : output.chunk_threads) {
    EXPECT_NE(id, std::this_thread::get_id());
  }
  EXPECT_EQ(output.final_thread, std::this_thread::get_id());

  standin::Journal journal = standin::GetJournal();
  ASSERT_EQ(journal.prefill_texts.size(), 1u);
  EXPECT_EQ(journal.prefill_texts[0],
            "<|system|>Be brief.\n<|user|>Capital of France?\n<|assistant|>");
  ASSERT_EQ(journal.sessions.size(), 1u);
  // The prompt already carries the template's role markers, so the runtime must not wrap it in its
  // own template a second time.
  EXPECT_FALSE(journal.sessions[0].apply_prompt_template);
  EXPECT_EQ(log.PrefillPath(), "jinja");
  // The length is 20 bytes for the system line, 27 for the user line and 13 for the assistant
  // marker, 60 together. The end token opens no turn, hence turns=2.
  EXPECT_EQ(log.Find("turns=2 len=60 head=\"<|system|>Be brief.\n").size(), 1u);

  // The session was made from the model, so it is destroyed first.
  api_.DestroySession(session);
  api_.DestroyModel(model);
}

// Distinct sessions of one model generate on two threads at once.
TEST_F(KestrelGenerationTest, TwoSessionsOfOneModelAtOnce) {
  DidiveMLModel model = CreateModel(R"({"litertlm_standin": 1,
      "chunk_bytes": 2, "reasoning": "r",
      "prompt_affixes": ["<s>", "</s>", "<u>", "</u>", "<m>", "</m>"]})");
  ASSERT_NE(model, nullptr);
  DidiveMLSession first = NewSession(model, {Text("one")});
  DidiveMLSession second = NewSession(model, {Text("two")});
  GenerateOutput first_output;
  GenerateOutput second_output;
  bool first_ok = false;
  bool second_ok = false;
  // The thread writes first_ok and first_output by reference. They may be read only after join,
  // which also makes those writes visible here.
  std::thread other([&] { first_ok = Generate(first, &first_output); });
  second_ok = Generate(second, &second_output);
  other.join();
  EXPECT_TRUE(first_ok);
  EXPECT_TRUE(second_ok);
  EXPECT_EQ(first_output.Joined(), "Echo: <u>one</u><m>");
  EXPECT_EQ(second_output.Joined(), "Echo: <u>two</u><m>");
  EXPECT_EQ(first_output.finals, 1);
  EXPECT_EQ(second_output.finals, 1);
  api_.DestroySession(first);
  api_.DestroySession(second);
  api_.DestroyModel(model);
}

// Which path builds the prompt, and each fallback.
TEST_F(KestrelGenerationTest, PromptPaths) {
  // These fragments are spliced into the model's JSON as they stand. In the raw strings \n remains
  // a backslash and an n, which the JSON parser turns into a newline.
  const std::string affixes =
      R"("prompt_affixes": ["<s>", "</s>", "<u>", "</u>", "<m>", "</m>"])";
  const std::string empty_affixes =
      R"("prompt_affixes": ["", "", "", "", "", ""])";
  const std::string good_template =
      std::string(R"("chat_template": ")") +
      R"({% for m in messages %}[{{ m.role }}:{{ m.content }}]{% endfor %})" +
      R"({% if add_generation_prompt %}[assistant:{% endif %})" +
      R"({% if not enable_thinking %}<think>\n\n</think>\n\n{% endif %}")";
  // This template has a loop with nothing to loop over and fails with an error, while the next one
  // is valid but renders to nothing. Both lead to the affixes, and only the error is logged.
  const std::string broken_template = R"("chat_template": "{% for m in %}")";
  const std::string empty_template =
      R"("chat_template": "{% if false %}x{% endif %}")";
  // In the flattened form each role token here becomes a newline, so these eight pieces read
  // "\nS\nQ\nA\nR". The case with only an end and a tool call token gives "\n\n" by the same rule,
  // which is not empty and so is still prefilled.
  const std::vector<DidiveMLInputPiece> conversation = {
      Token(kDidiveMLTokenSystem), Text("S"),
      Token(kDidiveMLTokenUser),   Text("Q"),
      Token(kDidiveMLTokenModel),  Text("A"),
      Token(kDidiveMLTokenUser),   Text("R")};
  // The marker stays in the user's text and also closes the thinking block in advance, as an empty
  // pair of think tags at the end of the prompt.
  const std::vector<DidiveMLInputPiece> no_think = {
      Token(kDidiveMLTokenUser), Text("Q /no_think"), Token(kDidiveMLTokenEnd)};
  // Each case pairs the model's JSON fragment and the appended pieces with the path that must be
  // logged, the exact prefilled text, and whether a template error must be logged on the way.
  struct Case {
    const char* name;
    std::string model;
    std::vector<DidiveMLInputPiece> input;
    std::string path;
    // Prefilled text; nullopt: no prefill at all.
    std::optional<std::string> prefill;
    bool render_failure_logged;
  } cases[] = {
      {"chat template", good_template + "," + affixes, conversation, "jinja",
       "[system:S][user:Q][assistant:A][user:R][assistant:", false},
      {"chat template with /no_think renders without thinking", good_template,
       no_think, "jinja",
       "[user:Q /no_think][assistant:<think>\n\n</think>\n\n", false},
      {"affixes", affixes, conversation, "affix",
       "<s>S</s><u>Q</u><m>A</m><u>R</u><m>", false},
      {"affixes with /no_think", affixes, no_think, "affix",
       "<u>Q /no_think</u><m><think>\n\n</think>\n\n", false},
      {"a template that renders nothing falls back to the affixes silently",
       empty_template + "," + affixes, conversation, "affix",
       "<s>S</s><u>Q</u><m>A</m><u>R</u><m>", false},
      {"a template that fails falls back to the affixes",
       broken_template + "," + affixes, no_think, "affix",
       "<u>Q /no_think</u><m><think>\n\n</think>\n\n", true},
      {"a failed template and empty affixes leave the flattened text",
       broken_template + "," + empty_affixes, conversation, "FLATTENED",
       "\nS\nQ\nA\nR", true},
      {"neither template nor affixes", "", conversation, "FLATTENED",
       "\nS\nQ\nA\nR", false},
      {"no turns: the flattened text, whatever the model has",
       good_template + "," + affixes,
       {Token(kDidiveMLTokenEnd), Token(kDidiveMLTokenToolCall)},
       "FLATTENED",
       "\n\n",
       false},
      {"never appended: nothing is prefilled",
       good_template,
       {},
       "FLATTENED",
       std::nullopt,
       false},
      {"turns without text give an empty affix prompt, not prefilled",
       affixes,
       {Token(kDidiveMLTokenUser), Token(kDidiveMLTokenEnd)},
       "affix",
       std::nullopt,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The journal and the log start afresh for every case, since the checks below expect exactly
    // one runtime session and one path line.
    standin::ResetJournal();
    LogCapture log;
    std::string json = R"({"litertlm_standin": 1, "default_reply": "ok")";
    // The comma is added only with a fragment behind it, as a trailing comma would make the JSON
    // invalid.
    if (!c.model.empty()) {
      json += "," + c.model;
    }
    json += "}";
    DidiveMLModel model = CreateModel(json);
    ASSERT_NE(model, nullptr);
    DidiveMLSession session = NewSession(model, c.input);
    GenerateOutput output;
    EXPECT_TRUE(Generate(session, &output));
    EXPECT_EQ(output.Joined(), "ok");
    EXPECT_EQ(output.finals, 1);
    // This has to come before the second generate call, which logs another path line and would
    // make PrefillPath return "".
    EXPECT_EQ(log.PrefillPath(), c.path);

    standin::Journal journal = standin::GetJournal();
    if (c.prefill) {
      EXPECT_EQ(journal.prefill_texts, std::vector<std::string>{*c.prefill});
    } else {
      EXPECT_TRUE(journal.prefill_texts.empty());
    }
    ASSERT_EQ(journal.sessions.size(), 1u);
    // Only the flattened text goes in without role markers, so that is the one path where the
    // runtime is told to apply its own template. The never appended case counts as flattened here
    // as well.
    EXPECT_EQ(journal.sessions[0].apply_prompt_template, c.path == "FLATTENED");
    std::vector<std::string> failures =
        log.Find("[kestrel-local-ai] jinja render failed (using affixes): ");
    // Only a template that raised an error is logged. One that renders to nothing, or is absent,
    // must stay silent.
    EXPECT_EQ(failures.size(), c.render_failure_logged ? 1u : 0u);
    if (!failures.empty()) {
      // The template engine's own description follows.
      EXPECT_GT(failures[0].size(), 60u);
    }

    // The session is unchanged, so the same prompt is built again.
    GenerateOutput again;
    // A generate call neither uses up the turns nor adds the reply as a new one. The journal now
    // holds both calls, so the last entry is the one to compare.
    EXPECT_TRUE(Generate(session, &again));
    if (c.prefill) {
      EXPECT_EQ(standin::GetJournal().prefill_texts.back(), *c.prefill);
    }
    api_.DestroySession(session);
    api_.DestroyModel(model);
  }
}

// Each turn with text is wrapped in its role's pair, then the model's opening affix is added so
// that the reply continues from there. Without any text that last affix is left out too and the
// prompt is empty.
TEST(KestrelPromptTest, BuildFromAffixes) {
  // The order is system, user, model, each with its opening affix before its closing one.
  const PromptAffixes affixes = {"<s>", "</s>", "<u>", "</u>", "<m>", "</m>"};
  struct Case {
    const char* name;
    std::vector<SessionTurn> turns;
    std::string prompt;
  } cases[] = {
      {"roles take their own pair",
       {{kSessionRoleSystem, "s"},
        {kSessionRoleUser, "u"},
        {kSessionRoleModel, "m"}},
       "<s>s</s><u>u</u><m>m</m><m>"},
      {"turns without text are left out",
       {{kSessionRoleSystem, ""}, {kSessionRoleUser, "u"}},
       "<u>u</u><m>"},
      {"no text at all gives nothing", {{kSessionRoleUser, ""}}, ""},
      {"no turns gives nothing", {}, ""},
      {"/no_think in any turn",
       {{kSessionRoleSystem, "x/no_thinky"}, {kSessionRoleUser, "u"}},
       "<s>x/no_thinky</s><u>u</u><m><think>\n\n</think>\n\n"},
      {"the marker is case-sensitive",
       {{kSessionRoleUser, "/NO_THINK /no think"}},
       "<u>/NO_THINK /no think</u><m>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildPromptFromAffixes(c.turns, affixes), c.prompt) << c.name;
  }
  // Only six empty strings count as empty. A single newline in any one of them is enough to make
  // the affixes usable.
  EXPECT_TRUE(PromptAffixesEmpty({}));
  EXPECT_FALSE(PromptAffixesEmpty({"", "", "", "", "", "\n"}));
}

// ---- Failure paths ----------------------------------------------------------

LiteRtLmSession* RefuseSession(LiteRtLmEngine*, const LiteRtLmSessionConfig*) {
  return nullptr;
}

// Every way a generate call can fail ends the stream with exactly one
// final record, returns false, disposes of the constraint and leaves no
// runtime object behind, whether the call comes through slot 11 or with
// altered entry points.
TEST_F(KestrelGenerationTest, EveryFailureEndsWithOneFinalRecord) {
  // kNoSession passes a null session, kNoEngine builds the session on a model without an engine,
  // and kUnbound and kRefuseSession alter a local copy of the entry points. kNone leaves
  // everything in place and lets the model's own "fail" setting cause the failure.
  enum class Setup { kNone, kNoSession, kNoEngine, kUnbound, kRefuseSession };
  enum class Call { kWithApi, kSlot };
  // The text field is what must have been streamed before the failure. In the decode error cases
  // the first four bytes of "abcdefgh" have already gone out, so "abcd" stays delivered and the
  // final record follows it.
  struct Case {
    const char* name;
    std::string model;
    Setup setup;
    std::string text;
    // The error line, or "" for none.
    std::string error;
    // Slot 11 runs on the bound entry points, so only setups that keep them.
    Call call = Call::kWithApi;
    uint32_t backend_kind = 0;
    uint32_t performance_hint = 0;
  } cases[] = {
      {"no session", "", Setup::kNoSession, "", ""},
      {"model without an engine", "", Setup::kNoEngine, "", ""},
      {"runtime not bound", "", Setup::kUnbound, "", ""},
      {"create_session fails", "", Setup::kRefuseSession, "",
       "[kestrel-grammar] create_session failed."},
      {"prefill fails", R"("fail": {"prefill": true})", Setup::kNone, "",
       "[kestrel-grammar] prefill failed."},
      {"decode does not start", R"("fail": {"decode_start": true})",
       Setup::kNone, "",
       "[kestrel-local-ai] run_decode_async failed to start."},
      {"decode error in the stream",
       R"("chunk_bytes": 4, "fail": {"decode": "out of memory"})", Setup::kNone,
       "abcd", "[kestrel-local-ai] streaming decode ended: out of memory"},
      {"prefill fails, through the slot", R"("fail": {"prefill": true})",
       Setup::kNone, "", "[kestrel-grammar] prefill failed.", Call::kSlot, 2,
       1},
      {"decode does not start, through the slot",
       R"("fail": {"decode_start": true})", Setup::kNone, "",
       "[kestrel-local-ai] run_decode_async failed to start.", Call::kSlot, 2,
       1},
      {"decode error after the first chunk of the default size, through the "
       "slot",
       R"("fail": {"decode": "boom"})", Setup::kNone, "abcd",
       "[kestrel-local-ai] streaming decode ended: boom", Call::kSlot, 2, 1},
      {"model without an engine, through the slot", "", Setup::kNoEngine, "",
       "", Call::kSlot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    standin::ResetJournal();
    LogCapture log;
    std::string json = R"({"litertlm_standin": 1, "default_reply": "abcdefgh")";
    if (!c.model.empty()) {
      json += "," + c.model;
    }
    json += "}";
    DidiveMLModel model = CreateModel(json, c.backend_kind, c.performance_hint);
    ASSERT_NE(model, nullptr);
    // The handle given to the session is just the address of this local, so the session must be
    // destroyed before the iteration ends. The regular model is created and destroyed in this case
    // too.
    LiteRtModel no_engine;
    DidiveMLSession session =
        NewSession(c.setup == Setup::kNoEngine
                       ? reinterpret_cast<DidiveMLModel>(&no_engine)
                       : model,
                   {Text("hi")});

    // The table is bound anew for each case, so changing a field here affects neither the next
    // case nor the slots.
    LiteRtLmApi api = BindLiteRtLmApi();
    if (c.setup == Setup::kUnbound) {
      api.bound = 0;
    } else if (c.setup == Setup::kRefuseSession) {
      api.engine_create_session = &RefuseSession;
    }
    // The count is taken before the constraint is created. Equality after the call therefore means
    // that the call disposed of it, even when it failed before it reached the runtime.
    const int constraints = DidiveMLLiveConstraintCount();
    GenerateOutput output;
    DidiveMLGenerateOptions options = {};
    options.constraint = DidiveMLCreateConstraint();
    options.output_fn = OutputTo(&output);
    output.caller_waiting = true;
    if (c.call == Call::kSlot) {
      EXPECT_FALSE(api_.SessionGenerate(session, &options));
    } else {
      EXPECT_FALSE(internal::SessionGenerateWithApi(
          api,
          c.setup == Setup::kNoSession
              ? nullptr
              : reinterpret_cast<LiteRtSession*>(session),
          &options));
    }
    output.caller_waiting = false;

    EXPECT_EQ(output.finals, 1);
    EXPECT_FALSE(output.bad_record);
    EXPECT_EQ(output.Joined(), c.text);
    EXPECT_EQ(DidiveMLLiveConstraintCount(), constraints);
    if (!c.error.empty()) {
      EXPECT_EQ(log.Find(c.error).size(), 1u);
    }
    // The path is logged once the prompt has been chosen, which comes before the runtime session
    // is created. A refused session therefore still logs it, while a null session, an absent
    // engine or an unbound runtime ends the call earlier.
    const bool reaches_runtime =
        c.setup == Setup::kNone || c.setup == Setup::kRefuseSession;
    EXPECT_EQ(log.PrefillPath().empty(), !reaches_runtime);
    api_.DestroySession(session);
    api_.DestroyModel(model);
    // Configs, runtime sessions and template objects are all gone.
    EXPECT_EQ(standin::LiveObjectCount(), live_before_);
  }
}

// Without a session config entry the runtime keeps its defaults, its own
// prompt template included; without decode entries the call fails cleanly.
TEST_F(KestrelGenerationTest, MissingEntryPoints) {
  DidiveMLModel model = CreateModel(R"({"litertlm_standin": 1,
      "default_reply": "ok",
      "prompt_affixes": ["", "", "<u>", "</u>", "<m>", ""]})");
  ASSERT_NE(model, nullptr);
  DidiveMLSession session = NewSession(model, {Text("q")});
  // The session handle is the record's own address, so it can be passed to the internal entry that
  // takes altered entry points.
  auto* record = reinterpret_cast<LiteRtSession*>(session);

  LiteRtLmApi no_config = BindLiteRtLmApi();
  no_config.session_config_create = nullptr;
  GenerateOutput output;
  DidiveMLGenerateOptions options = {};
  // The limit travels in the session config. Without one it cannot reach the runtime, so the
  // journal below shows 0 although 1 was asked for.
  options.max_output_tokens = 1;
  options.output_fn = OutputTo(&output);
  EXPECT_TRUE(internal::SessionGenerateWithApi(no_config, record, &options));
  standin::Journal journal = standin::GetJournal();
  ASSERT_EQ(journal.sessions.size(), 1u);
  EXPECT_TRUE(journal.sessions[0].apply_prompt_template);
  EXPECT_EQ(journal.sessions[0].max_output_tokens, 0);
  EXPECT_EQ(output.finals, 1);

  // Without the affix entries the flattened text is prefilled.
  LiteRtLmApi no_affixes = BindLiteRtLmApi();
  // The model does have affixes, and with them the prompt would be "<u>q</u><m>". The bare "q"
  // expected below shows that they were never fetched.
  no_affixes.engine_get_prompt_affixes = nullptr;
  // Clearing the journal drops the first call's prefill, so the list compared below holds this
  // call's text alone.
  standin::ResetJournal();
  GenerateOutput flattened;
  // The options are reused from call to call and only the output target changes. No constraint is
  // set in them, so nothing can be disposed of twice.
  options.output_fn = OutputTo(&flattened);
  EXPECT_TRUE(internal::SessionGenerateWithApi(no_affixes, record, &options));
  EXPECT_EQ(standin::GetJournal().prefill_texts, std::vector<std::string>{"q"});

  LiteRtLmApi no_decode = BindLiteRtLmApi();
  no_decode.session_run_decode_async = nullptr;
  no_decode.session_run_prefill = nullptr;
  GenerateOutput failed;
  options.output_fn = OutputTo(&failed);
  EXPECT_FALSE(internal::SessionGenerateWithApi(no_decode, record, &options));
  EXPECT_EQ(failed.finals, 1);

  api_.DestroySession(session);
  api_.DestroyModel(model);
}

// The prompting log line shows at most 160 bytes of the prompt.
TEST_F(KestrelGenerationTest, LogLineShowsTheHeadOfThePrompt) {
  LogCapture log;
  DidiveMLModel model = CreateModel(R"({"litertlm_standin": 1})");
  ASSERT_NE(model, nullptr);
  // With 300 bytes the prompt is well over the limit. The quote and newline right after the 160
  // characters in the expected line prove the cut, while len=300 still gives the full length.
  const std::string long_text(300, 'x');
  DidiveMLSession session = NewSession(model, {Text(long_text.c_str())});
  GenerateOutput output;
  EXPECT_TRUE(Generate(session, &output));
  EXPECT_EQ(log.Find("prefill path: FLATTENED turns=1 len=300 head=\"" +
                     std::string(160, 'x') + "\"\n")
                .size(),
            1u);
  api_.DestroySession(session);
  api_.DestroyModel(model);
}

// Slot 12 appends with the input limit and the token-count callback, then
// generates with the maximum output tokens; 0 leaves the runtime's default.
TEST_F(KestrelGenerationTest, AppendAndGenerate) {
  // One byte per chunk makes the output limit visible: a maximum of 3 yields exactly the chunks
  // "a", "b" and "c".
  DidiveMLModel model = CreateModel(R"({"litertlm_standin": 1, "chunk_bytes": 1,
                      "default_reply": "abcdef"})");
  ASSERT_NE(model, nullptr);
  DidiveMLSession session = api_.CreateSession(model, nullptr);
  const DidiveMLInputPiece input[] = {Text("hello world")};
  std::vector<uint32_t> counted;
  GenerateOutput output;
  DidiveMLExecuteOptions execute = {};
  // The input is 11 characters long and the limit of 5 keeps "hello". The callback gets 5, the
  // count after the cut.
  execute.max_tokens = 5;
  execute.max_output_tokens = 3;
  execute.token_count_fn = {
      [](void* context, uint32_t value) {
        static_cast<std::vector<uint32_t>*>(context)->push_back(value);
      },
      &counted};
  execute.output_fn = OutputTo(&output);
  execute.input = input;
  execute.input_size = 1;
  EXPECT_TRUE(api_.SessionExecute(session, &execute));
  EXPECT_EQ(counted, std::vector<uint32_t>{5});
  EXPECT_EQ(output.chunks, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(output.finals, 1);

  GenerateOutput unlimited;
  execute.max_output_tokens = 0;
  // With no input pieces the second call adds nothing to the session and generates from the same
  // text again, so "hello" is prefilled twice.
  execute.input_size = 0;
  execute.output_fn = OutputTo(&unlimited);
  EXPECT_TRUE(api_.SessionExecute(session, &execute));
  EXPECT_EQ(unlimited.Joined(), "abcdef");
  standin::Journal journal = standin::GetJournal();
  // Each generate call opens a runtime session of its own, so the limits are read by call order: 3
  // for the first, 0 for the second.
  ASSERT_EQ(journal.sessions.size(), 2u);
  EXPECT_EQ(journal.sessions[0].max_output_tokens, 3);
  EXPECT_EQ(journal.sessions[1].max_output_tokens, 0);
  // The flattened text was cut to the limit, the turn was not.
  EXPECT_EQ(journal.prefill_texts,
            (std::vector<std::string>{"hello", "hello"}));

  api_.DestroySession(session);
  api_.DestroyModel(model);
}

}  // namespace
}  // namespace on_device_model::kestrel
