#include "engine/page_session.h"

#include <optional>
#include <string>
#include <vector>

#include "base/json/json_reader.h"
#include "base/values.h"
#include "gtest/gtest.h"

namespace engine {
namespace {

constexpr char kField[] =
    R"("field": {"kind": "contenteditable", "box": [20, 30, 300, 40]})";
constexpr char kPrefs[] =
    R"("preferences": {"grammar_assistant_enabled": true,
                       "grammar_show_indicator": true})";

std::string Session(const std::string& checker, const std::string& steps) {
  return std::string("{") + kField + ", " + kPrefs +
         ", \"checker\": " + checker + ", \"steps\": " + steps + "}";
}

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
  const std::string session = Session(
      R"({"answer_after_ms": 500,
          "rules": [{"find": "bad", "suggestion": "good"}]})",
      R"([{"action": "type", "text": "This is bad."},
          {"action": "wait", "ms": 3000},
          {"action": "badge_press"},
          {"action": "wait", "ms": 300},
          {"action": "apply_suggestion", "suggestion": "good"},
          {"action": "wait", "ms": 3000}])");
  std::string json;
  std::string error;
  ASSERT_TRUE(RunPageSession(session, json, error)) << error;
  std::optional<base::Value::Dict> transcript =
      base::JSONReader::ReadDict(json);
  ASSERT_TRUE(transcript);
  EXPECT_EQ(*transcript->FindString("final_text"), "This is good.");

  const auto requests = EventsOf(*transcript, "request");
  const auto answers = EventsOf(*transcript, "answer");
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(*requests[0]->FindString("text"), "This is bad.");
  EXPECT_EQ(*answers[0]->FindInt("time_ms"),
            *requests[0]->FindInt("time_ms") + 500);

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
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(*menus[0]->FindString("marked_text"), "bad");
  const base::Value::Dict& suggestion =
      (*menus[0]->FindList("suggestions"))[0].GetDict();
  EXPECT_EQ(*suggestion.FindString("suggestion"), "good");
  EXPECT_EQ(suggestion.FindBool("grammar"), true);

  const auto markers = EventsOf(*transcript, "markers");
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0]->FindList("ranges")->size(), 1u);
  EXPECT_TRUE(markers[1]->FindList("ranges")->empty());
}

// Every bad session is turned away with a message naming what is wrong,
// before anything runs.
TEST(PageSessionTest, BadSessionsAreRefused) {
  const std::string rules = R"({"rules": []})";
  const std::string steps = "[]";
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
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.session);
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
  const std::string session =
      std::string("{") + kField +
      R"(, "preferences": {"grammar_assistant_enabled": false},
          "checker": {"rules": [{"find": "bad", "suggestion": "good"}]},
          "steps": [{"action": "type", "text": "bad"},
                    {"action": "wait", "ms": 3000},
                    {"action": "badge_press"}]})";
  std::string json;
  std::string error;
  ASSERT_TRUE(RunPageSession(session, json, error)) << error;
  std::optional<base::Value::Dict> transcript =
      base::JSONReader::ReadDict(json);
  ASSERT_TRUE(transcript);
  const auto steps = EventsOf(*transcript, "step");
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0]->FindBool("done"), true);
  EXPECT_EQ(steps[2]->FindBool("done"), false);
  EXPECT_TRUE(EventsOf(*transcript, "badge").empty());
  EXPECT_TRUE(EventsOf(*transcript, "request").empty());
  EXPECT_EQ(*transcript->FindString("final_text"), "bad");
}

}  // namespace
}  // namespace engine
