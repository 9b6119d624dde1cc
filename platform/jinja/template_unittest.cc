/*
 * Checks the engine from the outside: source and context go in, and the rendered text or the error
 * comes out. Most cases pass through RenderWith, which builds an environment, adds one template,
 * renders it and folds both kinds of failure into a Rendered. The language, whitespace, error and
 * sandbox tests use the chat options and a small fixed conversation unless they need others. The
 * tests of bounds tighten one limit at a time, so that the expected message shows which bound
 * stopped the template.
 */
#include "jinja/template.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace jinja {
namespace {

// Flattens a syntax error and a render error into one shape, so a test need not care at which
// stage a template failed.
struct Rendered {
  bool ok = false;
  std::string text;   // the output, when ok
  std::string error;  // the error, when not
};

// The environment lives only for this call. That is fine because the result holds its own strings
// and nothing in it points into the template.
Rendered RenderWith(const Options& options,
                    const std::string& source,
                    const Value& context) {
  Environment env(options);
  Rendered result;
  // Returning here leaves ok false and text empty, with the syntax error already written to
  // result.error. It also keeps the GetTemplate call below from dereferencing null.
  if (!env.AddTemplate("t", source, &result.error))
    return result;
  std::optional<std::string> text =
      env.GetTemplate("t")->Render(context, &result.error);
  result.ok = text.has_value();
  // A failed render gives empty text, which the failure tests check to show that partial output
  // does not leak out.
  result.text = text.value_or("");
  return result;
}

// With both options on, a tag on a line of its own leaves no trace: lstrip_blocks drops the indent
// before it and trim_blocks the newline after it. So "  {% if true %}\n  x\n  {% endif %}\n"
// renders as "  x\n".
Options ChatOptions() {
  Options options;
  options.trim_blocks = true;
  options.lstrip_blocks = true;
  return options;
}

Value Message(const char* role, const char* content) {
  return Value::Dict(
      {{Value("role"), Value(role)}, {Value("content"), Value(content)}});
}

// The expected outputs depend on these values: three messages in this order, and n as 7. The name
// x is left out on purpose, since several cases need an undefined variable. The assistant text
// serves the split case: the part after '</think>' is "\n\nok", and strip() leaves "ok".
Value ChatContext() {
  return Value::Dict(
      {{Value("messages"),
        Value::List({Message("system", "Be brief."), Message("user", " hi "),
                     Message("assistant", "<think>x</think>\n\nok")})},
       {Value("n"), Value(7)}});
}

Rendered Render(const std::string& source,
                const Value& context = ChatContext()) {
  return RenderWith(ChatOptions(), source, context);
}

// The differential test against the reference engine covers the language in
// depth but runs only natively; these cases keep the core of it checked in
// every configuration.
TEST(JinjaTemplateTest, RendersTheLanguageCore) {
  // Some rows pin down rules that are easy to break. -7 % 3 is 2, because the remainder takes the
  // sign of the divisor. 'héllo'[1:3] is "él", so slices count characters and not bytes. A
  // filtered loop numbers only the items that pass: without the system message, loop.length is 2.
  // A set inside a for loop does not reach the outer x, which stays 0, while a set on a namespace
  // attribute does survive the loop.
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"Hello {{ 'World' }}", "Hello World"},
      {"{{ 1 + 2 * 3 }}|{{ 7 // 2 }}|{{ -7 % 3 }}|{{ 10 / 4 }}|{{ 2 ** 10 }}",
       "7|3|2|2.5|1024"},
      {"{{ 1.0 }} {{ 1e16 }} {{ 0.00001 }} {{ 0.1 + 0.2 }}",
       "1.0 1e+16 1e-05 0.30000000000000004"},
      {"{{ [1, 'a', none, true, (1,), {'k': 'v'}] }}",
       "[1, 'a', None, True, (1,), {'k': 'v'}]"},
      {"{{ x }}|{{ x is defined }}|{{ x|default('d') }}|{{ none }}",
       "|False|d|None"},
      {"{{ messages[0].role }}{{ messages[-1]['role'] }}{{ messages|length }}",
       "systemassistant3"},
      {"{{ messages[1:]|map(attribute='role')|join(',') }}", "user,assistant"},
      {"{{ messages|selectattr('role', 'equalto', 'user')|list|length }}", "1"},
      {"{{ 'abcdef'[::-1] }}{{ 'héllo'[1:3] }}{{ [1, 2, 3][::2] }}",
       "fedcbaél[1, 3]"},
      {"{{ messages[2].content.split('</think>')[-1].strip() }}", "ok"},
      {"{{ ' A b '|trim|upper }}{{ 'hello world'|title }}{{ 'x'|capitalize }}",
       "A BHello WorldX"},
      {"{{ {'b': 1, 'a': [1, 'é']}|tojson }}", "{\"b\": 1, \"a\": [1, \"é\"]}"},
      {"{{ [3, 1, 2]|sort|reverse|list }}{{ ['a', 'A', 'b']|unique|list }}",
       "[3, 2, 1]['a', 'b']"},
      {"{% for m in messages %}{{ loop.index }}{{ loop.first }}{{ loop.last }}"
       "{% if not loop.last %},{% endif %}{% endfor %}",
       "1TrueFalse,2FalseFalse,3FalseTrue"},
      {"{% for m in messages if m.role != 'system' %}{{ loop.index }}/"
       "{{ loop.length }}{% endfor %}",
       "1/22/2"},
      {"{% for k, v in {'a': 1, 'b': 2}.items() %}{{ k }}={{ v }};{% endfor %}",
       "a=1;b=2;"},
      {"{% for i in [] %}x{% else %}empty{% endfor %}", "empty"},
      {"{% for i in range(5) %}{% if i == 1 %}{% continue %}{% endif %}"
       "{% if i == 3 %}{% break %}{% endif %}{{ i }}{% endfor %}",
       "02"},
      {"{% set x = 0 %}{% for i in [1, 2] %}{% set x = i %}{% endfor %}{{ x }}",
       "0"},
      {"{% set ns = namespace(last=-1) %}{% for m in messages %}"
       "{% if m.role == 'user' %}{% set ns.last = loop.index0 %}{% endif %}"
       "{% endfor %}{{ ns.last }}",
       "1"},
      {"{% set x %}  block {{ 1 + 1 }}  {% endset %}[{{ x }}]",
       "[  block 2  ]"},
      {"{% macro m(a, b='d') %}[{{ a }}{{ b }}]{% endmacro %}{{ m(1) }}"
       "{{ m(1, b=2) }}",
       "[1d][12]"},
      {"{% macro m(n) %}{{ n }}{% if n > 0 %}{{ m(n - 1) }}{% endif %}"
       "{% endmacro %}{{ m(3) }}",
       "3210"},
      {"{% macro wrap() %}<{{ caller() }}>{% endmacro %}"
       "{% call wrap() %}in{% endcall %}",
       "<in>"},
      {"{% filter upper %}abc{% endfilter %}", "ABC"},
      {"{% raw %}{{ not rendered }}{% endraw %}", "{{ not rendered }}"},
      {"a {# comment #} b", "a  b"},
      {"{{ 'a' if n > 5 else 'b' }}{{ 'c' if false }}|{{ n is odd }}",
       "a|True"},
      {"{{ '%s-%d'|format('x', 3) }}{{ '{}!'.format('y') }}", "x-3y!"},
      // Whitespace control and the chat options.
      {"  {% if true %}\n  x\n  {% endif %}\n", "  x\n"},
      {"a {%- if true -%} \n b {%- endif %}", "ab"},
      {"{%- for m in messages -%}\n  {{- m.role[0] -}}\n{%- endfor %}\n",
       "sua"},
  };
  for (const Case& c : cases) {
    // Adds the template source to a failure message, since all rows share the same assertions.
    SCOPED_TRACE(c.source);
    Rendered r = Render(c.source);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(c.expected, r.text);
  }
}

