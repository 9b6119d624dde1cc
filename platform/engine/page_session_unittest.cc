/*
 * Plays whole sessions through RunPageSession and RunPageRenderer and checks the transcript or the
 * refusal that comes back. Session builds the JSON from fixed field and preference parts, Play
 * runs it and parses the result, and EventsOf picks the events of one kind in transcript order.
 * Since the player runs on a mock clock, the tests can compare times to the exact millisecond. The
 * last test goes through real files in a temporary directory.
 */
#include "engine/page_session.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/json/json_reader.h"
#include "base/values.h"
#include "gtest/gtest.h"

namespace engine {
namespace {

// These two are members of an object, not complete JSON; Session and some of the cases below add
// the braces and commas around them.
constexpr char kField[] =
    R"("field": {"kind": "contenteditable", "box": [20, 30, 300, 40]})";
constexpr char kPrefs[] =
    R"("preferences": {"grammar_assistant_enabled": true,
                       "grammar_show_indicator": true})";

// `checker` and `steps` are pasted in as raw JSON without any check, so a test can also pass a
// wrong type, such as an object where the steps' list belongs.
std::string Session(const std::string& checker, const std::string& steps) {
  return std::string("{") + kField + ", " + kPrefs +
         ", \"checker\": " + checker + ", \"steps\": " + steps + "}";
}

// The transcript of `session`, or nothing (and a failure) when it does not
// play.
std::optional<base::Value::Dict> Play(const std::string& session) {
  std::string json;
  std::string error;
  if (!RunPageSession(session, json, error)) {
    ADD_FAILURE() << error;
    return std::nullopt;
  }
  return base::JSONReader::ReadDict(json);
}

// The pointers lead into `t`, so the transcript has to stay alive and unchanged while they are
// used.
std::vector<const base::Value::Dict*> EventsOf(const base::Value::Dict& t,
                                               const std::string& kind) {
  std::vector<const base::Value::Dict*> out;
  for (const base::Value& event : *t.FindList("events")) {
    if (*event.GetDict().FindString("kind") == kind) {
      out.push_back(&event.GetDict());
    }
  }
  return out;
}

// A sentence with one error, answered half a second late: the badge turns
// while the request waits, then shows the count, and applying the fix
// leaves the green check without a second request.
TEST(PageSessionTest, PlaysStepsOnTheMockClock) {
  // The first wait has to cover both the pause before the review and the 500 ms until the answer,
  // or the press would find no issue to show. The last wait leaves time for a second request, so
  // that the count of one below means something.
  const std::string session = Session(
      R"({"answer_after_ms": 500,
          "rules": [{"find": "bad", "suggestion": "good"}]})",
      R"([{"action": "type", "text": "This is bad."},
          {"action": "wait", "ms": 3000},
          {"action": "badge_press"},
          {"action": "wait", "ms": 300},
          {"action": "apply_suggestion", "suggestion": "good"},
          {"action": "wait", "ms": 3000}])");
  std::optional<base::Value::Dict> transcript = Play(session);
  ASSERT_TRUE(transcript);
  EXPECT_EQ(*transcript->FindString("final_text"), "This is good.");

  const auto requests = EventsOf(*transcript, "request");
  const auto answers = EventsOf(*transcript, "answer");
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(*requests[0]->FindString("text"), "This is bad.");
  // The answer is due at the request's time plus 500, and the clock stops there rather than at the
  // end of the wait.
  EXPECT_EQ(*answers[0]->FindInt("time_ms"),
            *requests[0]->FindInt("time_ms") + 500);

  // Pairs of state and count. In order they are the check on the empty field (2, 0), the request
  // under way (1, 0), one issue found (3, 1), and the check again once the suggestion is applied
  // (2, 0).
  std::vector<std::pair<int, int>> badges;
  for (const base::Value::Dict* badge : EventsOf(*transcript, "badge")) {
    badges.emplace_back(*badge->FindInt("state"), *badge->FindInt("count"));
    EXPECT_NE(badge->FindString("display_list")->find("type=27"),
              std::string::npos)
        << *badge->FindString("display_list");
  }
  // The empty field shows the check at once; the sentence is reviewed once
  // the user pauses.
  EXPECT_EQ(badges,
            (std::vector<std::pair<int, int>>{{2, 0}, {1, 0}, {3, 1}, {2, 0}}));

  const auto menus = EventsOf(*transcript, "suggestion_menu");
  // The one menu comes from the press on the badge; no other step in this session opens one.
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(*menus[0]->FindString("marked_text"), "bad");
  const base::Value::Dict& suggestion =
      (*menus[0]->FindList("suggestions"))[0].GetDict();
  EXPECT_EQ(*suggestion.FindString("suggestion"), "good");
  EXPECT_EQ(suggestion.FindBool("grammar"), true);

  const auto markers = EventsOf(*transcript, "markers");
  // The answer brings the first event, with one range for "bad", and the applied suggestion the
  // second, with none. Typing alone adds no event, because the list of ranges is still empty then.
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0]->FindList("ranges")->size(), 1u);
  EXPECT_TRUE(markers[1]->FindList("ranges")->empty());
}

