/*
 * Converts paint operations to single lines of text and back. Writing starts with the kind, adds
 * the fields of that kind and ends with colour, dark mode and role. Reading splits the line into a
 * map of fields, takes out the ones the kind needs and refuses the line if one is missing,
 * malformed or left over. The two directions share key names, number order and escapes, so a
 * change to one needs the same change in the other.
 */
#include "third_party/blink/renderer/platform/graphics/paint_op.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <map>
#include <string_view>
#include <system_error>

namespace blink {

namespace {

void AppendFloat(std::string& out, float value) {
  char buffer[32];
  // Without a precision, to_chars writes the shortest digits that read back to the same float,
  // which the round trip relies on. It adds no terminating null, so the length comes from
  // result.ptr.
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  out.append(buffer, result.ptr);
}

void AppendFloats(std::string& out, std::initializer_list<float> values) {
  bool first = true;
  for (float value : values) {
    if (!first)
      out += ',';
    first = false;
    AppendFloat(out, value);
  }
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    // Quotes and backslashes are escaped so that Tokenize can find the end of the value.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // Room for the backslash, the x, two hex digits and the null. A newline becomes \x0a, which
      // keeps the operation on one line; bytes from 0x20 up, UTF-8 included, pass through
      // unchanged.
      char escape[5];
      std::snprintf(escape, sizeof(escape), "\\x%02x",
                    static_cast<unsigned char>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

const char* RoleName(DarkModeFilter::ElementRole role) {
  switch (role) {
    case DarkModeFilter::ElementRole::kForeground:
      return "foreground";
    case DarkModeFilter::ElementRole::kListSymbol:
      return "list-symbol";
    case DarkModeFilter::ElementRole::kBackground:
      return "background";
    case DarkModeFilter::ElementRole::kSVG:
      return "svg";
  }
  // Reached only if role holds a value outside the enumerators, as every named one returns above.
  return "foreground";
}

bool ParseRole(std::string_view name, DarkModeFilter::ElementRole& role) {
  // Matching against RoleName keeps the spelling in one place, but a new role must also be added
  // to this list or it could be written and not read back.
  for (auto candidate : {DarkModeFilter::ElementRole::kForeground,
                         DarkModeFilter::ElementRole::kListSymbol,
                         DarkModeFilter::ElementRole::kBackground,
                         DarkModeFilter::ElementRole::kSVG}) {
    if (name == RoleName(candidate)) {
      role = candidate;
      return true;
    }
  }
  return false;
}

void AppendCommon(std::string& out, const PaintOp& op) {
  out += " color=";
  out += std::to_string(op.color.Red()) + "," +
         std::to_string(op.color.Green()) + "," +
         std::to_string(op.color.Blue()) + "," +
         std::to_string(op.color.Alpha());
  out += op.dark_mode ? " dark-mode=on" : " dark-mode=off";
  out += " role=";
  out += RoleName(op.dark_mode_role);
}

// Splits "a,b,c" into exactly `count` numbers, each the whole of its part.
template <typename T>
bool ParseNumbers(std::string_view text, T* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    size_t end = text.find(',');
    // A comma must be absent on the last part and present on every earlier one. With count 3,
    // "1,2" fails at the second part for want of a comma; with count 2, "1,2,3" fails there for
    // having one.
    if ((end == std::string_view::npos) != (i + 1 == count))
      return false;
    std::string_view part = text.substr(0, end);
    auto result =
        std::from_chars(part.data(), part.data() + part.size(), values[i]);
    // The second test refuses trailing characters, as in "12px". An empty part already fails in
    // from_chars. On failure, earlier entries of values may have been overwritten.
    if (result.ec != std::errc() || result.ptr != part.data() + part.size())
      return false;
    if (end != std::string_view::npos)
      text.remove_prefix(end + 1);
  }
  return true;
}

// Splits "a,b,c" into exactly `count` finite floats.
bool ParseFloats(std::string_view text, float* values, size_t count) {
  if (!ParseNumbers(text, values, count))
    return false;
  // from_chars also accepts "nan" and "inf". NaN differs from itself, and infinity minus infinity
  // is NaN, so neither passes.
  return std::all_of(values, values + count, [](float value) {
    return value == value && value - value == 0;
  });
}

bool ParseColor(std::string_view text, Color& color) {
  int channels[4];
  if (!ParseNumbers(text, channels, 4) ||
      !std::all_of(std::begin(channels), std::end(channels), [](int channel) {
        // The range is checked on the ints because Color would silently wrap a larger number into
        // a byte.
        return channel >= 0 && channel <= 255;
      })) {
    return false;
  }
  color = Color::FromRGBA(channels[0], channels[1], channels[2], channels[3]);
  return true;
}

// Accepts lower-case digits only, matching the %02x that AppendQuoted writes; -1 means not a
// digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// Reads `key=value` pairs; a value in double quotes may hold spaces and
// the escapes AppendQuoted writes.
bool Tokenize(std::string_view line,
              std::map<std::string, std::string, std::less<>>& fields) {
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    size_t eq = line.find('=', i);
    // Refuses a word with no equals sign after it and an empty key.
    if (eq == std::string_view::npos || eq == i)
      return false;
    std::string key(line.substr(i, eq - i));
    // A space in the key means a bare word stood before the pair, as in "foo a=1". A repeated key
    // is refused rather than letting one value win.
    if (key.find(' ') != std::string::npos || fields.count(key))
      return false;
    i = eq + 1;
    std::string value;
    if (i < line.size() && line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          value += c;
          continue;
        }
        if (i >= line.size())
          return false;
        char e = line[i++];
        if (e == '"' || e == '\\') {
          // Both hex digits must lie inside the line. For \x0a, i stands on the 0, and 0 * 16 + 10
          // gives the newline byte.
          value += e;
        } else if (e == 'x' && i + 2 <= line.size() && HexDigit(line[i]) >= 0 &&
                   HexDigit(line[i + 1]) >= 0) {
          value +=
              static_cast<char>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1]));
          i += 2;
        } else {
          return false;
        }
      }
      // The closing quote must be there and be followed by a space or the end of the line, so "a"b
      // is refused.
      if (!closed || (i < line.size() && line[i] != ' '))
        return false;
    } else {
      // An unquoted value runs to the next space and may be empty, which is how a path without
      // elements is written.
      size_t end = line.find(' ', i);
      if (end == std::string_view::npos)
        end = line.size();
      value = std::string(line.substr(i, end - i));
      i = end;
    }
    fields.emplace(std::move(key), std::move(value));
  }
  return true;
}

