/*
 * Provides the engine's own constraint objects and a fake model backend that echoes its input.
 * Constraints are made by DidiveMLCreateConstraint or by cloning, are worked through the function
 * table, and are counted until they are deleted. In the fake backend a session gathers the text
 * appended to it, and generating sends that text back through the output callback before the call
 * returns.
 */
#include "services/on_device_model/ml/didive_ml_api.h"

#include <atomic>
#include <string>

struct DidiveMLConstraintImpl {
  uint32_t committed = 0;
  bool stopped = false;
};

namespace {

// The fake backend's records.
struct FakeModel {
  int unused = 0;
};
struct FakeSession {
  std::string text;
};

// The handle is only a cast pointer, so it must come from this fake table. Another backend's
// session would be read as the wrong type.
FakeSession* AsFake(DidiveMLSession session) {
  return reinterpret_cast<FakeSession*>(session);
}

DidiveMLSession AsSession(FakeSession* session) {
  return reinterpret_cast<DidiveMLSession>(session);
}

// Raised on create and clone, lowered on delete. It is atomic so that constraints on different
// threads can't upset the count.
std::atomic<int> g_live_constraints{0};

void DeleteConstraint(DidiveMLConstraint constraint) {
  if (constraint) {
    delete constraint;
    g_live_constraints.fetch_sub(1);
  }
}

bool ComputeMask(DidiveMLConstraint constraint,
                 uint32_t* mask,
                 size_t mask_words) {
  if (!constraint || !mask) {
    return false;
  }
  for (size_t i = 0; i < mask_words; ++i) {
    // Each word covers 32 token ids, so two words cover ids 0 to 63. All ones allow every id, and
    // zero allows none.
    mask[i] = constraint->stopped ? 0u : ~0u;
  }
  return true;
}

bool CommitToken(DidiveMLConstraint constraint, uint32_t token_id) {
  if (!constraint || constraint->stopped) {
    return false;
  }
  ++constraint->committed;
  return true;
}

bool IsStopped(DidiveMLConstraint constraint) {
  // Null counts as stopped, so a loop that waits for the stop ends.
  return !constraint || constraint->stopped;
}

DidiveMLConstraint CloneConstraint(DidiveMLConstraint constraint) {
  if (!constraint) {
    return nullptr;
  }
  // The copy takes over the current state and is independent from then on. It needs a delete of
  // its own.
  g_live_constraints.fetch_add(1);
  return new DidiveMLConstraintImpl(*constraint);
}

void ResetConstraint(DidiveMLConstraint constraint) {
  if (constraint) {
    *constraint = DidiveMLConstraintImpl();
  }
}

// Filled by position, so the order must follow the fields of DidiveMLConstraintFns.
constexpr DidiveMLConstraintFns kDefaultConstraintFns = {
    &DeleteConstraint, &ComputeMask,     &CommitToken,
    &IsStopped,        &CloneConstraint, &ResetConstraint,
};

// The fake table: sessions collect their texts, and generation answers
// "Fake response: " followed by them.
DidiveMLModel FakeCreateModel(const DidiveMLModelDescriptor* descriptor) {
  return reinterpret_cast<DidiveMLModel>(new FakeModel);
}

void FakeDestroyModel(DidiveMLModel model) {
  delete reinterpret_cast<FakeModel*>(model);
}

DidiveMLSession FakeCreateSession(DidiveMLModel model,
                                  const DidiveMLSessionOptions* options) {
  // The session keeps no link to the model, which is only tested for null.
  return model ? AsSession(new FakeSession) : nullptr;
}

DidiveMLSession FakeCloneSession(DidiveMLSession session) {
  return session ? AsSession(new FakeSession(*AsFake(session))) : nullptr;
}

void FakeDestroySession(DidiveMLSession session) {
  delete AsFake(session);
}

bool FakeAppend(DidiveMLSession session, const DidiveMLAppendOptions* options) {
  if (!session || !options) {
    return false;
  }
  for (size_t i = 0; i < options->input_size; ++i) {
    const DidiveMLInputPiece& piece = options->input[i];
    // Other kinds of piece are passed over without failing the call: "a", a token and "b" add
    // "ab".
    if (piece.kind == kDidiveMLPieceText && piece.text) {
      AsFake(session)->text += piece.text;
    }
  }
  return true;
}

bool FakeGenerate(DidiveMLSession session,
                  const DidiveMLGenerateOptions* options) {
  if (!session || !options || !options->output_fn.run) {
    return false;
  }
  // After "Hi" and " there" this is "Fake response: Hi there". The session's text is kept, so a
  // second call repeats it.
  std::string reply = "Fake response: " + AsFake(session)->text;
  DidiveMLGenerateOutput chunk = {};
  chunk.status = kDidiveMLGenerateChunk;
  // Points into `reply`, which dies with this call, so a callback that needs the text later must
  // copy it.
  chunk.text = reply.c_str();
  // Must be set, since the zero from the initialiser would name check 0.
  chunk.check_index = -1;
  options->output_fn.run(options->output_fn.context, &chunk);
  DidiveMLGenerateOutput end = {};
  end.status = kDidiveMLGenerateComplete;
  end.check_index = -1;
  options->output_fn.run(options->output_fn.context, &end);
  return true;
}

DidiveMLAPI MakeFakeApi() {
  // Slots not assigned below stay null, so a caller must test them before use.
  DidiveMLAPI api = {};
  api.SessionCreateModel = &FakeCreateModel;
  api.DestroyModel = &FakeDestroyModel;
  api.CreateSession = &FakeCreateSession;
  api.CloneSession = &FakeCloneSession;
  api.DestroySession = &FakeDestroySession;
  api.SessionAppend = &FakeAppend;
  api.SessionGenerate = &FakeGenerate;
  return api;
}

}  // namespace

extern "C" {

const DidiveMLConstraintFns* DidiveMLDefaultConstraintFns(void) {
  return &kDefaultConstraintFns;
}

DidiveMLConstraint DidiveMLCreateConstraint(void) {
  // The caller owns the object and gives it back through `delete_constraint`, which also lowers
  // the count.
  g_live_constraints.fetch_add(1);
  return new DidiveMLConstraintImpl;
}

int DidiveMLLiveConstraintCount(void) {
  return g_live_constraints.load();
}

const DidiveMLAPI* DidiveMLFakeApi(void) {
  // Built on the first call and kept until the program ends, so callers may hold the pointer.
  static const DidiveMLAPI api = MakeFakeApi();
  return &api;
}

}  // extern "C"