TEST(JinjaTemplateTest, WhitespaceOptions) {
  const std::string source = "  {% if true %}\nx\n{% endif %}\n";
  // The indent before the if tag and the newline after it are both dropped, which leaves only the
  // body "x\n".
  EXPECT_EQ("x\n", RenderWith(ChatOptions(), source, Value::Dict({})).text);
  // Without the options the indent and the newline after the if tag stay. Only the very last
  // newline of the source goes, because keep_trailing_newline is off.
  EXPECT_EQ("  \nx\n", RenderWith(Options(), source, Value::Dict({})).text);
  Options keep;
  keep.keep_trailing_newline = true;
  EXPECT_EQ("a\n", RenderWith(keep, "a\n", Value::Dict({})).text);
  EXPECT_EQ("a", RenderWith(Options(), "a\n", Value::Dict({})).text);
  // Newlines are normalised.
  EXPECT_EQ("a\nb\nc",
            RenderWith(Options(), "a\r\nb\rc", Value::Dict({})).text);
}

TEST(JinjaTemplateTest, ErrorsAreReportedAsText) {
  // The expected text is only a part of the error, since the full message also carries the
  // template name and may give a line. Rows cover both stages: the first five fail in AddTemplate,
  // while one such as 1 / 0 parses and fails in Render.
  struct Case {
    const char* source;
    const char* error_part;
  } cases[] = {
      {"{% if true %}",
       "unexpected end of template, expected 'elif' or "
       "'else' or 'endif'"},
      {"line one\n{{ 1 +* 2 }}", "line 2: unexpected '*'"},
      {"{% unknowntag %}", "unknown tag 'unknowntag'"},
      {"{{ 'unterminated }}", "unterminated string"},
      {"{% break %}", "'break' outside of a loop"},
      {"{{ x.y }}", "'x' is undefined"},
      {"{{ 1 / 0 }}", "division by zero"},
      {"{{ 'x'|nosuchfilter }}", "no filter named 'nosuchfilter'"},
      {"{{ 1 < 'a' }}",
       "'<' not supported between instances of 'int' and "
       "'str'"},
      {"{% for a, b in [[1]] %}{% endfor %}", "not enough values to unpack"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Rendered r = Render(c.source);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.text.empty());
    EXPECT_NE(std::string::npos, r.error.find(c.error_part)) << r.error;
  }
  // A template's own exception is passed on as it is.
  Rendered raised = Render(
      "{% for m in messages %}{% if m.role == 'assistant' %}"
      "{{ raise_exception('Roles must alternate') }}{% endif %}{% endfor %}");
  EXPECT_FALSE(raised.ok);
  // Compared as a whole, unlike the rows above, to prove that no "error in template 't', " prefix
  // is put before the template's own words.
  EXPECT_EQ("Roles must alternate", raised.error);
}

