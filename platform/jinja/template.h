#ifndef JINJA_TEMPLATE_H_
#define JINJA_TEMPLATE_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time/time.h"
#include "jinja/limits.h"
#include "jinja/value.h"

// A sandboxed Jinja template engine for the chat templates that model files
// carry. Templates are untrusted: there is no file, include, import or
// extends, no access to anything but plain data, and every resource a
// render uses is bounded (see Limits). Errors are returned as text; nothing
// throws.
//
// The language is the part of Jinja that chat templates use: expressions
// with filters, tests, subscripts and slices, conditional expressions and
// literals; if, for (loop variable, else, filtering, unpacking), set (also
// as a block and on namespace attributes), macro, call, filter, raw,
// break and continue; comments and whitespace control. Undefined values
// behave as Jinja's default: they print as nothing and fail when used as
// anything else. Where this engine differs from the reference:
// - tojson keeps key order and escapes neither HTML nor non-ASCII text
//   unless asked (the arguments ensure_ascii, indent, separators and
//   sort_keys), as the common model runtimes define it;
// - select, map, sort, batch, slice, items() and the like give lists, not
//   generators;
// - integers are 64-bit and overflow is an error (sum, round and
//   arithmetic fail where the reference grows the integer);
// - case mapping covers Latin, Greek and Cyrillic;
// - there are no recursive loops and no lipsum;
// - the HTML filters and tests are left out, since chat templates render
//   text without autoescaping: escape/e, forceescape, striptags, urlize,
//   urlencode, xmlattr and the test escaped; so are filesizeformat,
//   pprint and random (no use in a prompt, and random would make renders
//   differ). `is filter` and `is test` know only what this engine has.
// - strftime_now(format), the global the model runtimes add, formats the
//   local time of Options::clock as a naive date's strftime does in the C
//   locale (%z and %Z are empty, %f gives microseconds).
namespace jinja {

namespace internal {
struct Stmt;
}

struct Options {
  // Drop the first newline after a block or comment tag.
  bool trim_blocks = false;
  // Drop spaces and tabs between the start of a line and a block or
  // comment tag.
  bool lstrip_blocks = false;
  // Keep a single newline at the end of the source.
  bool keep_trailing_newline = false;
  Limits limits;
  // The clock strftime_now reads; unset, base::Time::Now() (which a test's
  // mock time controls).
  std::function<base::Time()> clock;
  // The local time zone of strftime_now as minutes east of UTC; unset, the
  // system's time zone.
  std::optional<int> utc_offset_minutes;
};

class Template {
 public:
  ~Template();
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  // Renders with `context`, a dict whose string keys become the template's
  // variables. Returns the text, or nullopt with `*error` set. Rendering
  // does not change the template; it may run on any thread.
  std::optional<std::string> Render(const Value& context,
                                    std::string* error) const;

 private:
  friend class Environment;
  Template(std::string name, Options options);

  std::string name_;
  Options options_;
  std::unique_ptr<std::vector<std::unique_ptr<internal::Stmt>>> body_;
};

// Holds named templates and the options they are parsed and rendered with.
// Built-in globals: range, namespace, dict, cycler, joiner, raise_exception
// and strftime_now.
class Environment {
 public:
  explicit Environment(Options options = Options());
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // Parses `source` and stores it as `name`, replacing any template of that
  // name. Returns false with `*error` set when the source is not valid
  // UTF-8, too large or not a valid template.
  bool AddTemplate(std::string_view name,
                   std::string_view source,
                   std::string* error);
  // The template stored as `name`, or null.
  const Template* GetTemplate(std::string_view name) const;

 private:
  Options options_;
  std::map<std::string, std::unique_ptr<Template>, std::less<>> templates_;
};

}  // namespace jinja

#endif  // JINJA_TEMPLATE_H_
