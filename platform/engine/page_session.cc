#include "engine/page_session.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/test/task_environment.h"
#include "base/values.h"
#include "platform/browser/grammar/fake_grammar_checker.h"
#include "platform/browser/suggestion/fake_text_suggestion_host.h"
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/public/common/input/web_mouse_event.h"
#include "third_party/blink/public/common/web_preferences/web_preferences.h"
#include "third_party/blink/public/mojom/webpreferences/web_preferences_mojom_serialization.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/ephemeral_range.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/editing/markers/document_marker_controller.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_backend_impl.h"
#include "third_party/blink/renderer/core/exported/web_view_impl.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/local_frame_view.h"
#include "third_party/blink/renderer/core/html/forms/text_control_element.h"
#include "third_party/blink/renderer/core/input/event_handler.h"
#include "third_party/blink/renderer/core/page/kestrel_grammar_indicator_overlay.h"
#include "third_party/blink/renderer/core/testing/page_builder.h"
#include "third_party/blink/renderer/platform/graphics/paint/paint_controller.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"

namespace engine {
namespace {

using kestrel_browser::FakeGrammarChecker;
using kestrel_browser::FakeTextSuggestionHost;

constexpr char kSessionSwitch[] = "session";
constexpr char kTranscriptSwitch[] = "transcript";

// The longest wait one step may ask for, and the most steps and rules.
constexpr int kMaxWaitMs = 60 * 1000;
// The refusal messages in ParseSteps and ParseChecker spell these limits out in digits, so a
// changed value needs its message changed too.
constexpr size_t kMaxSteps = 1000;
constexpr size_t kMaxRules = 100;
// The largest session file, the most text (UTF-16 code units) the steps
// may put into the field and the longest they may wait, both in all, and
// the most issues the rules may find in one text: beyond them a session
// would only grow the transcript, the page's heap and the time it takes
// without showing more.
constexpr size_t kMaxSessionBytes = 1024 * 1024;
constexpr size_t kMaxStepText = 10000;
// This is 3600000 ms of mock time: sixty waits of kMaxWaitMs just fit and a sixty-first is
// refused.
constexpr int64_t kMaxTotalWaitMs = 60 * 60 * 1000;
constexpr size_t kMaxIssuesPerAnswer = 1000;

// One search-and-suggest pair. Both texts are UTF-16 so that match positions count the same units
// as the page's String. `find` is never empty once ParseChecker has let it through, and IssuesFor
// depends on that to move forward.
struct Rule {
  std::u16string find;
  std::u16string suggestion;
};

enum class FieldKind { kContentEditable, kTextArea, kTextInput };

// `text` is UTF-8 and is filled for kType and kApply; `ms` is filled for kWait and stays 0
// otherwise, which keeps PlayStep from moving the clock after other steps. `kind` has no default:
// ParseSteps sets it in each branch that goes on to store the step.
struct Step {
  enum class Kind { kType, kWait, kBadgeContextMenu, kBadgePress, kApply };
  Kind kind;
  std::string text;
  int ms = 0;
};

// What the parsers fill in and the player reads. A refused session may leave it half filled, so
// its contents count only after ParseSession has returned true.
struct Session {
  FieldKind field_kind = FieldKind::kContentEditable;
  gfx::Rect box;
  blink::web_pref::WebPreferences preferences;
  std::vector<Rule> rules;
  int answer_after_ms = 0;
  std::vector<Step> steps;
};

// Doubles as the check that a text is valid UTF-8: a malformed one gives nothing, while an empty
// one gives an empty string, so callers can tell the two apart.
std::optional<std::u16string> Utf16(const std::string& utf8) {
  std::u16string out;
  if (!base::UTF8ToUTF16(utf8.data(), utf8.size(), &out)) {
    return std::nullopt;
  }
  return out;
}

// Returns false so that a parser can set its message and leave in a single return statement.
bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

bool ParseField(const base::Value::Dict& dict,
                Session& session,
                std::string& error) {
  const base::Value::Dict* field = dict.FindDict("field");
  if (!field) {
    return Fail(error, "\"field\" must be an object");
  }
  const std::string* kind = field->FindString("kind");
  if (!kind) {
    return Fail(error, "\"field.kind\" must be a string");
  }
  if (*kind == "contenteditable") {
    session.field_kind = FieldKind::kContentEditable;
  } else if (*kind == "textarea") {
    session.field_kind = FieldKind::kTextArea;
  } else if (*kind == "input") {
    session.field_kind = FieldKind::kTextInput;
  } else {
    return Fail(error,
                "\"field.kind\" must be \"contenteditable\", "
                "\"textarea\" or \"input\"");
  }
  // A missing or misshapen list leaves `ok` false, the loop is skipped, and the error below covers
  // that case as well as bad numbers.
  const base::Value::List* box = field->FindList("box");
  int v[4];
  bool ok = box && box->size() == 4;
  for (size_t i = 0; ok && i < 4; ++i) {
    std::optional<int> value = (*box)[i].GetIfInt();
    // The first two entries, x and y, may be 0; width and height may not. [0, 0, 0, 1] therefore
    // stops at the third entry. A number with a fraction is no int and fails too.
    ok = value && *value >= 0 && *value <= 10000 && (i < 2 || *value > 0);
    v[i] = value.value_or(0);
  }
  if (!ok) {
    return Fail(error,
                "\"field.box\" must be [x, y, width, height]: whole numbers "
                "from 0 to 10000, width and height above 0");
  }
  // `v` is complete only here: the loop stops at the first bad entry and leaves the later ones
  // unset, so nothing may read them before the check above.
  session.box = gfx::Rect(v[0], v[1], v[2], v[3]);
  return true;
}

// Both preferences are optional, and one left out keeps the default of WebPreferences. The type is
// checked before the key, so an unknown key with a number as its value is reported as not being
// true or false.
bool ParsePreferences(const base::Value::Dict& dict,
                      Session& session,
                      std::string& error) {
  const base::Value::Dict* prefs = dict.FindDict("preferences");
  if (!prefs) {
    return Fail(error, "\"preferences\" must be an object");
  }
  for (const auto& [key, value] : *prefs) {
    if (!value.is_bool()) {
      return Fail(error, "\"preferences." + key + "\" must be true or false");
    }
    if (key == "grammar_assistant_enabled") {
      session.preferences.kestrel_grammar_assistant_enabled = value.GetBool();
    } else if (key == "grammar_show_indicator") {
      session.preferences.kestrel_grammar_show_indicator = value.GetBool();
    } else {
      return Fail(error, "unknown preference \"" + key + "\"");
    }
  }
  return true;
}

bool ParseChecker(const base::Value::Dict& dict,
                  Session& session,
                  std::string& error) {
  const base::Value::Dict* checker = dict.FindDict("checker");
  if (!checker) {
    return Fail(error, "\"checker\" must be an object");
  }
  // Uses Find rather than FindInt so that a value of the wrong type is refused instead of passing
  // for an absent one. When the key is absent the delay stays 0, which makes the checker answer at
  // once.
  if (const base::Value* after = checker->Find("answer_after_ms")) {
    std::optional<int> ms = after->GetIfInt();
    if (!ms || *ms < 0 || *ms > kMaxWaitMs) {
      return Fail(error,
                  "\"checker.answer_after_ms\" must be a whole number "
                  "from 0 to 60000");
    }
    session.answer_after_ms = *ms;
  }
  const base::Value::List* rules = checker->FindList("rules");
  if (!rules || rules->size() > kMaxRules) {
    return Fail(error, "\"checker.rules\" must be a list of at most 100 rules");
  }
  for (const base::Value& value : *rules) {
    const base::Value::Dict* rule = value.GetIfDict();
    // An entry that is no object yields null here and falls through to the same message as an
    // incomplete rule.
    const std::string* find = rule ? rule->FindString("find") : nullptr;
    const std::string* suggestion =
        rule ? rule->FindString("suggestion") : nullptr;
    std::optional<std::u16string> find16 = find ? Utf16(*find) : std::nullopt;
    std::optional<std::u16string> suggestion16 =
        suggestion ? Utf16(*suggestion) : std::nullopt;
    // An empty suggestion is allowed, an empty `find` is not: IssuesFor steps on by the length of
    // `find`, and a length of 0 would keep it at the same place.
    if (!find16 || find16->empty() || !suggestion16) {
      return Fail(error,
                  "each checker rule must be {\"find\": text, "
                  "\"suggestion\": text}, with something to find");
    }
    session.rules.push_back({std::move(*find16), std::move(*suggestion16)});
  }
  return true;
}

bool ParseSteps(const base::Value::Dict& dict,
                Session& session,
                std::string& error) {
  const base::Value::List* steps = dict.FindList("steps");
  if (!steps || steps->size() > kMaxSteps) {
    return Fail(error, "\"steps\" must be a list of at most 1000 steps");
  }
  size_t step_text = 0;
  int64_t total_wait_ms = 0;
  for (size_t i = 0; i < steps->size(); ++i) {
    // Messages count steps from 1, while the list counts from 0.
    const std::string where = "step " + std::to_string(i + 1) + ": ";
    const base::Value::Dict* step = (*steps)[i].GetIfDict();
    const std::string* action = step ? step->FindString("action") : nullptr;
    if (!action) {
      return Fail(error, where + "must be an object with an \"action\"");
    }
    Step parsed;
    if (*action == "type" || *action == "apply_suggestion") {
      const char* key = *action == "type" ? "text" : "suggestion";
      const std::string* text = step->FindString(key);
      // The UTF-16 form serves only to validate and measure the text; the step keeps the UTF-8
      // original, which the transcript repeats.
      const std::optional<std::u16string> text16 =
          text ? Utf16(*text) : std::nullopt;
      if (!text16) {
        return Fail(
            error, where + "\"" + *action + "\" needs \"" + key + "\" as text");
      }
      // The sum runs over typed texts and suggestions alike. Two texts of 6000 units reach 12000,
      // so the second one is refused even though each alone would fit.
      step_text += text16->size();
      if (step_text > kMaxStepText) {
        return Fail(error, where +
                               "the steps' texts hold more than 10000 "
                               "UTF-16 code units in all");
      }
      parsed.kind = *action == "type" ? Step::Kind::kType : Step::Kind::kApply;
      parsed.text = *text;
    } else if (*action == "wait") {
      std::optional<int> ms = step->FindInt("ms");
      if (!ms || *ms < 0 || *ms > kMaxWaitMs) {
        return Fail(error, where +
                               "\"wait\" needs \"ms\", a whole number from 0 "
                               "to 60000");
      }
      // Checked after each addition, so the sum can pass the limit by at most one wait before the
      // session is refused.
      total_wait_ms += *ms;
      if (total_wait_ms > kMaxTotalWaitMs) {
        return Fail(error,
                    where + "the steps wait more than 3600000 ms in all");
      }
      parsed.kind = Step::Kind::kWait;
      parsed.ms = *ms;
    } else if (*action == "badge_context_menu") {
      parsed.kind = Step::Kind::kBadgeContextMenu;
    } else if (*action == "badge_press") {
      parsed.kind = Step::Kind::kBadgePress;
    } else {
      return Fail(error, where + "unknown action \"" + *action + "\"");
    }
    session.steps.push_back(std::move(parsed));
  }
  return true;
}

// Runs the four parsers in a fixed order and stops at the first failure, so `error` names the
// first problem in that order: field, preferences, checker, steps. A later section is not looked
// at until the earlier ones are valid.
bool ParseSession(std::string_view json, Session& session, std::string& error) {
  std::optional<base::Value::Dict> dict = base::JSONReader::ReadDict(json);
  if (!dict) {
    return Fail(error, "the session is not a JSON object");
  }
  return ParseField(*dict, session, error) &&
         ParsePreferences(*dict, session, error) &&
         ParseChecker(*dict, session, error) &&
         ParseSteps(*dict, session, error);
}

// base::Value strings hold UTF-8, so page text passes through here on its way into the transcript.
std::string Utf8(const String& text) {
  return text.Utf8();
}

// The page, the stand-in browser and the record of what they did.
class SessionPlayer {
 public:
  // With a delay the checker queues its requests and the player answers them itself when the clock
  // reaches their time. Without one, a callback answers inside the request. The callback may hold
  // a bare `this` because checker_ is a member of this player.
  explicit SessionPlayer(const Session& session)
      : session_(session), start_(env_.NowTicks()) {
    if (session_.answer_after_ms > 0) {
      checker_.set_mode(FakeGrammarChecker::Mode::kByHand);
    } else {
      checker_.set_rule(base::BindRepeating(
          &SessionPlayer::RequestAnsweredAtOnce, base::Unretained(this)));
    }
    checker_.ServeOn(broker_);
    host_.ServeOn(broker_);
    page_.MainFrame().SetBrowserInterfaceBroker(&broker_);
    backend_ = blink::MakeGarbageCollected<blink::TextSuggestionBackendImpl>(
        page_.MainFrame());
    backend_->Bind(host_.BindBackend());
  }
  SessionPlayer(const SessionPlayer&) = delete;
  SessionPlayer& operator=(const SessionPlayer&) = delete;
  // Members are destroyed only after this body has run, so the persistent handles and the view
  // must be let go by hand first. Otherwise they would still point into the heap when
  // DestroyAllForTesting empties it.
  ~SessionPlayer() {
    marked_.clear();
    backend_.Clear();
    field_.Clear();
    view_.reset();
    blink::ThreadHeap::Current().DestroyAllForTesting();
  }