TEST(JinjaTemplateTest, SandboxOffersNoHostAccess) {
  // Templates cannot load other templates.
  for (const char* source :
       {"{% include 'other' %}", "{% import 'other' as o %}",
        "{% from 'other' import m %}", "{% extends 'base' %}",
        "{% block b %}{% endblock %}"}) {
    SCOPED_TRACE(source);
    Rendered r = Render(source);
    // These tags are refused by name, with a message that differs from the one for an unknown tag.
    EXPECT_FALSE(r.ok);
    EXPECT_NE(std::string::npos, r.error.find("is not available")) << r.error;
  }
  // Internals of values are out of reach, and lists and dicts cannot be
  // changed.
  Rendered r = Render(
      "[{{ messages.__class__ }}{{ ''.__len__ }}{{ messages._x }}"
      "{{ messages.append }}{{ {}.update }}{{ cycler.__init__ }}{{ lipsum }}]");
  EXPECT_TRUE(r.ok) << r.error;
  // Seven expressions stand between the brackets and print nothing, so each gave an undefined
  // value and none raised an error.
  EXPECT_EQ("[]", r.text);
  // The same kind of names fail once a template calls them or reads an attribute of them, because
  // an undefined value can be printed but not used.
  for (const char* source :
       {"{{ messages.append(1) }}", "{{ {}.update({'a': 1}) }}",
        "{{ ''.__class__.__mro__ }}", "{{ x.__class__() }}"}) {
    SCOPED_TRACE(source);
    EXPECT_FALSE(Render(source).ok);
  }
}

