#include "services/on_device_model/kestrel/kestrel_litert_didive_ml_api.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "base/environment.h"
#include "gtest/gtest.h"
#include "litert_lm/runtime/standin.h"
#include "services/on_device_model/kestrel/test/kestrel_input_pieces.h"
#include "services/on_device_model/kestrel/test/kestrel_log_thresholds.h"
#include "services/on_device_model/kestrel/test/kestrel_model_files.h"

namespace on_device_model::kestrel {
namespace {

using test::kChatty;
using test::kQuiet;
using test::kVerboseLogsEnv;
using test::ReadThresholds;
using test::WriteThresholds;

// The accessor's first call has a binary of its own
// (kestrel_didive_ml_accessor_unittest.cc); this one tests the policy that
// it applies.
TEST(KestrelDidiveMlAccessorTest, VerboseLogsVariableKeepsThresholds) {
  // An optional keeps "not set" apart from "set to an empty value", which the policy treats
  // differently; the restore below relies on the same distinction.
  std::optional<std::string> saved = base::Environment::GetVar(kVerboseLogsEnv);
  struct Case {
    std::optional<std::string> value;
    bool changes;
  } cases[] = {{std::nullopt, true}, {"", false}, {"1", false}, {"0", false}};
  // The unset case expects the thresholds to change. The three others, including "" and "0",
  // expect them to stay, because presence counts and the value does not.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? "value \"" + *c.value + "\"" : "unset");
    if (c.value) {
      ASSERT_TRUE(base::Environment::SetVar(kVerboseLogsEnv, *c.value));
      // Confirms that the variable reads back as present with this exact value. If an empty value
      // came back as absent, the second case would merely repeat the unset one.
      ASSERT_EQ(base::Environment::GetVar(kVerboseLogsEnv), c.value);
    } else {
      base::Environment::UnSetVar(kVerboseLogsEnv);
    }
    // Starting from chatty makes both outcomes visible: from quiet thresholds, a policy that did
    // nothing would pass the unset case.
    WriteThresholds(kChatty);
    // The version without the once-only flag is called because ConfigureLocalAiLogging would run
    // its body for the first case and skip it for the rest.
    EXPECT_EQ(internal::ApplyLocalAiLoggingPolicy(), c.changes);
    EXPECT_EQ(ReadThresholds(), c.changes ? kQuiet : kChatty);
  }
  if (saved) {
    base::Environment::SetVar(kVerboseLogsEnv, *saved);
  } else {
    base::Environment::UnSetVar(kVerboseLogsEnv);
  }
  WriteThresholds(kChatty);
}

TEST(KestrelDidiveMlBindingTest, BindsEveryEntryPointOnce) {
  const LiteRtLmApi& api = BindLiteRtLmApi();
  // Comparing addresses shows that a second call returns the same object and not an equal copy.
  EXPECT_EQ(&api, &BindLiteRtLmApi());
  EXPECT_EQ(api.bound, 1);
  // Spot checks on the first field, one from the middle and the last one; a shift in binding order
  // would show up here, while the loop below only finds nulls.
  EXPECT_EQ(api.engine_settings_create, &litert_lm_engine_settings_create);
  EXPECT_EQ(api.session_run_decode_async, &litert_lm_session_run_decode_async);
  EXPECT_EQ(api.responses_delete, &litert_lm_responses_delete);
  // 25 pointers, none left empty.
  const void* const* pointers = reinterpret_cast<const void* const*>(&api);
  // The loop reads the struct as a plain array of pointers, which works only if `bound` comes
  // straight after them with no gap. With 8-byte pointers that is offset 25 * 8 = 200. Adding an
  // entry point without raising the count stops the build here.
  static_assert(offsetof(LiteRtLmApi, bound) ==
                kLiteRtLmEntryPointCount * sizeof(void*));
  for (size_t i = 0; i < kLiteRtLmEntryPointCount; ++i) {
    EXPECT_NE(pointers[i], nullptr) << "entry point " << i;
  }
}

// ---- The table ----------------------------------------------------------

TEST(KestrelDidiveMlTableTest, AllSlots) {
  // The table is read as an array of 34 pointers, so slot numbers here are positions in the
  // struct. Moving a member changes the numbers of those after it.
  const DidiveMLAPI& api = KestrelDidiveMlApiTable();
  const void* const* slots = reinterpret_cast<const void* const*>(&api);
  // Slots the backend leaves empty.
  const std::vector<int> empty = {1, 13, 16, 26, 33};
  for (int slot = 0; slot < 34; ++slot) {
    bool expect_empty =
        std::find(empty.begin(), empty.end(), slot) != empty.end();
    // Works in both directions: a listed slot that gets filled fails, and so does an unlisted slot
    // that is null. With 5 slots listed, 29 must be filled.
    EXPECT_EQ(slots[slot] == nullptr, expect_empty) << "slot " << slot;
  }

  // The slots that do nothing or answer "none".
  api.ReservedSlot0(nullptr);
  // These calls return nothing, so the check is that they accept null and come back.
  api.ReservedSlot2(nullptr);
  api.ReservedSlot3(nullptr);
  api.ReservedSlot8(nullptr);
  api.ReservedSlot29(nullptr);
  api.ReservedSlot32(nullptr);
  api.DestroyModel(nullptr);
  api.DestroySession(nullptr);
  EXPECT_EQ(api.GetEstimatedPerformance(), 0.0f);
  EXPECT_FALSE(api.QueryGpuAdapter(nullptr, nullptr));
  EXPECT_EQ(api.ReservedSlot27(nullptr), 0);
  EXPECT_EQ(api.ReservedSlot28(nullptr), 0);
  EXPECT_EQ(api.SessionCreateAsrStream(nullptr), nullptr);
  float samples[2] = {0.5f, -0.5f};
  api.SessionAsrAddAudioChunk(nullptr, samples, 2);

  // Slot 7: no image, no audio, whatever the model.
  DidiveMLModelData data = {};
  data.model_path = "vision_and_audio.litertlm";
  // All bits start set so that a call which returned true without writing the result would fail
  // the comparison with 0.
  DidiveMLCapabilities capabilities = 0xFFFF;
  EXPECT_TRUE(api.GetCapabilities(&data, &capabilities));
  EXPECT_EQ(capabilities, 0);
  capabilities = 0xFFFF;
  // Null model data still succeeds and still writes 0. The value is reset first, since the
  // previous call already cleared it.
  EXPECT_TRUE(api.GetCapabilities(nullptr, &capabilities));
  EXPECT_EQ(capabilities, 0);
}

// The handle points to a flag that the test can read directly: 0 when created, 1 after a cancel,
// and still 1 after a second cancel.
TEST(KestrelDidiveMlTableTest, CancelHandle) {
  const DidiveMLAPI& api = KestrelDidiveMlApiTable();
  DidiveMLCancel cancel = api.CreateCancel();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(*cancel, 0);
  api.CancelExecute(cancel);
  EXPECT_EQ(*cancel, 1);
  api.CancelExecute(cancel);
  EXPECT_EQ(*cancel, 1);
  api.DestroyCancel(cancel);
  // Null handles are ignored by both.
  api.CancelExecute(nullptr);
  api.DestroyCancel(nullptr);
}

int g_constraint_calls = 0;
void CountingDelete(DidiveMLConstraint) {
  ++g_constraint_calls;
}

TEST(KestrelDidiveMlTableTest, StoresConstraintFunctions) {
  const DidiveMLAPI& api = KestrelDidiveMlApiTable();
  // Must be a copy. The accessor returns a reference to the live block, which SetConstraintFns
  // overwrites, so a reference would have lost the old functions by the time of the restore.
  const HostCallbackBlock saved = GetHostCallbackBlock();
  DidiveMLConstraintFns fns = *DidiveMLDefaultConstraintFns();
  // Replacing one function and clearing another makes this table differ from the default one, so
  // the comparison cannot pass merely because the defaults are installed.
  fns.delete_constraint = &CountingDelete;
  fns.reset = nullptr;
  api.SetConstraintFns(&fns);
  // The bytes are compared as a whole, so the null `reset` has to be stored as given and not
  // filled in with a default.
  EXPECT_EQ(std::memcmp(&GetHostCallbackBlock().fns, &fns, sizeof(fns)), 0);
  // Null leaves the functions set by the previous call in place; it does not clear them.
  api.SetConstraintFns(nullptr);
  EXPECT_EQ(std::memcmp(&GetHostCallbackBlock().fns, &fns, sizeof(fns)), 0);
  api.SetConstraintFns(&saved.fns);
}

// ---- Sessions -------------------------------------------------------------

using test::Text;
using test::Token;

// Builds an image piece, used where a piece must contribute neither text nor bytes. The array is
// static because the piece holds just a pointer to it, which would dangle after the return if the
// array were local.
DidiveMLInputPiece Media() {
  static const uint8_t kBytes[] = {1, 2, 3};
  DidiveMLInputPiece piece = {};
  piece.kind = kDidiveMLPieceImage;
  piece.data = kBytes;
  piece.data_size = sizeof(kBytes);
  return piece;
}

// Appends instead of assigning, so comparing with a one-element vector also proves that the
// callback ran exactly once.
void RecordSize(void* context, uint32_t value) {
  static_cast<std::vector<uint32_t>*>(context)->push_back(value);
}

void RecordScore(void* context, float value) {
  static_cast<std::vector<float>*>(context)->push_back(value);
}

// Sessions here come from a record built by hand whose `engine` stays null. That is enough for
// appending, cloning, counting and scoring, but not for generating. The record lives in the
// fixture, and the tests destroy their sessions before it goes away.
class KestrelSessionTest : public testing::Test {
 protected:
  KestrelSessionTest() {
    // Values other than the zero defaults of LiteRtSession, so a session that failed to take them
    // from the model would be noticed.
    model_.top_k = 128;
    model_.temperature = 0.25f;
  }

