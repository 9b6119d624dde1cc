/*
 * Turns source text into a statement tree once, then renders that tree as often as asked.
 * AddTemplate checks size and encoding, tokenizes, parses into a new Template and stores it by
 * name; GetTemplate lends it out, and Render walks the tree with a fresh renderer. Both report
 * failure by return value plus text, and clear that text on success.
 */
#include "jinja/template.h"

#include <utility>
#include <vector>

#include "jinja/ast.h"
#include "jinja/interpreter.h"
#include "jinja/lexer.h"
#include "jinja/parser.h"
#include "jinja/unicode.h"

namespace jinja {

Template::Template(std::string name, Options options)
    : name_(std::move(name)),
      options_(std::move(options)),
      body_(std::make_unique<std::vector<std::unique_ptr<internal::Stmt>>>()) {}

Template::~Template() = default;

std::optional<std::string> Template::Render(const Value& context,
                                            std::string* error) const {
  std::string message;
  std::string out;
  internal::Renderer renderer(options_.limits, &message);
  renderer.SetClock(&options_.clock, options_.utc_offset_minutes);
  if (!renderer.Render(*body_, context, &out)) {
    // A template's own exception speaks for itself.
    *error = renderer.raised()
                 ? message
                 : "error in template '" + name_ + "', " + message;
    // Text already written to out is dropped, so a caller gets no partial output.
    return std::nullopt;
  }
  error->clear();
  return out;
}

Environment::Environment(Options options) : options_(std::move(options)) {}

Environment::~Environment() = default;

bool Environment::AddTemplate(std::string_view name,
                              std::string_view source,
                              std::string* error) {
  if (source.size() > options_.limits.max_source_bytes) {
    *error = "template '" + std::string(name) + "' is too large";
    return false;
  }
  if (!unicode::IsValidUtf8(source)) {
    *error = "template '" + std::string(name) + "' is not valid UTF-8";
    return false;
  }
  internal::LexerOptions lexer_options;
  lexer_options.trim_blocks = options_.trim_blocks;
  lexer_options.lstrip_blocks = options_.lstrip_blocks;
  lexer_options.keep_trailing_newline = options_.keep_trailing_newline;
  std::vector<internal::Token> tokens;
  std::string message;
  // Parsing fills a template that is not in the map yet, so a syntax error leaves an earlier one
  // of this name in place. Plain new is needed because std::make_unique cannot reach the private
  // constructor.
  std::unique_ptr<Template> parsed(new Template(std::string(name), options_));
  if (!internal::Tokenize(source, lexer_options, &tokens, &message) ||
      !internal::Parse(tokens, options_.limits.max_nesting, parsed->body_.get(),
                       &message)) {
    *error = "syntax error in template '" + std::string(name) + "', " + message;
    return false;
  }
  // Replacing destroys the old template, so pointers that GetTemplate returned for this name end
  // here.
  templates_.insert_or_assign(std::string(name), std::move(parsed));
  error->clear();
  return true;
}

const Template* Environment::GetTemplate(std::string_view name) const {
  auto it = templates_.find(name);
  return it == templates_.end() ? nullptr : it->second.get();
}

}  // namespace jinja
