// The generated schema tables: their lookups, the product's namespaces
// rendered back into the listing they were written from, and the members
// the product adds to the engine's namespaces.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json_reader.h"
#include "base/strings/string_number_conversions.h"
#include "didive/common/extensions/api/generated_schemas.h"
#include "didive/common/extensions/api/kestrel_api_listing_golden.h"
#include "extensions/common/api/generated_schemas.h"
#include "gtest/gtest.h"

namespace extensions {
namespace {

// The product's namespaces, in the order of the listing.
constexpr std::string_view kProductNamespaces[] = {
    "kestrelPrivate",
    "kestrelMcpPrivate",
    "thinkwell",
    "contextualIdentities",
    "kestrelApps",
    "kestrelAppsPrivate",
    "kestrelCommandsPrivate",
    "kestrelExtensionsPrivate",
    "kestrelFloatingWindows",
    "kestrelHandlersPrivate",
    "kestrelImportPrivate",
    "kestrelLocalAiPrivate",
    "kestrelNavigationPrivate",
    "kestrelNotificationsPrivate",
    "kestrelPanelPrivate",
    "kestrelProfilesPrivate",
    "kestrelRemoteSessionPrivate",
    "kestrelSearchPrivate",
    "kestrelSettingsPrivate",
    "kestrelSpeechPrivate",
    "kestrelSurfaces",
    "kestrelTabsPrivate",
    "kestrelThemePrivate",
    "kestrelUpdaterPrivate",
    "kestrelWindowsPrivate",
};

// The engine namespaces that the main table holds beside the product's own. Together the two lists
// must name the whole table: 25 + 4 = 29 entries.
constexpr std::string_view kChangedEngineNamespaces[] = {
    "bookmarks", "developerPrivate", "tabs", "windows"};

// Looks in the main table first and then in the extensions table, so callers need not know which
// one holds a name; "runtime", for instance, comes from the second. Text that does not parse,
// including the empty text of an unknown name, records a failure and gives an empty dict, so the
// caller's own checks still run.
base::Value::Dict ParseSchema(std::string_view name) {
  std::string_view text = didive_api::GeneratedSchemaGet(name);
  if (text.empty()) {
    text = api::GeneratedSchemaGet(name);
  }
  std::optional<base::Value::Dict> schema = base::JSONReader::ReadDict(text);
  EXPECT_TRUE(schema) << name;
  return schema ? std::move(*schema) : base::Value::Dict();
}

// Pins down the range lookup at its edges. A name that is found gives a range of one entry; a name
// that is not gives an empty range at the place where it would sort.
TEST(KestrelGeneratedSchemasTest, Lookups) {
  auto table = didive_api::GeneratedSchemaTable();
  const didive_api::GeneratedSchemaEntry* begin = table.data();
  const didive_api::GeneratedSchemaEntry* end = begin + table.size();

  // A prefix of an entry is not that entry.
  EXPECT_FALSE(didive_api::GeneratedSchemaLookup("kestrelApp"));
  EXPECT_TRUE(didive_api::GeneratedSchemaGet("kestrelApp").empty());
  // "kestrelApp" sorts directly before "kestrelApps", so both ends of the empty range point at
  // that entry.
  auto [first, last] = didive_api::GeneratedSchemaRange("kestrelApp");
  EXPECT_EQ(first, last);
  // The entry is read on the next line, which is not allowed at the end of the table.
  ASSERT_NE(first, end);
  EXPECT_EQ(first->name, "kestrelApps");

  auto apps = didive_api::GeneratedSchemaRange("kestrelApps");
  auto apps_private = didive_api::GeneratedSchemaRange("kestrelAppsPrivate");
  ASSERT_EQ(apps.second - apps.first, 1);
  ASSERT_EQ(apps_private.second - apps_private.first, 1);
  // The two names are neighbours and one is a prefix of the other. A lookup that compared only the
  // prefix would return both entries for "kestrelApps".
  EXPECT_EQ(apps.second, apps_private.first);
  EXPECT_EQ(apps.first->name, "kestrelApps");
  EXPECT_EQ(apps_private.first->name, "kestrelAppsPrivate");
  EXPECT_NE(apps.first->schema, apps_private.first->schema);

  auto windows = didive_api::GeneratedSchemaRange("windows");
  ASSERT_EQ(windows.second - windows.first, 1);
  // "windows" is the last entry, so its range must stop exactly at the end of the table.
  EXPECT_EQ(windows.second, end);
  EXPECT_TRUE(didive_api::GeneratedSchemaLookup("windows"));

  // Three names that sort after "windows": a longer one with the same start, one with a greater
  // first letter, and a byte above ASCII. The last sorts after the letters only if bytes are
  // compared as unsigned; as signed chars it would come first.
  for (std::string_view after : {"windowsA", "x", "\xff"}) {
    auto range = didive_api::GeneratedSchemaRange(after);
    EXPECT_EQ(range.first, end) << after;
    EXPECT_EQ(range.second, end) << after;
    EXPECT_TRUE(didive_api::GeneratedSchemaGet(after).empty()) << after;
  }
  // The empty name sorts before all others, so its range is empty and sits at the first entry.
  auto before = didive_api::GeneratedSchemaRange("");
  EXPECT_EQ(before.first, begin);
  EXPECT_EQ(before.second, begin);
  EXPECT_FALSE(didive_api::GeneratedSchemaLookup(""));
  // Lookups are case sensitive. "runtime" on the next line does exist, but in the other table, and
  // the same holds the other way round for "tabs" below.
  EXPECT_FALSE(didive_api::GeneratedSchemaLookup("Tabs"));
  EXPECT_FALSE(didive_api::GeneratedSchemaLookup("runtime"));

  EXPECT_TRUE(api::GeneratedSchemaLookup("runtime"));
  EXPECT_FALSE(api::GeneratedSchemaLookup("tabs"));
  EXPECT_EQ(api::GeneratedSchemaTable().size(), 1u);
}

TEST(KestrelGeneratedSchemasTest, EveryNamespaceIsFoundUnderItsName) {
  // With the loop below this leaves no room for an unlisted entry: as many entries as listed
  // names, and each of those names is found.
  EXPECT_EQ(
      didive_api::GeneratedSchemaTable().size(),
      std::size(kProductNamespaces) + std::size(kChangedEngineNamespaces));
  std::vector<std::string_view> names(std::begin(kProductNamespaces),
                                      std::end(kProductNamespaces));
  names.insert(names.end(), std::begin(kChangedEngineNamespaces),
               std::end(kChangedEngineNamespaces));
  for (std::string_view name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(didive_api::GeneratedSchemaLookup(name));
    base::Value::Dict schema = ParseSchema(name);
    // The schema's own "namespace" must agree with the key, which catches text that was stored
    // under another entry's name.
    const std::string* stored = schema.FindString("namespace");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, name);
  }
}

// The ranges tested in Lookups make sense only for a table in ascending order without repeats.
TEST(KestrelGeneratedSchemasTest, TablesAreSortedAndUnique) {
  auto check = [](auto table) {
    // Compares each entry with the one before it, so a table of one entry, such as the extensions
    // table, needs no comparison. Strictly less also rules out duplicates.
    for (size_t i = 1; i < table.size(); ++i) {
      EXPECT_LT(table[i - 1].name, table[i].name) << i;
    }
    // GeneratedSchemaGet gives empty text for an unknown name, so an entry with an empty schema
    // would look as if it were absent.
    for (const auto& entry : table) {
      EXPECT_FALSE(entry.schema.empty()) << entry.name;
    }
  };
  check(didive_api::GeneratedSchemaTable());
  check(api::GeneratedSchemaTable());
  EXPECT_EQ(didive_api::GeneratedSchemaTable().back().name, "windows");
}

// The listing's notation ------------------------------------------------

std::string RenderValue(const base::Value::Dict& spec);

// Writes a parameter or property as name, optional mark and value: an optional integer tabId
// becomes "tabId?: integer". RenderValue calls back into this for the properties of objects.
// SortBraceGroup finds the end of the name by the "?" or ":" written here.
std::string RenderNamed(std::string_view name, const base::Value::Dict& spec) {
  std::string text(name);
  if (spec.FindBool("optional").value_or(false)) {
    text += "?";
  }
  return text + ": " + RenderValue(spec);
}

// An empty result means that there is no such bound. A bound of 0 gives "0", so the two stay
// distinct.
std::string RenderBound(const base::Value::Dict& spec, std::string_view key) {
  std::optional<double> bound = spec.FindDouble(key);
  return bound ? base::NumberToString(*bound) : "";
}

// The order of the cases matters. A reference, a choice or an enum is handled before "type" is
// read, because an enum also has the type "string" and would otherwise be shown as a plain string
// without its values.
std::string RenderValue(const base::Value::Dict& spec) {
  if (const std::string* ref = spec.FindString("$ref")) {
    return *ref;
  }
  if (const base::Value::List* choices = spec.FindList("choices")) {
    std::string text;
    for (const base::Value& choice : *choices) {
      // Joins the alternatives with " or ", as in "string or integer".
      text += (text.empty() ? "" : " or ") + RenderValue(choice.GetDict());
    }
    return text;
  }
  if (const base::Value::List* values = spec.FindList("enum")) {
    std::string text = "one of ";
    for (size_t i = 0; i < values->size(); ++i) {
      // The first value gets no comma: the values a and b become: one of "a", "b".
      text += (i ? ", \"" : "\"") + (*values)[i].GetString() + "\"";
    }
    return text;
  }
  const std::string* type = spec.FindString("type");
  if (!type) {
    // A visible marker makes the comparison with the listing fail at this line, where reading the
    // missing type would crash.
    return "(no type)";
  }
  if (*type == "array") {
    const base::Value::Dict* items = spec.FindDict("items");
    // The suffix follows the rendered element, so an array of string arrays becomes "string[][]".
    return (items ? RenderValue(*items) : "(no items)") + "[]";
  }
  if (*type == "object") {
    // Taken before the named properties, and only if the value is itself a schema. With a plain
    // true or false FindDict gives null and the properties are listed.
    if (const base::Value::Dict* extra =
            spec.FindDict("additionalProperties")) {
      return "object with properties of " + RenderValue(*extra) + " type";
    }
    std::string text = "{";
    if (const base::Value::Dict* properties = spec.FindDict("properties")) {
      for (const auto [name, property] : *properties) {
        // The text starts with "{", so a size above 1 means that a property is already there. An
        // object without properties becomes "{}".
        text += (text.size() > 1 ? ", " : "") +
                RenderNamed(name, property.GetDict());
      }
    }
    return text + "}";
  }
  // A minimum of 0 and a maximum of 1 give "number from 0 to 1"; a minimum of 0 alone gives
  // "number of at least 0". With no bounds the code falls through to the bare type.
  if (*type == "integer" || *type == "number") {
    std::string min = RenderBound(spec, "minimum");
    std::string max = RenderBound(spec, "maximum");
    if (!min.empty() && !max.empty()) {
      return *type + " from " + min + " to " + max;
    }
    if (!min.empty()) {
      return *type + " of at least " + min;
    }
    if (!max.empty()) {
      return *type + " of at most " + max;
    }
  }
  return *type;
}

// Accepts null for a member without a parameter list and returns empty text, as for an empty list.
// The order is kept because parameters are positional. A parameter must have a "name", which is
// read without a check.
std::string RenderParameters(const base::Value::List* parameters) {
  std::string text;
  if (parameters) {
    for (const base::Value& parameter : *parameters) {
      const base::Value::Dict& dict = parameter.GetDict();
      text += (text.empty() ? "" : ", ") +
              RenderNamed(*dict.FindString("name"), dict);
    }
  }
  return text;
}

// Renders a function or an event as one line of the listing. "name" must be present.
std::string RenderMember(std::string_view kind, const base::Value::Dict& f) {
  std::string text = "- " + std::string(kind) + " `" + *f.FindString("name") +
                     "`(" + RenderParameters(f.FindList("parameters")) + ")";
  // No "returns_async" gives no arrow at all. One without parameters gives "-> nothing", and an
  // optional one uses "->?".
  if (const base::Value::Dict* answer = f.FindDict("returns_async")) {
    text += answer->FindBool("optional").value_or(false) ? " ->? " : " -> ";
    std::string values = RenderParameters(answer->FindList("parameters"));
    text += values.empty() ? "nothing" : values;
  }
  return text;
}

// A type is identified by "id" where functions and events have "name". It does not go through
// RenderNamed, so it gets no optional mark.
std::string RenderType(const base::Value::Dict& type) {
  return "- type `" + *type.FindString("id") + "`: " + RenderValue(type);
}

// A missing list counts as 0, since a namespace may leave out a kind of member that it does not
// have.
size_t Count(const base::Value::Dict& schema, std::string_view key) {
  const base::Value::List* list = schema.FindList(key);
  return list ? list->size() : 0;
}

// A JSON object's properties have no order, and the parsed schema gives
// them in byte order: the entries inside each pair of braces are sorted
// by name before lines are compared.
std::string SortBraceGroup(std::string_view text, size_t* pos) {
  // At the character after '{'.
  std::vector<std::string> entries;
  std::string current;
  // The position is shared with the caller and the nested calls: each call leaves it behind its
  // own closing brace, and the one above goes on from there.
  while (*pos < text.size() && text[*pos] != '}') {
    if (text[*pos] == '{') {
      ++*pos;
      // The nested group is sorted first and joins the current entry as a whole, so its commas
      // cannot split the outer group.
      current += "{" + SortBraceGroup(text, pos) + "}";
    } else if (text.substr(*pos, 2) == ", ") {
      entries.push_back(current);
      current.clear();
      *pos += 2;
    } else {
      current += text[(*pos)++];
    }
  }
  // Text that ends without a closing brace also leaves the loop; the position must then not move
  // past the end.
  if (*pos < text.size()) {
    ++*pos;  // '}'
  }
  // The last entry has no comma after it, so it is added here. Empty braces add nothing.
  if (!current.empty()) {
    entries.push_back(current);
  }
  // Cuts the entry to its name, to match the byte order of the parsed names. Compared whole, "a1:
  // y" would come before "a?: z" because "1" sorts before "?", though the name a comes before a1.
  // If neither mark is found, the whole entry is the key.
  auto key = [](const std::string& entry) {
    return entry.substr(0, entry.find_first_of("?:"));
  };
  // Entries with equal keys keep the order they were written in, so the result does not depend on
  // the sort's implementation.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const std::string& a, const std::string& b) {
                     return key(a) < key(b);
                   });
  std::string result;
  for (const std::string& entry : entries) {
    result += (result.empty() ? "" : ", ") + entry;
  }
  return result;
}