TEST(JinjaTemplateTest, RejectsBadSource) {
  Environment env;
  std::string error;
  // \xC3 opens a two-byte sequence, but \x28 is a plain '(' and cannot continue it.
  EXPECT_FALSE(env.AddTemplate("t", "bad \xC3\x28 byte", &error));
  EXPECT_NE(std::string::npos, error.find("not valid UTF-8"));
  // A rejected source must not leave an empty or half-built entry behind.
  EXPECT_EQ(nullptr, env.GetTemplate("t"));

  Options small;
  // The limit is inclusive: 17 bytes are refused and 16 are accepted.
  small.limits.max_source_bytes = 16;
  Environment limited(small);
  EXPECT_FALSE(limited.AddTemplate("t", std::string(17, 'x'), &error));
  EXPECT_NE(std::string::npos, error.find("too large"));
  EXPECT_TRUE(limited.AddTemplate("t", std::string(16, 'x'), &error));
}

TEST(JinjaTemplateTest, EnvironmentHoldsNamedTemplates) {
  Environment env(ChatOptions());
  std::string error;
  // ASSERT rather than EXPECT, because later lines dereference what GetTemplate returns and would
  // crash if the add had failed.
  ASSERT_TRUE(env.AddTemplate("a", "A{{ n }}", &error));
  ASSERT_TRUE(env.AddTemplate("b", "B", &error));
  EXPECT_EQ(nullptr, env.GetTemplate("c"));
  // A failed add leaves what was there; a new source replaces it.
  EXPECT_FALSE(env.AddTemplate("a", "{% if %}", &error));
  // The template is looked up again after each add instead of keeping a pointer, as a successful
  // add under the same name destroys the old one.
  EXPECT_EQ("A7", *env.GetTemplate("a")->Render(ChatContext(), &error));
  ASSERT_TRUE(env.AddTemplate("a", "new", &error));
  EXPECT_EQ("new", *env.GetTemplate("a")->Render(ChatContext(), &error));

  // One template renders on several threads at once.
  ASSERT_TRUE(env.AddTemplate(
      "t", "{% for m in messages %}{{ m.role }};{% endfor %}", &error));
  // This pointer stays valid while the threads run because nothing is added to env until they are
  // joined.
  const Template* shared = env.GetTemplate("t");
  std::vector<std::thread> threads;
  // Sized before the first thread starts and not resized afterwards, so each thread can write its
  // own element without a lock.
  std::vector<std::string> outputs(4);
  for (size_t i = 0; i < outputs.size(); ++i) {
    // i is captured by value because the loop changes it while threads run; the rest is shared by
    // reference. Each thread keeps its own error string, since Render writes to it even on
    // success.
    threads.emplace_back([&, i] {
      std::string thread_error;
      for (int k = 0; k < 50; ++k)
        outputs[i] = shared->Render(ChatContext(), &thread_error).value_or("");
    });
  }
  // All threads must finish before their outputs are read, and a std::thread that is still
  // joinable when destroyed ends the program.
  for (auto& thread : threads)
    thread.join();
  for (const std::string& out : outputs)
    EXPECT_EQ("system;user;assistant;", out);
}