// Reads elements such as "M:1,2;L:3,4" into path. Empty text is a valid empty path. When a later
// element is bad, the earlier ones have already been added, so callers should discard path on
// false.
bool ParsePath(std::string_view text, Path& path) {
  while (!text.empty()) {
    size_t end = text.find(';');
    std::string_view element = text.substr(0, end);
    // An element is one letter, a colon and its numbers, so the numbers start at index 2.
    if (element.size() < 2 || element[1] != ':')
      return false;
    std::string_view numbers = element.substr(2);
    float v[6];
    switch (element[0]) {
      case 'M':
      case 'L':
        if (!ParseFloats(numbers, v, 2))
          return false;
        if (element[0] == 'M')
          path.MoveTo(gfx::PointF(v[0], v[1]));
        else
          path.AddLineTo(gfx::PointF(v[0], v[1]));
        break;
      case 'A':
        // Centre x and y, the two radii, then start and end angle, in the order PaintOpToString
        // writes them.
        if (!ParseFloats(numbers, v, 6))
          return false;
        path.AddEllipse(gfx::PointF(v[0], v[1]), v[2], v[3], v[4], v[5]);
        break;
      default:
        return false;
    }
    if (end == std::string_view::npos)
      break;
    text.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace

// Opens the strict list parsing of ParseNumbers to callers outside the anonymous namespace, with
// the same partial writes on failure.
bool ParseIntList(std::string_view text, int* values, size_t count) {
  return ParseNumbers(text, values, count);
}

std::string PaintOpToString(const PaintOp& op) {
  std::string out;
  switch (op.type) {
    case PaintOp::Type::kFillEllipse:
      out = "fill-oval rect=";
      AppendFloats(
          out, {op.rect.x(), op.rect.y(), op.rect.width(), op.rect.height()});
      break;
    case PaintOp::Type::kStrokePath:
      out = "stroke-path thickness=";
      AppendFloat(out, op.stroke_thickness);
      out += " path=";
      for (size_t i = 0; i < op.path.Elements().size(); ++i) {
        const Path::Element& element = op.path.Elements()[i];
        // The separator goes between elements only; it must be neither a comma nor a space, which
        // already divide numbers and fields.
        if (i)
          out += ';';
        switch (element.type) {
          case Path::ElementType::kMoveTo:
            out += "M:";
            AppendFloats(out, {element.point.x(), element.point.y()});
            break;
          case Path::ElementType::kLineTo:
            out += "L:";
            AppendFloats(out, {element.point.x(), element.point.y()});
            break;
          case Path::ElementType::kArc:
            out += "A:";
            AppendFloats(out, {element.point.x(), element.point.y(),
                               element.radius_x, element.radius_y,
                               element.start_angle, element.end_angle});
            break;
        }
      }
      break;
    case PaintOp::Type::kDrawText:
      out = "draw-text text=";
      // Text and family are quoted because they may hold spaces, which would otherwise end the
      // value.
      AppendQuoted(out, op.text);
      out += " family=";
      AppendQuoted(out, op.font_family);
      out += " size=";
      AppendFloat(out, op.font_size);
      out += " weight=";
      AppendFloat(out, op.font_weight);
      out += " origin=";
      AppendFloats(out, {op.origin.x(), op.origin.y()});
      break;
  }
  AppendCommon(out, op);
  return out;
}

bool ParsePaintOpLine(std::string_view line, PaintOp& op) {
  size_t space = line.find(' ');
  if (space == std::string_view::npos)
    return false;
  std::string_view kind = line.substr(0, space);
  std::map<std::string, std::string, std::less<>> fields;
  if (!Tokenize(line.substr(space + 1), fields))
    return false;
  // Moves a field out of the map and erases it, so whatever remains at the end is a field this
  // kind does not know. Since lookup is by key, the fields may come in any order.
  auto take = [&fields](const char* key, std::string& value) {
    auto it = fields.find(key);
    if (it == fields.end())
      return false;
    value = std::move(it->second);
    fields.erase(it);
    return true;
  };
  // Parsing fills a local operation, so op is left untouched whenever the line is refused.
  PaintOp result;
  std::string value;
  float v[4];
  if (kind == "fill-oval") {
    result.type = PaintOp::Type::kFillEllipse;
    if (!take("rect", value) || !ParseFloats(value, v, 4))
      return false;
    result.rect = gfx::RectF(v[0], v[1], v[2], v[3]);
  } else if (kind == "stroke-path") {
    result.type = PaintOp::Type::kStrokePath;
    if (!take("thickness", value) || !ParseFloats(value, v, 1))
      return false;
    result.stroke_thickness = v[0];
    if (!take("path", value) || !ParsePath(value, result.path))
      return false;
  } else if (kind == "draw-text") {
    result.type = PaintOp::Type::kDrawText;
    if (!take("text", result.text) || !take("family", result.font_family))
      return false;
    if (!take("size", value) || !ParseFloats(value, v, 1))
      return false;
    result.font_size = v[0];
    if (!take("weight", value) || !ParseFloats(value, v, 1))
      return false;
    result.font_weight = v[0];
    if (!take("origin", value) || !ParseFloats(value, v, 2))
      return false;
    result.origin = gfx::PointF(v[0], v[1]);
  } else {
    return false;
  }
  if (!take("color", value) || !ParseColor(value, result.color))
    return false;
  if (!take("dark-mode", value) || (value != "on" && value != "off"))
    return false;
  result.dark_mode = value == "on";
  if (!take("role", value) || !ParseRole(value, result.dark_mode_role))
    return false;
  // Refuses unknown fields and those of another kind, such as a thickness on a fill-oval, which
  // would otherwise be lost when the operation is written back.
  if (!fields.empty())
    return false;
  op = std::move(result);
  return true;
}

}  // namespace blink