// Each event is noted at the mock time it happens, and a delayed answer
// goes out exactly when due: after a 7 ms wait, the forced review 50 ms
// after the typing and the answer 505 ms after the request.
TEST(PageSessionTest, EventsAreNotedAtTheirOwnTimes) {
  // The second wait starts at 7 ms and runs until 3007 ms, so the review and the answer both fall
  // inside it, and neither may be noted at its end.
  const std::string session = Session(
      R"({"answer_after_ms": 505,
          "rules": [{"find": "bad", "suggestion": "good"}]})",
      R"([{"action": "wait", "ms": 7},
          {"action": "type", "text": "This is bad."},
          {"action": "wait", "ms": 3000}])");
  std::optional<base::Value::Dict> transcript = Play(session);
  ASSERT_TRUE(transcript);
  const auto requests = EventsOf(*transcript, "request");
  const auto answers = EventsOf(*transcript, "answer");
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(answers.size(), 1u);
  // The wait of 7 ms plus the 50 ms until the review.
  EXPECT_EQ(*requests[0]->FindInt("time_ms"), 57);
  // The request's 57 ms plus the delay of 505 ms.
  EXPECT_EQ(*answers[0]->FindInt("time_ms"), 562);
  const auto badges = EventsOf(*transcript, "badge");
  ASSERT_FALSE(badges.empty());
  // The badge shows the issue at the very time of the answer, because Settle lets the page take
  // the answer in before it looks at the badge.
  EXPECT_EQ(*badges.back()->FindInt("state"), 3);
  EXPECT_EQ(*badges.back()->FindInt("time_ms"), 562);
}