  // The transcript, or nothing with `error` set when the session turned
  // out to be one the player refuses (see kMaxIssuesPerAnswer).
  std::optional<base::Value::Dict> Play(std::string& error) {
    // The preferences reach the page as the browser's bytes.
    const std::vector<uint8_t> bytes =
        blink::mojom::WebPreferencesWriter::Write(session_.preferences);
    std::optional<blink::web_pref::WebPreferences> received =
        blink::mojom::WebPreferencesReader::Read(bytes);
    // Bytes that cannot be read back do not end the session: no view is made, the preferences are
    // not applied, and the "preferences" event says so with "read" set to false.
    if (received) {
      view_ = std::make_unique<blink::WebViewImpl>(&page_.GetPage());
      view_->SetWebPreferences(*received);
    }
    base::Value::Dict prefs;
    prefs.Set("bytes", static_cast<int>(bytes.size()));
    prefs.Set("read", received.has_value());
    Record("preferences", std::move(prefs));

    // The field is made after the preferences are applied and starts without text, so its later
    // content comes from the steps.
    switch (session_.field_kind) {
      case FieldKind::kContentEditable:
        field_ = page_.AddContentEditable(String(), session_.box);
        break;
      case FieldKind::kTextArea:
        field_ = page_.AddTextArea(String(), session_.box);
        break;
      case FieldKind::kTextInput:
        field_ = page_.AddTextInput(String(), session_.box);
        break;
    }
    // Typing goes to the caret, so it has to be in the field before the first step.
    page_.SetCaret(field_, 0);

    // Settle runs only within PlayStep, so a session without steps notes no markers, menus or
    // badge. error_ is looked at before each step because a step's reviews can set it.
    for (const Step& step : session_.steps) {
      if (!error_.empty()) {
        break;
      }
      PlayStep(step);
    }
    // Catches a failure raised by the last step, after which the loop makes no further check. The
    // events gathered so far are dropped.
    if (!error_.empty()) {
      error = error_;
      return std::nullopt;
    }
    base::Value::Dict transcript;
    base::Value::List box;
    box.Append(session_.box.x());
    box.Append(session_.box.y());
    box.Append(session_.box.width());
    box.Append(session_.box.height());
    transcript.Set("field_box", std::move(box));
    // Moves the events out of the player, so Play can be called once per player.
    transcript.Set("events", std::move(events_));
    transcript.Set("final_text", Utf8(Text()));
    return transcript;
  }