// Sorts inside braces only and copies everything else unchanged, so a different order of
// parameters still shows as a difference.
std::string SortProperties(std::string_view text) {
  std::string result;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == '{') {
      ++pos;
      // The opening brace is skipped first because SortBraceGroup starts behind it, and the call
      // moves the position past the closing one.
      result += "{" + SortBraceGroup(text, &pos) + "}";
    } else {
      result += text[pos++];
    }
  }
  return result;
}

// Splits at newlines and keeps blank lines between others, but drops those at the end:
// "a\n\nb\n\n" gives "a", an empty line and "b".
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    // The last line may have no newline. Adding 1 to npos would wrap to 0 and leave the text as it
    // was, and the loop would never end.
    text = end == std::string_view::npos ? "" : text.substr(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
  }
  return lines;
}

// Renders the namespaces in the order of kProductNamespaces and compares the lines with the
// listing. The order of that array, of the kinds of members and of the members in a schema all
// count.
TEST(KestrelGeneratedSchemasTest, ProductNamespacesRenderTheListing) {
  std::vector<std::string> rendered;
  size_t functions = 0, events = 0, types = 0;
  for (std::string_view name : kProductNamespaces) {
    base::Value::Dict schema = ParseSchema(name);
    functions += Count(schema, "functions");
    events += Count(schema, "events");
    types += Count(schema, "types");
    // A blank line separates two namespaces; there is none before the first.
    if (!rendered.empty()) {
      rendered.emplace_back();
    }
    rendered.push_back(
        "Namespace `" + std::string(name) + "` (functions " +
        base::NumberToString(Count(schema, "functions")) + ", events " +
        base::NumberToString(Count(schema, "events")) + ", types " +
        base::NumberToString(Count(schema, "types")) + "):");
    rendered.emplace_back();
    // Functions come first, then events, then the types below, as in the listing. A kind that the
    // schema does not have adds no lines.
    for (auto [key, kind] : {std::pair<std::string_view, std::string_view>{
                                 "functions", "function"},
                             {"events", "event"}}) {
      if (const base::Value::List* members = schema.FindList(key)) {
        for (const base::Value& member : *members) {
          rendered.push_back(RenderMember(kind, member.GetDict()));
        }
      }
    }
    if (const base::Value::List* list = schema.FindList("types")) {
      for (const base::Value& type : *list) {
        rendered.push_back(RenderType(type.GetDict()));
      }
    }
  }

  std::vector<std::string> golden = SplitLines(kKestrelApiListing);
  // Runs to the end of the longer text, so missing or extra lines at the end are compared with
  // "(end)" and reported.
  for (size_t i = 0; i < std::max(golden.size(), rendered.size()); ++i) {
    std::string expected = i < golden.size() ? golden[i] : "(end)";
    std::string actual =
        i < rendered.size() ? SortProperties(rendered[i]) : "(end)";
    // Both sides are sorted for the comparison, but the message shows the lines as they were
    // written so that they can be found in the listing.
    if (SortProperties(expected) != actual) {
      ADD_FAILURE() << "first difference at line " << i + 1
                    << " of kestrel_api_listing.golden:\n  listing: "
                    << expected << "\n  schemas: "
                    << (i < rendered.size() ? rendered[i] : actual);
      // One added or missing line shifts all the lines after it, so only the first difference
      // tells anything.
      break;
    }
  }
  // Totals over all 25 namespaces, fixed apart from the listing: a member dropped from both the
  // schemas and the listing would still fail here.
  EXPECT_EQ(functions, 199u);
  EXPECT_EQ(events, 47u);
  EXPECT_EQ(types, 116u);
}