TEST(JinjaTemplateTest, HostValues) {
  // A repeated key keeps its first place and takes the later value.
  Value dict = Value::Dict(
      {{Value("a"), Value(1)}, {Value("b"), Value(2)}, {Value("a"), Value(3)}});
  ASSERT_EQ(2u, dict.dict().size());
  EXPECT_EQ(3, dict.Find("a")->int_value());
  // Large mappings are indexed; lookups still find every key.
  ValuePairs many;
  // One hundred keys, k0 to k99, then the integer key 5 and a second k7 make 102 pairs. The
  // repeated k7 merges into the first, hence the 101 entries expected below.
  for (int i = 0; i < 100; ++i)
    many.emplace_back(Value("k" + std::to_string(i)), Value(i));
  many.emplace_back(Value(int64_t{5}), Value("five"));
  many.emplace_back(Value("k7"), Value(-7));
  Value big = Value::Dict(std::move(many));
  EXPECT_EQ(101u, big.dict().size());
  EXPECT_EQ(-7, big.Find("k7")->int_value());
  EXPECT_EQ(99, big.Find("k99")->int_value());
  // Looking up 5.0 finds the entry stored under the integer 5, so numeric keys that compare equal
  // must also hash or sort alike.
  EXPECT_EQ("five", big.Find(Value(5.0))->str());
  EXPECT_EQ(nullptr, big.Find("k100"));
  // Repeats the lookups from inside a template, by attribute, by string and integer subscript, and
  // with the in operator. The four results print without a gap: 42, -7, five and True.
  Rendered r = Render("{{ d.k42 }}{{ d['k7'] }}{{ d[5] }}{{ 'k3' in d }}",
                      Value::Dict({{Value("d"), big}}));
  EXPECT_EQ("42-7fiveTrue", r.text);

  EXPECT_TRUE(Value(1).Equals(Value(1.0)));
  EXPECT_TRUE(Value(true).Equals(Value(1)));
  // Numbers compare across types, but a list and a tuple stay unequal even with the same items.
  EXPECT_FALSE(Value::List({Value(1)}).Equals(Value::Tuple({Value(1)})));
}

// --- Bounds ------------------------------------------------------------------

Rendered RenderLimited(const std::string& source, const Limits& limits) {
  Options options = ChatOptions();
  // Replaces the whole set of limits, so a field the test did not touch has the default from
  // Limits.
  options.limits = limits;
  return RenderWith(options, source, ChatContext());
}

// Checks for empty text as well, so a render that stops halfway must not hand out what it had
// written.
void ExpectFailsWith(const Rendered& r, const char* error_part) {
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.text.empty());
  EXPECT_NE(std::string::npos, r.error.find(error_part)) << r.error;
}