 private:
  // Acts, records the step with its outcome, and only then settles, so that what Settle notes
  // stands after its cause in the transcript. A step that was not done is recorded as such and the
  // play goes on.
  void PlayStep(const Step& step) {
    base::Value::Dict entry;
    bool done = true;
    switch (step.kind) {
      case Step::Kind::kType:
        entry.Set("action", "type");
        entry.Set("text", step.text);
        done = page_.Type(String::FromUTF8(step.text));
        break;
      case Step::Kind::kWait:
        // Nothing happens here but the note; the time itself passes in the loop at the end.
        entry.Set("action", "wait");
        entry.Set("ms", step.ms);
        break;
      case Step::Kind::kBadgeContextMenu:
        entry.Set("action", "badge_context_menu");
        done = OnBadge(blink::WebInputEvent::Type::kContextMenu,
                       blink::WebPointerProperties::Button::kRight);
        break;
      case Step::Kind::kBadgePress:
        entry.Set("action", "badge_press");
        done = OnBadge(blink::WebInputEvent::Type::kMouseDown,
                       blink::WebPointerProperties::Button::kLeft);
        break;
      case Step::Kind::kApply:
        entry.Set("action", "apply_suggestion");
        entry.Set("suggestion", step.text);
        done = host_.ApplySpellCheckSuggestion(String::FromUTF8(step.text));
        break;
    }
    entry.Set("done", done);
    Record("step", std::move(entry));
    Settle();
    // The clock moves from one due task or answer to the next, so every
    // event is noted at the time it happened; it always moves a little, so
    // tasks that keep posting tasks cannot hold it.
    const base::TimeTicks end = env_.NowTicks() + base::Milliseconds(step.ms);
    // For a step with `ms` 0 the end is already reached and the loop does not run. Time is counted
    // in whole microseconds, so whenever the loop does run at least one is left and the smallest
    // move cannot pass `end`.
    while (env_.NowTicks() < end && error_.empty()) {
      base::TimeDelta next = std::min(end - env_.NowTicks(),
                                      env_.NextMainThreadPendingTaskDelay());
      // Due answers are kept in waiting_ and are no tasks env_ knows of, so they have to be
      // weighed in here; otherwise the clock would jump over them. A request noted at 57 ms with a
      // delay of 505 ms limits the move to 562 ms, even if the wait lasts until 3007 ms.
      if (!waiting_.empty()) {
        next = std::min(next, waiting_.front() - env_.NowTicks());
      }
      env_.FastForwardBy(std::max(next, base::Microseconds(1)));
      Settle();
    }
  }