TEST(KestrelGeneratedSchemasTest, PropertyOrderIsIgnoredAndNothingElse) {
  // The group inside a? is sorted first, from d, c to c, d; then a? moves before b. The group
  // after the arrow is separate and stays in place.
  EXPECT_EQ(SortProperties("f(a: {b: x, a?: {d: y, c: z}}) -> e: {z: q}"),
            "f(a: {a?: {c: z, d: y}, b: x}) -> e: {z: q}");
  // These two differ only in the order inside parentheses, which must not be evened out.
  EXPECT_NE(SortProperties("f(b: x, a: y)"), SortProperties("f(a: y, b: x)"));
}

// The product's members in the engine's namespaces ------------------------

// The schema object at a path of "<kind>/<name>" steps joined by '/':
// "types/<id>", "functions/<name>", "events/<name>", "parameters/<name>",
// "properties/<name>".
const base::Value::Dict* FindMember(const base::Value::Dict& schema,
                                    std::string_view path) {
  // Splits the path at the slashes: "types/tabs.Tab/properties/dockedMode" gives four steps, read
  // below as two pairs of kind and name.
  std::vector<std::string> steps;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    // The last step runs to the end of the path. The start then becomes size() + 1, which ends the
    // loop.
    if (end == std::string_view::npos) {
      end = path.size();
    }
    steps.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  const base::Value::Dict* current = &schema;
  // Takes two steps at a time and goes one level deeper with each pair. Writing i + 1 < size()
  // leaves out a last step without a partner.
  for (size_t i = 0; i + 1 < steps.size(); i += 2) {
    const std::string& kind = steps[i];
    const std::string& name = steps[i + 1];
    // Properties are a dict with the names as keys, so they are looked up directly. The other
    // kinds are lists that must be searched.
    if (kind == "properties") {
      const base::Value::Dict* properties = current->FindDict("properties");
      current = properties ? properties->FindDict(name) : nullptr;
    } else {
      const base::Value::List* list = current->FindList(kind);
      if (!list) {
        return nullptr;
      }
      // Types are named by "id" and the members of the other lists by "name".
      const char* key = kind == "types" ? "id" : "name";
      const base::Value::Dict* found = nullptr;
      for (const base::Value& value : *list) {
        const std::string* id = value.GetDict().FindString(key);
        if (id && *id == name) {
          // The search goes on after a match, so of two members with the same name the last is
          // returned.
          found = &value.GetDict();
        }
      }
      current = found;
    }
    if (!current) {
      return nullptr;
    }
  }
  // Points into the schema that was passed in, so the caller must keep the parsed dict alive for
  // as long as it uses the result.
  return current;
}

