#ifndef JINJA_BUILTINS_H_
#define JINJA_BUILTINS_H_

#include <string>
#include <string_view>

#include "jinja/interpreter.h"
#include "jinja/value.h"

// The engine's built-in globals, methods, filters and tests. Each function
// reports failure through the renderer and returns false.
namespace jinja::internal {

// range, namespace, dict, raise_exception, strftime_now, cycler, joiner.
bool LookupGlobal(std::string_view name, Value* out);
bool CallGlobal(Renderer& renderer, int id, CallArgs& args, Value* out);

// Methods of strings, dicts and lists; -1 when `self` has no such method.
int FindMethod(const Value& self, std::string_view name);
bool CallMethod(Renderer& renderer,
                int id,
                const Value& self,
                CallArgs& args,
                Value* out);

// loop.index, loop.cycle(...) and the other loop attributes.
bool LoopAttribute(Renderer& renderer,
                   const Value& loop,
                   std::string_view name,
                   Value* out);
bool CallLoopMethod(Renderer& renderer,
                    int id,
                    const Value& loop,
                    CallArgs& args,
                    Value* out);

// cycler() objects: current, items, next() and reset(); and joiner() calls.
bool CyclerAttribute(Renderer& renderer,
                     const Value& cycler,
                     std::string_view name,
                     Value* out);
bool CallCyclerMethod(Renderer& renderer,
                      int id,
                      const Value& cycler,
                      CallArgs& args,
                      Value* out);
bool CallJoiner(Renderer& renderer,
                const CallableObject& joiner,
                CallArgs& args,
                Value* out);

bool ApplyFilter(Renderer& renderer,
                 std::string_view name,
                 const Value& operand,
                 CallArgs& args,
                 Value* out);
bool ApplyTest(Renderer& renderer,
               std::string_view name,
               const Value& operand,
               CallArgs& args,
               bool* out);

// `format % values` in the host language's printf style.
bool PercentFormat(Renderer& renderer,
                   const std::string& format,
                   const Value& values,
                   Value* out);

}  // namespace jinja::internal

#endif  // JINJA_BUILTINS_H_
