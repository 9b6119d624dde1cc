/*
 * Captures the caller's function, file and line through compiler builtins and carries them as a
 * small value that is cheap to copy.
 */
#ifndef BASE_LOCATION_H_
#define BASE_LOCATION_H_

namespace base {

// Where a task or callback was posted from. Only the names travel; nothing is
// symbolised.
class Location {
 public:
  constexpr Location() = default;
  constexpr Location(const char* function_name,
                     const char* file_name,
                     int line_number)
      : function_name_(function_name),
        file_name_(file_name),
        line_number_(line_number) {}

  // The builtins must stay default arguments: these are evaluated at the call site, whereas in the
  // body they would name this function.
  static constexpr Location Current(
      const char* function_name = __builtin_FUNCTION(),
      const char* file_name = __builtin_FILE(),
      int line_number = __builtin_LINE()) {
    return Location(function_name, file_name, line_number);
  }

  constexpr const char* function_name() const { return function_name_; }
  constexpr const char* file_name() const { return file_name_; }
  constexpr int line_number() const { return line_number_; }

 private:
  // Not owned: the strings must outlive every copy, as the builtins' literals do.
  const char* function_name_ = nullptr;
  const char* file_name_ = nullptr;
  int line_number_ = -1;
};

}  // namespace base

#define FROM_HERE ::base::Location::Current()

#endif  // BASE_LOCATION_H_