// One member that an engine namespace must carry: where it is, its type and whether it is
// optional.
struct AddedMember {
  std::string_view namespace_name;
  // Owns its text, because most paths are joined at run time from a prefix and a name; a view of
  // the joined string would dangle.
  std::string path;
  // "$ref:<id>" for a reference, "<item type>[]" for an array, else the
  // "type".
  std::string_view type;
  // False also covers a schema that does not mention "optional".
  bool optional;
};

// These prefixes end in a slash so that a property name can be appended directly. Type ids include
// the namespace, as in "tabs.Tab"; functions and events do not.
constexpr std::string_view kTab = "types/tabs.Tab/properties/";
constexpr std::string_view kCreate =
    "functions/create/parameters/createProperties/properties/";
constexpr std::string_view kUpdate =
    "functions/update/parameters/updateProperties/properties/";
constexpr std::string_view kQuery =
    "functions/query/parameters/queryInfo/properties/";
constexpr std::string_view kTabChange =
    "events/onUpdated/parameters/changeInfo/properties/";
constexpr std::string_view kWindow = "types/windows.Window/properties/";
constexpr std::string_view kWindowCreate =
    "functions/create/parameters/createData/properties/";
constexpr std::string_view kWindowUpdate =
    "functions/update/parameters/updateInfo/properties/";