// Every bad session is turned away with a message naming what is wrong,
// before anything runs or, for what only the play shows, without a
// transcript.
TEST(PageSessionTest, BadSessionsAreRefused) {
  const std::string rules = R"({"rules": []})";
  const std::string steps = "[]";
  // Used twice in one case: 6000 units fit, 12000 exceed the 10000 allowed in all, so the message
  // has to name step 2.
  const std::string long_text(6000, 'x');
  // Sixty waits of 60000 ms add up to exactly 3600000 and are still accepted; the sixty-first
  // makes it 3660000 and is the one refused.
  std::string long_waits = "[";
  for (int i = 0; i < 61; ++i) {
    long_waits +=
        std::string(i ? "," : "") + R"({"action": "wait", "ms": 60000})";
  }
  long_waits += "]";
  // `message` is a part of the expected error, not all of it. The early cases can leave out later
  // sections because parsing stops at the first fault. 2147483648 does not fit an int and so is no
  // whole number to the parser, while 1e400 and the 300 nested lists already fail in the JSON
  // reader. In the last case the first rule yields 600 issues and the second 400 more before the
  // next match breaks the limit.
  const struct {
    std::string session;
    std::string message;
  } kCases[] = {
      {"", "not a JSON object"},
      {"[1]", "not a JSON object"},
      {"{\"field\": 1}", "\"field\" must be an object"},
      {R"({"field": {"kind": "canvas", "box": [0, 0, 1, 1]}})",
       "\"field.kind\""},
      {R"({"field": {"kind": "textarea", "box": [0, 0, 0, 1]}})",
       "\"field.box\""},
      {R"({"field": {"kind": "textarea", "box": [0, 0, 1]}})", "\"field.box\""},
      {R"({"field": {"kind": "input", "box": [-1, 0, 5, 5]}})",
       "\"field.box\""},
      {std::string("{") + kField + R"(, "preferences": {"x": true}})",
       "unknown preference \"x\""},
      {std::string("{") + kField +
           R"(, "preferences": {"grammar_show_indicator": 1}})",
       "must be true or false"},
      {std::string("{") + kField + ", " + kPrefs + "}",
       "\"checker\" must be an object"},
      {Session(R"({"rules": [{"find": "", "suggestion": "x"}]})", steps),
       "each checker rule"},
      {Session(R"({"rules": [{"find": "a"}]})", steps), "each checker rule"},
      {Session(R"({"answer_after_ms": -5, "rules": []})", steps),
       "answer_after_ms"},
      {Session(rules, "{}"), "\"steps\" must be a list"},
      {Session(rules, "[1]"), "step 1: must be an object"},
      {Session(rules, R"([{"action": "wait", "ms": 5}, {"action": "fly"}])"),
       "step 2: unknown action \"fly\""},
      {Session(rules, R"([{"action": "wait", "ms": 99999999}])"),
       "step 1: \"wait\" needs \"ms\""},
      {Session(rules, R"([{"action": "type"}])"),
       "step 1: \"type\" needs \"text\""},
      {Session(rules, R"([{"action": "apply_suggestion", "suggestion": 3}])"),
       "\"apply_suggestion\" needs \"suggestion\""},
      {Session(rules, R"([{"action": "wait", "ms": 1.5}])"),
       "step 1: \"wait\" needs \"ms\""},
      {Session(rules, R"([{"action": "wait", "ms": "5"}])"),
       "step 1: \"wait\" needs \"ms\""},
      {Session(rules, R"([{"action": "wait", "ms": 1e400}])"),
       "not a JSON object"},
      {Session(rules, std::string(300, '[') + std::string(300, ']')),
       "not a JSON object"},
      {Session(R"({"answer_after_ms": 2147483648, "rules": []})", steps),
       "answer_after_ms"},
      {Session(rules,
               R"([{"action": "type", "text": ")" + long_text +
                   R"("}, {"action": "apply_suggestion", "suggestion": ")" +
                   long_text + R"("}])"),
       "step 2: the steps' texts hold more than 10000"},
      {Session(rules, long_waits), "step 61: the steps wait more than"},
      // Found only once the text is reviewed: two rules find each of 600
      // letters of one sentence.
      {Session(R"({"rules": [{"find": "a", "suggestion": "b"},
                             {"find": "a", "suggestion": "c"}]})",
               R"([{"action": "type", "text": ")" + std::string(600, 'a') +
                   R"(."}, {"action": "wait", "ms": 3000}])"),
       "more than 1000 issues in one text"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.session);
    // A mark that has to survive the call, which shows that a refusal leaves the output string
    // alone. Both strings are made anew for each case, so no message is carried over from the one
    // before.
    std::string json = "untouched";
    std::string error;
    EXPECT_FALSE(RunPageSession(c.session, json, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(json, "untouched");
  }
}