TEST(JinjaTemplateTest, BoundsWithDefaultLimits) {
  // A steady clock is not moved by changes to the system time. The measurement spans the whole
  // test, so a bound that works but takes too long to trip fails as well.
  auto start = std::chrono::steady_clock::now();
  // Huge ranges are refused at once.
  ExpectFailsWith(Render("{% for i in range(1000000000) %}{% endfor %}"),
                  "range too big");
  // The distance between these ends is 18446744073709551614, more than a signed 64-bit integer
  // holds, so a plain subtraction would overflow before any size check.
  ExpectFailsWith(
      Render("{{ range(-9223372036854775807, 9223372036854775807) }}"),
      "range too big");
  // Loops within loops stop at the iteration limit.
  ExpectFailsWith(Render("{% for i in range(100000) %}{% for j in "
                         "range(100000) %}{% endfor %}{% endfor %}"),
                  "loop iteration limit");
  // Unbounded recursion stops at the call depth.
  ExpectFailsWith(
      Render("{% macro f(n) %}{{ f(n + 1) }}{% endmacro %}{{ f(0) }}"),
      "macro calls nest too deeply");
  // Output and strings are bounded in size.
  ExpectFailsWith(Render("{% for i in range(100000) %}{{ 'x' * 100 }}"
                         "{% endfor %}"),
                  "output exceeded its size limit");
  ExpectFailsWith(Render("{{ 'x' * 1000000000000 }}"), "output size limit");
  // The loop makes just 40 passes, but each doubles the string: 2 bytes would grow to 2 to the
  // power 41. Only a check on the size of built strings can stop it, since nothing is printed.
  ExpectFailsWith(
      Render("{% set ns = namespace(s='ab') %}{% for i in range(40) %}"
             "{% set ns.s = ns.s ~ ns.s %}{% endfor %}"),
      "output size limit");
  // A repeated list prints nothing while it is built, so it is the work budget that refuses it and
  // not the output limit.
  ExpectFailsWith(Render("{{ [1] * 1000000000000 }}"), "work budget");
  // The source is shallow, but each pass wraps the previous list in another one. This checks the
  // depth of values, which the parser cannot see.
  ExpectFailsWith(
      Render("{% set ns = namespace(l=[]) %}{% for i in range(100) %}"
             "{% set ns.l = [ns.l] %}{% endfor %}"),
      "nest too deeply");
  // The left operand is the largest 64-bit integer, so adding one must be reported and not wrap
  // around.
  ExpectFailsWith(Render("{{ 9223372036854775807 + 1 }}"), "integer overflow");
  ExpectFailsWith(Render("{{ 2 ** 64 }}"), "integer overflow");
  // Deep nesting fails while parsing.
  std::string deep_expression(5000, '(');
  deep_expression =
      "{{ " + deep_expression + "1" + std::string(5000, ')') + " }}";
  ExpectFailsWith(Render(deep_expression), "nesting is too deep");
  // A chain has no brackets, yet 1 + 1 + 1 groups as (1 + 1) + 1, so every further term makes the
  // tree one level higher. Rendering would descend that tree, which is why its height counts as
  // nesting.
  std::string long_chain = "{{ 1";
  for (int i = 0; i < 5000; ++i)
    long_chain += " + 1";
  ExpectFailsWith(Render(long_chain + " }}"), "nesting is too deep");
  // Each filter takes everything before it as its input, so this tree grows in height just like
  // the chain of additions.
  std::string filters = "{{ 'x'";
  for (int i = 0; i < 5000; ++i)
    filters += "|upper";
  ExpectFailsWith(Render(filters + " }}"), "nesting is too deep");
  // The blocks are never closed. The nesting error has to come first, before the parser reaches
  // the end and misses an endif.
  std::string blocks;
  for (int i = 0; i < 5000; ++i)
    blocks += "{% if true %}";
  ExpectFailsWith(Render(blocks), "nesting is too deep");
  // Prefix operators nest too: each one takes the rest of the expression as its operand.
  std::string nots = "{{ ";
  for (int i = 0; i < 5000; ++i)
    nots += "not -";
  ExpectFailsWith(Render(nots + "1 }}"), "nesting is too deep");
  // All of this stays quick.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(JinjaTemplateTest, BoundsFromLimits) {
  Limits limits;
  // Ten passes are allowed and the eleventh fails, so the limit itself is still usable.
  limits.max_loop_iterations = 10;
  ExpectFailsWith(RenderLimited("{% for i in range(11) %}{% endfor %}", limits),
                  "loop iteration limit");
  EXPECT_TRUE(RenderLimited("{% for i in range(10) %}{% endfor %}", limits).ok);

  // Limits are reset before each group, so that an earlier tight value cannot cause the failure
  // expected from the next one.
  limits = Limits();
  limits.max_output_bytes = 10;
  ExpectFailsWith(RenderLimited("{{ 'x' * 11 }}", limits), "size limit");
  EXPECT_EQ("xxxxxxxxxx", RenderLimited("{{ 'x' * 10 }}", limits).text);

  limits = Limits();
  // m(2) runs m(2), m(1) and m(0) inside each other, three calls in all, and prints 210. m(3)
  // needs a fourth and fails.
  limits.max_call_depth = 3;
  const char* countdown =
      "{% macro m(n) %}{{ n }}{% if n > 0 %}{{ m(n - 1) }}{% endif %}"
      "{% endmacro %}";
  EXPECT_EQ("210",
            RenderLimited(std::string(countdown) + "{{ m(2) }}", limits).text);
  ExpectFailsWith(RenderLimited(std::string(countdown) + "{{ m(3) }}", limits),
                  "macro calls nest too deeply");

  limits = Limits();
  limits.max_range = 5;
  ExpectFailsWith(RenderLimited("{{ range(6) }}", limits), "range too big");

  limits = Limits();
  // A thousand passes are within the default loop limit, so it is the cost of looping and printing
  // that uses up these 1000 units.
  limits.max_work = 1000;
  ExpectFailsWith(
      RenderLimited("{% for i in range(1000) %}{{ i }}{% endfor %}", limits),
      "work budget");

  // Work that grows with the size of a value is charged, so repeating it
  // on a large value runs out of budget instead of time. The same loop with
  // a cheap condition fits the budget.
  limits = Limits();
  limits.max_work = 500000;
  // Each condition is evaluated 10000 times against strings of a million characters. The budget of
  // 500000 leaves at most 50 units a pass, far too few for an operation charged by the size of its
  // operand.
  auto loop_with = [&](const std::string& condition) {
    return RenderLimited(
        "{% set s = 'x' * 1000000 %}{% set t = 'x' * 1000000 %}"
        "{% for i in range(10000) %}{% if " +
            condition + " %}{% endif %}{% endfor %}",
        limits);
  };
  // The baseline: building both strings and running the loop fits the budget, so the failures
  // below come from the condition alone.
  EXPECT_TRUE(loop_with("i >= 0").ok);
  // The operands are chosen to leave no early way out: s and t are built separately but have equal
  // contents, and 'y' does not occur in s, so a comparison or a search has to go through the whole
  // string.
  for (const char* op :
       {"s[5]", "s[1:2]", "s|length", "s == t", "'y' in s", "s.find('y')",
        "s is lower", "[s, s]|unique|list", "s|int", "s < t", "s|trim"}) {
    SCOPED_TRACE(op);
    ExpectFailsWith(loop_with(op), "work budget");
  }

  limits = Limits();
  // Every pass binds ns anew, but the namespaces of earlier passes still count, so the fourth one
  // fails.
  limits.max_namespaces = 3;
  ExpectFailsWith(
      RenderLimited("{% for i in range(4) %}{% set ns = namespace() %}"
                    "{% endfor %}",
                    limits),
      "too many namespaces");

  limits = Limits();
  limits.max_nesting = 4;
  // Two pairs of brackets fit within a limit of 4 and six do not. The exact boundary is left open,
  // as the surrounding expression may take levels of its own.
  EXPECT_TRUE(RenderLimited("{{ ((1)) }}", limits).ok);
  ExpectFailsWith(RenderLimited("{{ ((((((1)))))) }}", limits),
                  "nesting is too deep");
}