// The expected additions, one row per member. The types and names are views of string literals, so
// they stay valid after this returns.
std::vector<AddedMember> AddedMembers() {
  std::vector<AddedMember> members;
  // Adds rows that share a namespace and a prefix, all of them optional. The members that are not
  // optional are added one by one at the end.
  auto add =
      [&](std::string_view ns, std::string_view prefix,
          std::initializer_list<std::pair<std::string_view, std::string_view>>
              names) {
        for (auto [name, type] : names) {
          members.push_back(
              {ns, std::string(prefix) + std::string(name), type, true});
        }
      };
  constexpr std::string_view kDocked = "$ref:tabs.TabDockedMode";
  add("tabs", kTab,
      {{"internalOpenerTabId", "integer"},
       {"dockedMode", kDocked},
       {"dockedSize", "number"},
       {"dockedGroup", "string"},
       {"foreground", "boolean"},
       {"partitionId", "string"},
       {"partitionIdInitialized", "boolean"},
       {"cookieStoreId", "string"},
       {"kestrelMetadata", "string"},
       {"kestrelUserTitle", "string"},
       {"kestrelNotificationPermissionOverride", "integer"},
       {"kestrelNotificationsSuppressed", "boolean"},
       {"kestrelLockPattern", "string"},
       {"kestrelKeepAwake", "boolean"},
       {"homepageUrl", "string"},
       {"alertStates", "string[]"},
       {"pwaId", "string"},
       {"urlPwaId", "string"}});
  add("tabs", kCreate,
      {{"partitionId", "string"},
       {"cookieStoreId", "string"},
       {"homepageUrl", "string"},
       {"kestrelMetadata", "string"},
       {"kestrelUserTitle", "string"},
       {"kestrelNotificationPermissionOverride", "integer"},
       {"kestrelNotificationsSuppressed", "boolean"},
       {"kestrelLockPattern", "string"},
       {"dockedMode", kDocked},
       {"dockedSize", "number"},
       {"dockedGroup", "string"},
       {"splitWithTabId", "integer"}});
  add("tabs", kUpdate,
      {{"homepageUrl", "string"},
       {"kestrelMetadata", "string"},
       {"kestrelUserTitle", "string"},
       {"kestrelNotificationPermissionOverride", "integer"},
       {"kestrelNotificationsSuppressed", "boolean"},
       {"kestrelLockPattern", "string"},
       {"kestrelKeepAwake", "boolean"},
       {"dockedMode", kDocked},
       {"dockedSize", "number"},
       {"dockedGroup", "string"}});
  add("tabs", kQuery,
      {{"dockedMode", kDocked},
       {"dockedGroup", "string"},
       {"foreground", "boolean"},
       {"cookieStoreId", "string"}});
  add("tabs", kTabChange,
      {{"dockedMode", kDocked},
       {"dockedSize", "number"},
       {"dockedGroup", "string"},
       {"kestrelLockPattern", "string"},
       {"kestrelKeepAwake", "boolean"}});
  add("windows", kWindow,
      {{"isKestrelHidden", "boolean"},
       {"kestrelFloating", "boolean"},
       {"isKestrel", "boolean"},
       {"controller", "string"},
       {"mosaicLayoutOrientation", "$ref:windows.MosaicLayoutOrientation"},
       {"workspace", "string"},
       {"tint", "string"},
       {"titlebarBackgroundColor", "string"},
       {"titlebarColor", "string"}});
  add("windows", kWindowCreate,
      {{"partitionId", "string"},
       {"isKestrel", "boolean"},
       {"controller", "string"},
       {"titlebarBackgroundColor", "string"},
       {"titlebarColor", "string"}});
  add("windows", kWindowUpdate,
      {{"isKestrel", "boolean"},
       {"controller", "string"},
       {"tint", "string"},
       {"mosaicLayoutOrientation", "$ref:windows.MosaicLayoutOrientation"}});
  // The four members are in different types, functions and events, so the prefix is empty and each
  // row gives its full path.
  add("bookmarks", "",
      {{"types/bookmarks.BookmarkTreeNode/properties/kestrelSyncId", "string"},
       {"types/bookmarks.CreateDetails/properties/kestrelSyncId", "string"},
       {"functions/update/parameters/changes/properties/kestrelSyncId",
        "string"},
       {"events/onChanged/parameters/changeInfo/properties/kestrelSyncId",
        "string"}});
  add("developerPrivate", "types/developerPrivate.KestrelSpanning/properties/",
      {{"mode", "$ref:developerPrivate.KestrelSpanningMode"},
       {"isolatedPartitionId", "string"},
       {"multiplexChildren", "any"},
       {"parentExtensionId", "string"},
       {"incompatibleWithSpanning", "boolean"},
       {"incompatibleWithIsolation", "boolean"}});
  add("developerPrivate", "types/developerPrivate.ExtensionInfo/properties/",
      {{"spanning", "$ref:developerPrivate.KestrelSpanning"}});
  add("developerPrivate",
      "types/developerPrivate.ExtensionConfigurationUpdate/properties/",
      {{"spanningMode", "$ref:developerPrivate.KestrelSpanningMode"},
       {"spanningIsolatedPartitionId", "string"},
       {"spanningMultiplexEnabledChildren", "string[]"}});
  // Members that are not optional.
  members.push_back({"windows",
                     "events/onKestrelControllerChanged/parameters/details",
                     "object", false});
  // The properties of the details object that was added just above: an integer id and two strings.
  for (std::string_view name :
       {"windowId", "controller", "previousController"}) {
    members.push_back(
        {"windows",
         "events/onKestrelControllerChanged/parameters/details/properties/" +
             std::string(name),
         name == "windowId" ? "integer" : "string", false});
  }
  // An enum type has the type "string", which is all that is checked through this row.
  // ViewAndContextTypesInOrder checks its values.
  members.push_back({"tabs", "types/tabs.TabDockedMode", "string", false});
  members.push_back(
      {"windows", "types/windows.MosaicLayoutOrientation", "string", false});
  members.push_back({"developerPrivate",
                     "types/developerPrivate.KestrelSpanningMode", "string",
                     false});
  members.push_back({"developerPrivate", "functions/getKestrelPartitionInfo",
                     "function", false});
  return members;
}