// With the assistant off there is no badge: a press on where it would be
// is noted as not done, nothing is sent to the checker and the session
// still plays to its end.
TEST(PageSessionTest, PressWithoutABadgeIsNotedNotDone) {
  // Written out in full because Session would put in kPrefs, which turns the assistant on. The
  // typed text matches the rule, so a request would have led to an issue.
  const std::string session =
      std::string("{") + kField +
      R"(, "preferences": {"grammar_assistant_enabled": false},
          "checker": {"rules": [{"find": "bad", "suggestion": "good"}]},
          "steps": [{"action": "type", "text": "bad"},
                    {"action": "wait", "ms": 3000},
                    {"action": "badge_press"}]})";
  std::optional<base::Value::Dict> transcript = Play(session);
  ASSERT_TRUE(transcript);
  const auto steps = EventsOf(*transcript, "step");
  ASSERT_EQ(steps.size(), 3u);
  // FindBool gives an optional, so a missing "done" would fail these comparisons as well, the one
  // with false included.
  EXPECT_EQ(steps[0]->FindBool("done"), true);
  EXPECT_EQ(steps[2]->FindBool("done"), false);
  EXPECT_TRUE(EventsOf(*transcript, "badge").empty());
  EXPECT_TRUE(EventsOf(*transcript, "request").empty());
  EXPECT_EQ(*transcript->FindString("final_text"), "bad");
}

// The page renderer process reads its session from a file of at most
// 1 MiB and writes the transcript only for a session it played.
TEST(PageSessionTest, RendererReadsASessionFileOfAtMostOneMebibyte) {
  // The address of `dir` is part of its own name; using it inside the initializer is allowed
  // because only the address is taken and no value is read.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("kestrel_page_session_test_" +
       std::to_string(reinterpret_cast<uintptr_t>(&dir)));
  std::filesystem::create_directories(dir);
  const std::string played =
      Session(R"({"rules": []})", R"([{"action": "type", "text": "Hi."}])");
  // Spaces after the object are still valid JSON, so the padded sessions differ from the played
  // one in size alone. The full string is one byte over 1 MiB, and the case at the limit cuts that
  // byte off.
  std::string padded = played;
  padded.resize(1024 * 1024 + 1, ' ');
  const struct {
    const char* name;
    std::string text;
    int code;
  } kCases[] = {
      {"played.json", played, 0},
      {"at_limit.json", std::string(padded, 0, 1024 * 1024), 0},
      {"too_large.json", padded, 1},
      {"not_json.json", "{", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path session = dir / c.name;
    const std::filesystem::path transcript = dir / "transcript.json";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the renderer opens it.
    std::ofstream(session, std::ios::binary) << c.text;
    // Removes the transcript of the case before, so that the check for its existence speaks for
    // this run only.
    std::filesystem::remove(transcript);
    // The switches are built in the platform's native string type, which is wide on Windows, so
    // that they can be joined with native paths.
    const base::CommandLine::StringType prefix[] = {
        std::filesystem::path("--session=").native(),
        std::filesystem::path("--transcript=").native()};
    base::CommandLine command_line(base::CommandLine::StringVector{
        std::filesystem::path("engine").native(), prefix[0] + session.native(),
        prefix[1] + transcript.native()});
    EXPECT_EQ(RunPageRenderer(command_line), c.code);
    // A transcript exists exactly when the exit code is 0: a refused session must not leave even
    // an empty file.
    EXPECT_EQ(std::filesystem::exists(transcript), c.code == 0);
  }
  // No file of this name is ever written, so the renderer fails while opening it, before it parses
  // anything.
  base::CommandLine missing(base::CommandLine::StringVector{
      std::filesystem::path("engine").native(),
      std::filesystem::path("--session=").native() +
          (dir / "missing.json").native(),
      std::filesystem::path("--transcript=").native() +
          (dir / "transcript.json").native()});
  EXPECT_EQ(RunPageRenderer(missing), 1);
  // With an error code passed in, remove_all reports trouble there instead of throwing, so a
  // failed cleanup does not fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace engine