  // Runs what is due now, answers requests whose time has come and notes
  // what changed.
  void Settle() {
    // Pending tasks run first, since they may send requests. Requests are noted before due ones
    // are answered, because noting them is what gives them a due time. After an answer the tasks
    // run again so the page has taken it in before its markers and badge are read.
    env_.RunUntilIdle();
    NoteRequests();
    if (AnswerDueRequests()) {
      env_.RunUntilIdle();
    }
    NoteMenus();
    NoteMarkers();
    NoteBadge();
  }

  // Used when the delay is 0: the request and its answer are noted one after the other at the same
  // mock time, without passing through waiting_.
  WTF::Vector<blink::mojom::GrammarIssuePtr> RequestAnsweredAtOnce(
      const String& text) {
    base::Value::Dict entry;
    entry.Set("text", Utf8(text));
    Record("request", std::move(entry));
    return IssuesFor(text);
  }

  // The rules' answer to `text`, noted in the transcript.
  WTF::Vector<blink::mojom::GrammarIssuePtr> IssuesFor(const String& text) {
    WTF::Vector<blink::mojom::GrammarIssuePtr> issues;
    base::Value::List answer;
    // Issues come out grouped by rule, not sorted by position, and issues of different rules may
    // overlap. Within one rule they do not, since the search resumes behind the last match: "aa"
    // in "aaaa" is found at 0 and 2. "bad" in "This is bad." gives offset 8 and length 3.
    for (const Rule& rule : session_.rules) {
      for (size_t at = text.Find(rule.find); at != WTF::kNotFound;
           at = text.Find(rule.find, at + rule.find.size())) {
        // Reached only when another match exists, so exactly 1000 issues still pass. No "answer"
        // event is written for a text over the limit, and error_ makes the play stop.
        if (issues.size() == kMaxIssuesPerAnswer) {
          error_ = "the checker's rules find more than 1000 issues in one text";
          return {};
        }
        auto issue = std::make_unique<blink::mojom::GrammarIssue>();
        issue->offset = static_cast<int32_t>(at);
        issue->length = static_cast<int32_t>(rule.find.size());
        issue->suggestions.push_back(String(rule.suggestion));
        base::Value::Dict noted;
        noted.Set("offset", issue->offset);
        noted.Set("length", issue->length);
        noted.Set("suggestion", Utf8(String(rule.suggestion)));
        answer.Append(std::move(noted));
        issues.push_back(std::move(issue));
      }
    }
    base::Value::Dict entry;
    entry.Set("text", Utf8(text));
    entry.Set("issues", std::move(answer));
    Record("answer", std::move(entry));
    return issues;
  }