// Finds each expected member by its path and checks its type in one of three ways, depending on
// how the type is written, and then whether it is optional.
TEST(KestrelGeneratedSchemasTest, EngineNamespacesCarryTheProductsMembers) {
  for (const AddedMember& member : AddedMembers()) {
    SCOPED_TRACE(std::string(member.namespace_name) + " " +
                 std::string(member.path));
    base::Value::Dict schema = ParseSchema(member.namespace_name);
    const base::Value::Dict* spec = FindMember(schema, member.path);
    // Ends the test at the first member that is missing, since the checks below read through the
    // pointer.
    ASSERT_TRUE(spec);
    if (member.type.starts_with("$ref:")) {
      const std::string* ref = spec->FindString("$ref");
      ASSERT_TRUE(ref);
      // Skips the five characters of "$ref:", so "$ref:tabs.TabDockedMode" is compared as
      // "tabs.TabDockedMode".
      EXPECT_EQ(*ref, member.type.substr(5));
    } else if (member.type.ends_with("[]")) {
      // The schema's own type would only say "array"; rendering it also compares the type of the
      // items.
      EXPECT_EQ(RenderValue(*spec), member.type);
    } else {
      const std::string* type = spec->FindString("type");
      ASSERT_TRUE(type);
      EXPECT_EQ(*type, member.type);
    }
    EXPECT_EQ(spec->FindBool("optional").value_or(false), member.optional);
  }

  base::Value::Dict windows = ParseSchema("windows");
  const base::Value::Dict* is_kestrel =
      FindMember(windows, "types/windows.Window/properties/isKestrel");
  ASSERT_TRUE(is_kestrel);
  const std::string* deprecated = is_kestrel->FindString("deprecated");
  ASSERT_TRUE(deprecated);
  EXPECT_EQ(*deprecated, "Use controller instead");

  base::Value::Dict developer = ParseSchema("developerPrivate");
  const base::Value::Dict* partitions =
      FindMember(developer, "functions/getKestrelPartitionInfo");
  ASSERT_TRUE(partitions);
  // One comparison of the rendered line covers several facts: no parameters, an answer that is not
  // optional, and an array whose items are of any type.
  EXPECT_EQ(RenderMember("function", *partitions),
            "- function `getKestrelPartitionInfo`() -> partitions: any[]");
}