TEST(JinjaTemplateTest, RecursionStaysInsideTheRenderDepth) {
  // Each level nests blocks and an expression; the total depth is bounded
  // even where each bound alone allows more.
  std::string ifs;
  std::string endifs;
  // Opening and closing tags grow together, so the source stays balanced and gets through the
  // parser. The failure must come from rendering.
  for (int i = 0; i < 25; ++i) {
    ifs += "{% if true %}";
    endifs += "{% endif %}";
  }
  std::string call = "m(n - 1)";
  // After two passes the text is ((m(n - 1)|string)|string), so the recursive call is evaluated
  // beneath all 18 filters. With the 26 if blocks around it, a call adds at least 44 levels, and
  // the 30 calls that recurse would add 1320.
  for (int i = 0; i < 18; ++i)
    call = "(" + call + "|string)";
  ExpectFailsWith(
      Render("{% macro m(n) %}" + ifs + "{% if n > 0 %}{{ " + call +
             " }}{% endif %}" + endifs + "{% endmacro %}{{ m(30) }}"),
      "recursion is too deep");
}

TEST(JinjaTemplateTest, CyclesBetweenValuesAreFreed) {
  // Namespaces that hold themselves, and macros kept beyond their scope, are
  // released with the render (the leak checker watches this).
  Rendered r = Render(
      "{% set ns = namespace(self=none, fns=[]) %}{% set ns.self = ns %}"
      "{% for i in range(3) %}{% macro m() %}{{ i }}{% endmacro %}"
      "{% set ns.fns = ns.fns + [m] %}{% endfor %}"
      "{% for f in ns.fns %}[{{ f() }}]{% endfor %}{{ ns.self.self.fns|length "
      "}}");
  EXPECT_TRUE(r.ok) << r.error;
  // Only the opening bracket and the final count are checked, which leaves open what a macro
  // prints for i once its loop pass is over.
  EXPECT_EQ(0u, r.text.find("["));
  // ns.self.self leads through the cycle back to ns itself, whose list holds the three macros
  // added by the loop.
  EXPECT_EQ('3', r.text.back());
  Rendered printed =
      Render("{% set ns = namespace(a=1) %}{% set ns.me = ns %}{{ ns }}");
  // Printing a namespace that contains itself has no natural end, so the depth bound has to turn
  // it into an error.
  ExpectFailsWith(printed, "nest too deeply");
}

}  // namespace
}  // namespace jinja