  // Entry i of waiting_ belongs to the checker's pending request i, so the pending requests from
  // waiting_.size() on are the new ones. The delay is the same for each, which keeps waiting_
  // sorted by due time.
  void NoteRequests() {
    if (session_.answer_after_ms == 0) {
      return;
    }
    while (waiting_.size() < checker_.pending_count()) {
      base::Value::Dict entry;
      entry.Set("text", Utf8(checker_.pending_text(waiting_.size())));
      Record("request", std::move(entry));
      waiting_.push_back(env_.NowTicks() +
                         base::Milliseconds(session_.answer_after_ms));
    }
  }

  // Returns whether an answer went out, which tells Settle to run the page's tasks once more.
  bool AnswerDueRequests() {
    bool answered = false;
    while (!waiting_.empty() && waiting_.front() <= env_.NowTicks() &&
           checker_.pending_count() > 0) {
      const String text = checker_.pending_text(0);
      // IssuesFor writes the "answer" event before the answer is sent, so it precedes whatever the
      // page does with it.
      WTF::Vector<blink::mojom::GrammarIssuePtr> issues = IssuesFor(text);
      checker_.Answer(0, true, std::move(issues));
      // Dropped together with the answered request so that both queues stay lined up at index 0.
      waiting_.erase(waiting_.begin());
      answered = true;
    }
    return answered;
  }