// Returns the values in the order of the schema. A missing type or one without an enum gives an
// empty vector, so the caller's comparison fails and nothing is dereferenced. The strings are
// copied because the parsed schema is gone after the return.
std::vector<std::string> EnumValues(std::string_view namespace_name,
                                    std::string_view type_id) {
  base::Value::Dict schema = ParseSchema(namespace_name);
  std::vector<std::string> values;
  const base::Value::Dict* type =
      FindMember(schema, "types/" + std::string(type_id));
  if (type && type->FindList("enum")) {
    for (const base::Value& value : *type->FindList("enum")) {
      values.push_back(value.GetString());
    }
  }
  return values;
}

// Compares whole vectors, so a value that is added, removed or moved fails the test.
TEST(KestrelGeneratedSchemasTest, ViewAndContextTypesInOrder) {
  EXPECT_EQ(EnumValues("developerPrivate", "developerPrivate.ViewType"),
            (std::vector<std::string>{
                "APP_WINDOW", "BACKGROUND_CONTENTS", "COMPONENT",
                "EXTENSION_BACKGROUND_PAGE", "EXTENSION_GUEST",
                "EXTENSION_POPUP", "EXTENSION_SERVICE_WORKER_BACKGROUND",
                "EXTENSION_KESTREL", "TAB_CONTENTS", "OFFSCREEN_DOCUMENT",
                "EXTENSION_SIDE_PANEL", "DEVELOPER_TOOLS"}));
  // This schema is in the extensions table and is reached through the fallback in ParseSchema; the
  // others here come from the main table.
  EXPECT_EQ(EnumValues("runtime", "runtime.ContextType"),
            (std::vector<std::string>{"TAB", "POPUP", "BACKGROUND",
                                      "OFFSCREEN_DOCUMENT", "SIDE_PANEL",
                                      "DEVELOPER_TOOLS", "KESTREL"}));
  EXPECT_EQ(EnumValues("tabs", "tabs.TabDockedMode"),
            (std::vector<std::string>{"undocked", "groupStart", "groupEnd",
                                      "windowStart", "windowEnd"}));
  EXPECT_EQ(EnumValues("windows", "windows.MosaicLayoutOrientation"),
            (std::vector<std::string>{"horizontal", "vertical"}));
  EXPECT_EQ(
      EnumValues("developerPrivate", "developerPrivate.KestrelSpanningMode"),
      (std::vector<std::string>{"SPANS", "ISOLATED", "MULTIPLEX"}));
}

}  // namespace
}  // namespace extensions