  // The caller must pass the result to DestroySession. Without options, the sampling values come
  // from the model.
  DidiveMLSession NewSession(const DidiveMLSessionOptions* options = nullptr) {
    return api_.CreateSession(reinterpret_cast<DidiveMLModel>(&model_),
                              options);
  }
  // The opaque handle is the LiteRtSession pointer itself, which lets tests look at fields the
  // table does not expose.
  static LiteRtSession* Get(DidiveMLSession session) {
    return reinterpret_cast<LiteRtSession*>(session);
  }

  const DidiveMLAPI& api_ = KestrelDidiveMlApiTable();
  LiteRtModel model_;
};

TEST_F(KestrelSessionTest, AppendCases) {
  const DidiveMLInputPiece a = Text("A");
  struct Case {
    const char* name;
    std::vector<DidiveMLInputPiece> pieces;
    // A limit in bytes on what this call adds to the flattened text; 0 means no limit.
    uint32_t limit;
    std::vector<SessionTurn> turns;
    std::string flattened;
    // The number of bytes actually added, after any cut. In "roles and texts" three tokens give
    // one newline each and two texts one letter each, so 5. In the limit case 11 bytes are cut to
    // 5, and 5 is reported.
    uint32_t reported;
  } cases[] = {
      {"text without a role goes into a new user turn",
       {Text("hi")},
       0,
       {{kSessionRoleUser, "hi"}},
       "hi",
       2},
      {"roles and texts",
       {Token(kDidiveMLTokenSystem), a, Token(kDidiveMLTokenUser), Text("B"),
        Token(kDidiveMLTokenEnd)},
       0,
       {{kSessionRoleSystem, "A"}, {kSessionRoleUser, "B"}},
       "\nA\nB\n",
       5},
      {"the limit cuts only the flattened text",
       {Text("hello world")},
       5,
       {{kSessionRoleUser, "hello world"}},
       "hello",
       5},
      {"texts after one token join in its turn",
       {Token(kDidiveMLTokenModel), Text("one "), Text("two")},
       0,
       {{kSessionRoleModel, "one two"}},
       "\none two",
       8},
      {"end, tool and thought tokens add no turn",
       {Token(kDidiveMLTokenEnd), Token(kDidiveMLTokenToolCall),
        Token(kDidiveMLTokenToolResponse), Token(kDidiveMLTokenThought)},
       0,
       {},
       "\n\n\n\n",
       4},
      {"other kinds add nothing",
       {Token(kDidiveMLTokenUser), Media(), Text("x")},
       0,
       {{kSessionRoleUser, "x"}},
       "\nx",
       2},
      {"a limit above the length changes nothing",
       {Text("abc")},
       10,
       {{kSessionRoleUser, "abc"}},
       "abc",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh session per case, because appended text is never cleared and would leak into the
    // next expectation.
    DidiveMLSession session = NewSession();
    std::vector<uint32_t> reported;
    DidiveMLAppendOptions options = {};
    options.input = c.pieces.data();
    options.input_size = c.pieces.size();
    options.max_tokens = c.limit;
    options.token_count_fn = {&RecordSize, &reported};
    EXPECT_TRUE(api_.SessionAppend(session, &options));
    const LiteRtSession* s = Get(session);
    // Stops the test on a mismatch, since the loop below indexes the session's turns by the
    // expected count.
    ASSERT_EQ(s->turns.size(), c.turns.size());
    for (size_t i = 0; i < c.turns.size(); ++i) {
      EXPECT_EQ(s->turns[i].role, c.turns[i].role);
      EXPECT_EQ(s->turns[i].text, c.turns[i].text);
    }
    EXPECT_EQ(s->flattened_text, c.flattened);
    EXPECT_EQ(reported, std::vector<uint32_t>{c.reported});
    api_.DestroySession(session);
  }
}

// The first call adds "\nabcdef" cut to 3 bytes, "\nab"; the second adds "ghijk" cut to "ghi".
// Together they make "\nabghi", 6 bytes, so the limit counts from the start of each call and not
// over the whole session. The turn keeps the uncut text.
TEST_F(KestrelSessionTest, AppendsAccumulateAndLimitAppliesPerCall) {
  DidiveMLSession session = NewSession();
  const DidiveMLInputPiece first[] = {Token(kDidiveMLTokenUser),
                                      Text("abcdef")};
  // The fields are input, piece count, byte limit and size callback. The callback is left empty,
  // and the append must succeed without one.
  DidiveMLAppendOptions options = {first, 2, 3, {}};
  ASSERT_TRUE(api_.SessionAppend(session, &options));
  // No role token comes first, so the text joins the user turn opened by the previous call; that
  // is why one turn is expected below.
  const DidiveMLInputPiece second[] = {Text("ghijk")};
  options = {second, 1, 3, {}};
  ASSERT_TRUE(api_.SessionAppend(session, &options));
  EXPECT_EQ(Get(session)->flattened_text, "\nabghi");
  ASSERT_EQ(Get(session)->turns.size(), 1u);
  EXPECT_EQ(Get(session)->turns[0].text, "abcdefghijk");
  api_.DestroySession(session);
}

TEST_F(KestrelSessionTest, CreateTakesSamplingFromModelOrOptions) {
  DidiveMLSession plain = NewSession();
  EXPECT_EQ(Get(plain)->model, &model_);
  EXPECT_EQ(Get(plain)->top_k, 128u);
  EXPECT_EQ(Get(plain)->temperature, 0.25f);
  EXPECT_TRUE(Get(plain)->turns.empty());
  EXPECT_TRUE(Get(plain)->flattened_text.empty());

  DidiveMLSessionOptions options = {};
  options.max_tokens = 99;
  options.top_k = 3;
  options.temperature = 0.75f;
  // Values given in the options win over the model's 128 and 0.25.
  DidiveMLSession tuned = NewSession(&options);
  EXPECT_EQ(Get(tuned)->top_k, 3u);
  EXPECT_EQ(Get(tuned)->temperature, 0.75f);
  api_.DestroySession(plain);
  api_.DestroySession(tuned);
}

TEST_F(KestrelSessionTest, ClonesAreIndependent) {
  DidiveMLSessionOptions options = {};
  options.top_k = 7;
  options.temperature = 0.5f;
  DidiveMLSession original = NewSession(&options);
  const DidiveMLInputPiece first[] = {Token(kDidiveMLTokenSystem),
                                      Text("rules"), Token(kDidiveMLTokenUser),
                                      Text("q")};
  DidiveMLAppendOptions append = {first, 4, 0, {}};
  ASSERT_TRUE(api_.SessionAppend(original, &append));

  DidiveMLSession clone = api_.CloneSession(original);
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(clone, original);
  // The clone shares the model by pointer; only the conversation and the sampling values are
  // copied.
  EXPECT_EQ(Get(clone)->model, &model_);
  EXPECT_EQ(Get(clone)->top_k, 7u);
  EXPECT_EQ(Get(clone)->temperature, 0.5f);

  // The two sessions are now changed in different ways. The clone gets text without a token, which
  // extends its last turn from "q" to "q more". The original gets a model token, which adds a
  // newline and opens a third turn. Shared storage would show either change on both sides.
  const DidiveMLInputPiece more[] = {Text(" more")};
  append = {more, 1, 0, {}};
  ASSERT_TRUE(api_.SessionAppend(clone, &append));
  const DidiveMLInputPiece other[] = {Token(kDidiveMLTokenModel)};
  append = {other, 1, 0, {}};
  ASSERT_TRUE(api_.SessionAppend(original, &append));

  EXPECT_EQ(Get(original)->flattened_text, "\nrules\nq\n");
  ASSERT_EQ(Get(original)->turns.size(), 3u);
  EXPECT_EQ(Get(original)->turns[1].text, "q");
  EXPECT_EQ(Get(clone)->flattened_text, "\nrules\nq more");
  ASSERT_EQ(Get(clone)->turns.size(), 2u);
  EXPECT_EQ(Get(clone)->turns[0].role, kSessionRoleSystem);
  EXPECT_EQ(Get(clone)->turns[1].text, "q more");

  api_.DestroySession(original);
  // The clone outlives the original.
  EXPECT_EQ(Get(clone)->turns[0].text, "rules");
  api_.DestroySession(clone);
}

// Despite the slot's name the unit is bytes: the accented letter takes two, so five characters
// count as 6. Tokens count one byte each for their newline, giving 1 + 3 + 1 = 5 in the second
// case, and the image counts nothing. Empty input still reports, with 0.
TEST_F(KestrelSessionTest, CountsBytesWithoutChangingTheSession) {
  DidiveMLSession session = NewSession();
  struct Case {
    std::vector<DidiveMLInputPiece> pieces;
    uint32_t bytes;
  } cases[] = {
      {{Text("h\xC3\xA9llo")}, 6},
      {{Token(kDidiveMLTokenUser), Text("abc"), Token(kDidiveMLTokenEnd)}, 5},
      {{Media(), Text("ab")}, 2},
      {{}, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> reported;
    api_.SessionSizeInTokens(session, c.pieces.data(), c.pieces.size(),
                             {&RecordSize, &reported});
    EXPECT_EQ(reported, std::vector<uint32_t>{c.bytes});
  }
  EXPECT_TRUE(Get(session)->turns.empty());
  EXPECT_TRUE(Get(session)->flattened_text.empty());
  api_.DestroySession(session);
}

// The byte is read as signed, so 0xE9 scores 233 - 256 = -23 and 0x80 scores -128, while 0x7F is
// the highest at 127. Empty and null texts both report 0 through the callback instead of skipping
// it.
TEST_F(KestrelSessionTest, ScoresTheFirstByte) {
  DidiveMLSession session = NewSession();
  struct Case {
    const char* text;
    float score;
  } cases[] = {{"Apple", 65.0f}, {"\xE9t\xE9", -23.0f}, {"", 0.0f},
               {nullptr, 0.0f},  {"\x7F", 127.0f},      {"\x80", -128.0f}};
  for (const Case& c : cases) {
    std::vector<float> scores;
    api_.SessionScore(session, c.text, {&RecordScore, &scores});
    EXPECT_EQ(scores, std::vector<float>{c.score});
  }
  api_.DestroySession(session);
}

// Holds copies of what the description pointed to, so the checks can run after the callback has
// returned.
struct VocabularySeen {
  int calls = 0;
  uint32_t size = 0;
  uint32_t eos = 0;
  std::vector<int32_t> types;
  std::string bytes;
  std::vector<uint32_t> ids;
  size_t tokenized_length = 0;
};

void SeeVocabulary(void* context, const DidiveMLTokenizerDescription* d) {
  auto* seen = static_cast<VocabularySeen*>(context);
  ++seen->calls;
  seen->size = d->vocab_size;
  seen->eos = d->eos_token_id;
  seen->types.assign(d->token_types, d->token_types + d->vocab_size);
  // The first 256 entries are single bytes and include zero, so strlen from the start would stop
  // too early. It is applied only from offset 256, where the text of the last entry begins: 256 +
  // 5 bytes of "<eos>" gives the 261 expected below.
  seen->bytes.assign(d->token_bytes, 256 + std::strlen(d->token_bytes + 256));
  EXPECT_EQ(d->token_lengths, nullptr);
  EXPECT_EQ(d->tokenize_context, nullptr);
  // Room for two ids is offered for a three-byte text. The call must return the full length 3,
  // write 97 and 98, and leave the third element at its filler value, which shows that it respects
  // the capacity.
  uint32_t ids[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  seen->tokenized_length =
      d->tokenize_fn(d->tokenize_context, "abc", 3, ids, 2);
  seen->ids.assign(ids, ids + 3);
}

TEST(KestrelVocabularyTest, DescribesBytes) {
  const DidiveMLAPI& api = KestrelDidiveMlApiTable();
  VocabularySeen first;
  EXPECT_EQ(api.GetTokenizerDescription(nullptr, {&SeeVocabulary, &first}), 1);
  VocabularySeen second;
  EXPECT_TRUE(api.DescribeTokenizer(nullptr, {&SeeVocabulary, &second}));
  // Both slots must give the same description; they differ here only in how the result is checked,
  // 1 for one and true for the other.
  for (const VocabularySeen* seen : {&first, &second}) {
    EXPECT_EQ(seen->calls, 1);
    EXPECT_EQ(seen->size, 257u);
    EXPECT_EQ(seen->eos, 256u);
    ASSERT_EQ(seen->types.size(), 257u);
    EXPECT_EQ(seen->types[0], kDidiveMLTokenTypeByte);
    EXPECT_EQ(seen->types[255], kDidiveMLTokenTypeByte);
    EXPECT_EQ(seen->types[256], kDidiveMLTokenTypeControl);
    ASSERT_EQ(seen->bytes.size(), 261u);
    EXPECT_EQ(static_cast<unsigned char>(seen->bytes[200]), 200);
    EXPECT_EQ(seen->bytes.substr(256), "<eos>");
    EXPECT_EQ(seen->tokenized_length, 3u);
    EXPECT_EQ(seen->ids, (std::vector<uint32_t>{97, 98, 0xFFFFFFFF}));
  }
  uint32_t id = 0;
  // Ids are unsigned: 0xFF becomes 255 and not a sign-extended value, unlike the score of a first
  // byte.
  EXPECT_EQ(TokenizeBytes(nullptr, "\xFF", 1, &id, 1), 1u);
  EXPECT_EQ(id, 255u);
  // With capacity 0 the id pointer may be null, so a caller can ask for the length first and
  // allocate afterwards.
  EXPECT_EQ(TokenizeBytes(nullptr, "abc", 3, nullptr, 0), 3u);
}

// ---- Models and generation through the stand-in runtime --------------------

using test::GenerateOutput;
using test::OutputTo;

class KestrelGenerateTest : public testing::Test {
 protected:
  // The journal belongs to the whole process, so entries from earlier tests would spoil the
  // prefill counts below.
  void SetUp() override { litert::lm::standin::ResetJournal(); }

  std::string WriteModel(const std::string& name, const std::string& json) {
    return files_.Write(name, json);
  }

  // Returns null when creation fails, which the failure test relies on. The model data and the
  // descriptor are locals and end with this call, so the handle must not be used to reach them.
  DidiveMLModel CreateModel(const std::string& path) {
    DidiveMLModelData data = test::ModelDataForPath(path.c_str());
    DidiveMLModelDescriptor descriptor = {};
    descriptor.backend_kind = 2;
    descriptor.model_data = &data;
    descriptor.top_k = 128;
    descriptor.performance_hint = 1;
    return api_.SessionCreateModel(&descriptor);
  }

  const DidiveMLAPI& api_ = KestrelDidiveMlApiTable();
  test::ScopedModelDir files_{"kestrel_model_test"};
};

TEST_F(KestrelGenerateTest, StreamsTheAnswerAndDisposesOfTheConstraint) {
  // Taken before the model exists, so the comparison at the end covers everything created in
  // between.
  const int live_before = litert::lm::standin::LiveObjectCount();
  DidiveMLModel model = CreateModel(WriteModel(
      "m.litertlm",
      R"({"litertlm_standin": 1, "chunk_bytes": 3, "reasoning": "hmm",
          "replies": [{"when": "weather", "reply": "Sunny today."}]})"));
  ASSERT_NE(model, nullptr);
  const LiteRtModel* record = reinterpret_cast<LiteRtModel*>(model);
  EXPECT_EQ(record->backend_kind, 2u);
  EXPECT_EQ(record->performance_hint, 1u);
  EXPECT_EQ(record->top_k, 128u);

  DidiveMLSession session = api_.CreateSession(model, nullptr);
  const DidiveMLInputPiece input[] = {Token(kDidiveMLTokenUser),
                                      Text("How is the weather?"),
                                      Token(kDidiveMLTokenEnd)};
  const HostCallbackBlock saved = GetHostCallbackBlock();
  // The constraint created below must be disposed of by the functions that belong to it, whatever
  // an earlier test had installed.
  api_.SetConstraintFns(DidiveMLDefaultConstraintFns());
  // Counted before the constraint is created. An equal count after the call therefore means that
  // the call disposed of it, and the test must not delete it again.
  const int constraints = DidiveMLLiveConstraintCount();
  GenerateOutput output;
  DidiveMLExecuteOptions execute = {};
  execute.input = input;
  execute.input_size = 3;
  execute.output_fn = OutputTo(&output);
  execute.constraint = DidiveMLCreateConstraint();
  // Appends the input and generates in one call.
  EXPECT_TRUE(api_.SessionExecute(session, &execute));
  EXPECT_EQ(DidiveMLLiveConstraintCount(), constraints);
  api_.SetConstraintFns(&saved.fns);

  // The model file also sets reasoning text, "hmm", which must not appear in the answer. The 12
  // bytes of the reply at 3 bytes per chunk have to arrive in more than one piece, followed by one
  // final record.
  EXPECT_EQ(output.Joined(), "Sunny today.");
  EXPECT_GT(output.chunks.size(), 1u);
  EXPECT_EQ(output.finals, 1);
  EXPECT_FALSE(output.bad_record);
  litert::lm::standin::Journal journal = litert::lm::standin::GetJournal();
  // The runtime gets the flattened session text in a single prefill, with a newline for each of
  // the two tokens around the question.
  EXPECT_EQ(journal.prefill_texts,
            std::vector<std::string>{"\nHow is the weather?\n"});

  // Generation leaves the session as it was, so it can run again.
  GenerateOutput again;
  DidiveMLGenerateOptions generate = {};
  generate.output_fn = OutputTo(&again);
  EXPECT_TRUE(api_.SessionGenerate(session, &generate));
  EXPECT_EQ(again.finals, 1);
  // The journal was not reset, so 2 means exactly one more prefill for the second run.
  EXPECT_EQ(litert::lm::standin::GetJournal().prefill_texts.size(), 2u);

  // Without an output callback the call only appends.
  execute.output_fn = {};
  // The earlier constraint was disposed of by the first call, so the reused options must not carry
  // its handle again.
  execute.constraint = nullptr;
  EXPECT_TRUE(api_.SessionExecute(session, &execute));
  // Still 2: the call succeeded without reaching the runtime.
  EXPECT_EQ(litert::lm::standin::GetJournal().prefill_texts.size(), 2u);

  // The session goes first because it points to the model without owning it.
  api_.DestroySession(session);
  api_.DestroyModel(model);
  EXPECT_EQ(litert::lm::standin::LiveObjectCount(), live_before);
}

// The failures of a generate call are one table with the other failure
// paths (KestrelGenerationTest.EveryFailureEndsWithOneFinalRecord).

TEST_F(KestrelGenerateTest, ModelCreationFailures) {
  // The cases fail at successively later points: no descriptor, no model data, an empty path, a
  // file that does not exist, and a readable file whose engine creation is told to fail. The
  // result is null in all five.
  EXPECT_EQ(api_.SessionCreateModel(nullptr), nullptr);
  DidiveMLModelDescriptor no_data = {};
  EXPECT_EQ(api_.SessionCreateModel(&no_data), nullptr);
  EXPECT_EQ(CreateModel(""), nullptr);
  EXPECT_EQ(CreateModel(test::Utf8Path(files_.path() / "missing.litertlm")),
            nullptr);
  EXPECT_EQ(
      CreateModel(WriteModel(
          "bad.litertlm",
          R"({"litertlm_standin": 1, "fail": {"engine_create": ["cpu"]}})")),
      nullptr);
  // Checked after the last case as well, where the file exists and failure comes only at engine
  // creation, so a descriptor opened on the way has to be closed on the error path too.
  EXPECT_EQ(litert::lm::standin::OpenDescriptorCount(), 0);
}

}  // namespace
}  // namespace on_device_model::kestrel