  // The two counters remember how far each of the host's lists has been noted, so each menu is
  // recorded once. Within one Settle the review menus come first, whichever kind opened earlier.
  void NoteMenus() {
    for (; review_menus_seen_ < host_.review_menus().size();
         ++review_menus_seen_) {
      const auto& menu = host_.review_menus()[review_menus_seen_];
      base::Value::Dict entry;
      entry.Set("x", menu.x);
      entry.Set("y", menu.y);
      entry.Set("text", Utf8(menu.text));
      entry.Set("corrected_text", Utf8(menu.corrected_text));
      Record("review_menu", std::move(entry));
    }
    for (; menus_seen_ < host_.menus().size(); ++menus_seen_) {
      const auto& menu = host_.menus()[menus_seen_];
      base::Value::Dict entry;
      entry.Set("marked_text", Utf8(menu.marked_text));
      base::Value::List suggestions;
      for (const auto& suggestion : menu.suggestions) {
        base::Value::Dict noted;
        noted.Set("suggestion", Utf8(suggestion.suggestion));
        noted.Set("grammar", suggestion.is_grammar_issue);
        suggestions.Append(std::move(noted));
      }
      entry.Set("suggestions", std::move(suggestions));
      Record("suggestion_menu", std::move(entry));
    }
  }

  // Notes the grammar markers' field-text ranges when they changed. The
  // ranges are worked out only when the markers or the field's text
  // changed, once per marked node.
  void NoteMarkers() {
    // Taken afresh from the document each time and compared with marked_, the state at the last
    // look.
    std::vector<Marked> marked;
    for (const auto& [node, marker] :
         page_.GetDocument().Markers().MarkersIntersectingRange(
             blink::EphemeralRange::RangeOfContents(*field_),
             blink::DocumentMarkerTypes::Grammar())) {
      marked.push_back(
          {node.Get(), int(marker->StartOffset()), int(marker->EndOffset())});
    }
    const String text = Text();
    if (text == marked_text_ && marked.size() == marked_.size() &&
        std::equal(marked.begin(), marked.end(), marked_.begin(),
                   [](const Marked& a, const Marked& b) {
                     return a.node.Get() == b.node.Get() &&
                            a.start == b.start && a.end == b.end;
                   })) {
      return;
    }
    marked_ = std::move(marked);
    marked_text_ = text;
    // A marker's offsets count from the start of its own text node. The node's place in the field
    // is looked up once and added: if a node starts at field offset 13, its marker from 2 to 5
    // becomes [15, 18].
    std::map<const blink::Node*, int> node_offsets;
    base::Value::List ranges;
    for (const Marked& span : marked_) {
      auto [it, added] = node_offsets.try_emplace(span.node.Get(), 0);
      if (added) {
        it->second =
            blink::TextOffsetOf(*field_, blink::Position(span.node.Get(), 0));
      }
      base::Value::List range;
      range.Append(it->second + span.start);
      range.Append(it->second + span.end);
      ranges.Append(std::move(range));
    }
    // The nodes or the text may have changed while the ranges stayed the same, for instance when
    // unmarked text is typed into a field with no markers. That is no event, but marked_ and
    // marked_text_ are already up to date, so it is not worked out again.
    if (ranges == markers_) {
      return;
    }
    // A base::Value::List can only be moved, so the copy to compare with next time has to be
    // cloned before the list goes into the entry.
    markers_ = ranges.Clone();
    base::Value::Dict entry;
    entry.Set("ranges", std::move(ranges));
    entry.Set("text", Utf8(text));
    Record("markers", std::move(entry));
  }

  // A missing badge, or one without a frame overlay, counts as state 0 with no issues. That is
  // also the starting value, so nothing is noted until a badge shows up, and its disappearance is
  // noted as a change back to 0.
  void NoteBadge() {
    blink::KestrelGrammarIndicatorOverlay* badge = Badge();
    const int state = badge && badge->has_frame_overlay() ? badge->state() : 0;
    const int count = state ? badge->issue_count() : 0;
    if (state == badge_state_ && count == badge_count_) {
      return;
    }
    badge_state_ = state;
    badge_count_ = count;
    blink::LocalFrameView& view = *page_.MainFrame().View();
    // Brings layout and paint up to date first, so that the display list dumped below shows the
    // new state.
    view.UpdateAllLifecyclePhases();
    base::Value::Dict entry;
    entry.Set("state", state);
    entry.Set("count", count);
    entry.Set("display_list", view.GetPaintController().DumpDisplayList());
    Record("badge", std::move(entry));
  }

  // Sends a mouse event to the middle of the badge through the frame's event handler, so it takes
  // the same route as other mouse input to the frame. The place is computed at each call because
  // the badge may have moved.
  bool OnBadge(blink::WebInputEvent::Type type,
               blink::WebPointerProperties::Button button) {
    blink::KestrelGrammarIndicatorOverlay* badge = Badge();
    if (!badge || !badge->has_frame_overlay()) {
      return false;
    }
    const gfx::RectF rect = badge->ComputeIndicatorRect();
    const blink::WebMouseEvent event(type, gfx::PointF(rect.CenterPoint()),
                                     button, 1, 0);
    blink::EventHandler& handler = page_.MainFrame().GetEventHandler();
    const blink::WebInputEventResult result =
        type == blink::WebInputEvent::Type::kContextMenu
            ? handler.SendContextMenuEvent(event)
            : handler.HandleMousePressEvent(event);
    // Any other result, such as an event nobody handled, is recorded in the transcript as not
    // done.
    return result == blink::WebInputEventResult::kHandledApplication;
  }

  // The result may be null, so both callers test it and has_frame_overlay() before they ask for
  // more.
  blink::KestrelGrammarIndicatorOverlay* Badge() {
    return page_.MainFrame().DomWindow()->GetSpellChecker().indicator();
  }

  String Text() {
    return blink::PlainText(blink::EphemeralRange::RangeOfContents(*field_));
  }

  // Times count from the construction of the player and are cut to whole milliseconds, so the
  // loop's one-microsecond moves do not show unless they add up.
  void Record(const char* kind, base::Value::Dict entry) {
    entry.Set("kind", kind);
    entry.Set("time_ms",
              static_cast<int>((env_.NowTicks() - start_).InMilliseconds()));
    events_.Append(std::move(entry));
  }

  // A grammar marker as the page holds it: its text node and offsets.
  struct Marked {
    blink::Persistent<blink::Text> node;
    int start;
    int end;
  };

  // Held by reference: the Session has to outlive the player.
  const Session& session_;
  // Declared ahead of start_, whose initializer reads this clock, and of the members that work on
  // it; those are destroyed before it.
  base::test::TaskEnvironment env_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  const base::TimeTicks start_;
  // The frame is given a pointer to this broker. Members are destroyed in reverse order, so the
  // broker, the checker and the host outlast page_ below.
  blink::BrowserInterfaceBrokerProxy broker_;
  FakeGrammarChecker checker_;
  FakeTextSuggestionHost host_;
  blink::PageBuilder page_;
  blink::Persistent<blink::TextSuggestionBackendImpl> backend_;
  blink::Persistent<blink::Element> field_;
  std::unique_ptr<blink::WebViewImpl> view_;
  // When each request waiting for an answer is due, oldest first.
  std::vector<base::TimeTicks> waiting_;
  size_t menus_seen_ = 0;
  size_t review_menus_seen_ = 0;
  // The marker state at the last look: nodes and offsets, the field's text, and the ranges last
  // noted. The first two spare NoteMarkers the offset work, the third decides whether there is an
  // event.
  std::vector<Marked> marked_;
  String marked_text_;
  base::Value::List markers_;
  int badge_state_ = 0;
  int badge_count_ = 0;
  base::Value::List events_;
  // Set by IssuesFor alone; once it holds a message, the loops in Play and PlayStep end.
  std::string error_;
};

// Reads the session file, refusing one larger than kMaxSessionBytes
// without reading more than one byte past it.
bool ReadFile(const base::CommandLine::StringType& path,
              std::string& out,
              std::string& error) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) {
    return Fail(error, "cannot read the page session file");
  }
  // The spare byte is what shows that a file is too large: 1048576 bytes pass, 1048577 fill the
  // buffer and are refused.
  out.resize(kMaxSessionBytes + 1);
  in.read(out.data(), static_cast<std::streamsize>(out.size()));
  // A file shorter than the buffer ends the read with the end-of-file and fail bits set, which is
  // the normal case here, so only bad() counts as an error. gcount() then gives the true length.
  if (in.bad()) {
    return Fail(error, "cannot read the page session file");
  }
  out.resize(static_cast<size_t>(in.gcount()));
  if (out.size() > kMaxSessionBytes) {
    return Fail(error, "the page session file is larger than 1 MiB");
  }
  return true;
}

}  // namespace

bool RunPageSession(std::string_view session_json,
                    std::string& transcript_json,
                    std::string& error) {
  Session session;
  if (!ParseSession(session_json, session, error)) {
    return false;
  }
  // The temporary player lives until Play has returned and is then destroyed with its page; the
  // transcript holds plain values and does not depend on it. transcript_json is not touched before
  // this has succeeded.
  std::optional<base::Value::Dict> transcript =
      SessionPlayer(session).Play(error);
  if (!transcript) {
    return false;
  }
  if (!base::JSONWriter::Write(*transcript, &transcript_json)) {
    return Fail(error, "cannot write the transcript");
  }
  return true;
}

int RunPageRenderer(const base::CommandLine& command_line) {
  const base::CommandLine::StringType session_path =
      command_line.GetSwitchValueNative(kSessionSwitch);
  const base::CommandLine::StringType transcript_path =
      command_line.GetSwitchValueNative(kTranscriptSwitch);
  // A switch that is absent and one given without a value both read as empty, so this covers both.
  if (session_path.empty() || transcript_path.empty()) {
    LOG(ERROR) << "the page renderer needs --session and --transcript";
    return 1;
  }
  std::string session;
  std::string error;
  if (!ReadFile(session_path, session, error)) {
    LOG(ERROR) << error;
    return 1;
  }
  std::string transcript;
  if (!RunPageSession(session, transcript, error)) {
    LOG(ERROR) << "bad page session: " << error;
    return 1;
  }
  // Opened only after the play has succeeded, so a refused session neither creates the file nor
  // empties an existing one.
  std::ofstream out(std::filesystem::path(transcript_path), std::ios::binary);
  out << transcript;
  // Closing flushes what is still buffered, so the check below also sees a write that fails only
  // at that point.
  out.close();
  if (!out) {
    LOG(ERROR) << "cannot write the transcript";
    return 1;
  }
  return 0;
}

}  // namespace engine
