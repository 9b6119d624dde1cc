/*
 * Checks the behaviour of base::Value and its Dict, List and BlobStorage contents. The
 * static_asserts settle at compile time which constructions and copies exist; the tests cover
 * typed access, moving out, lookup, key order, equality, cloning and non-finite doubles at run
 * time. Each test builds its own values, so they share no state and may run in any order. Two
 * rules recur throughout: a GetIf or Find call for the wrong type yields nothing, while a plain
 * Get for the wrong type stops the process.
 */
#include "base/values.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

// Pointers must not quietly turn into bools, and Values copy only through
// Clone().
static_assert(!std::is_constructible_v<Value, int*>);
// An object pointer converts to bool implicitly, so an ordinary bool constructor would accept it
// unless such calls were ruled out.
static_assert(!std::is_constructible_v<Value, const void*>);
static_assert(!std::is_constructible_v<Value, std::nullptr_t>);
static_assert(std::is_constructible_v<Value, const char*>);
static_assert(!std::is_copy_constructible_v<Value>);
static_assert(!std::is_copy_assignable_v<Value>);
static_assert(!std::is_copy_constructible_v<Value::Dict>);
static_assert(!std::is_copy_constructible_v<Value::List>);
// With copying ruled out, a growing std::vector keeps its strong exception guarantee only if
// moving an element cannot throw.
static_assert(std::is_nothrow_move_constructible_v<Value>);
// is_convertible asks about implicit conversion: Value(true) compiles, but a bare bool does not
// pass where a Value is expected.
static_assert(!std::is_convertible_v<bool, Value>);
static_assert(!std::is_convertible_v<std::string, Value>);

TEST(ValuesTest, ConstructorsPickTheRightType) {
  EXPECT_TRUE(Value().is_none());
  EXPECT_EQ(Value::Type::BOOLEAN, Value(true).type());
  EXPECT_EQ(Value::Type::INTEGER, Value(3).type());
  EXPECT_EQ(Value::Type::DOUBLE, Value(3.0).type());
  EXPECT_EQ(Value::Type::STRING, Value("literal").type());
  // Overload resolution prefers the built-in pointer-to-bool conversion to a class conversion such
  // as string_view, so text held in a pointer gets its own check.
  const char* pointer = "pointer";
  EXPECT_EQ("pointer", Value(pointer).GetString());
  EXPECT_EQ("view", Value(std::string_view("view")).GetString());
  std::string owned = "owned";
  EXPECT_EQ("owned", Value(std::move(owned)).GetString());
  EXPECT_EQ(Value::Type::DICT, Value(Value::Dict()).type());
  EXPECT_EQ(Value::Type::LIST, Value(Value::List()).type());

  // A Type gives that type's empty value.
  EXPECT_TRUE(Value(Value::Type::NONE).is_none());
  EXPECT_EQ(false, Value(Value::Type::BOOLEAN).GetBool());
  EXPECT_EQ(0, Value(Value::Type::INTEGER).GetInt());
  EXPECT_EQ(0.0, Value(Value::Type::DOUBLE).GetDouble());
  // GetDouble also reads an INTEGER, so the 0.0 above would not prove the type by itself.
  EXPECT_TRUE(Value(Value::Type::DOUBLE).is_double());
  EXPECT_EQ("", Value(Value::Type::STRING).GetString());
  EXPECT_TRUE(Value(Value::Type::DICT).GetDict().empty());
  EXPECT_TRUE(Value(Value::Type::LIST).GetList().empty());
}

TEST(ValuesTest, GetIfMatchesOnlyItsType) {
  Value b(true), i(7), d(2.5), s("x"), n;
  // Comparing with the returned optional checks presence and content at once, since an empty
  // optional equals no value. EXPECT_FALSE on an optional tests only that it is empty, not that it
  // holds false or 0.
  EXPECT_EQ(true, b.GetIfBool());
  EXPECT_FALSE(i.GetIfBool());
  EXPECT_EQ(7, i.GetIfInt());
  EXPECT_FALSE(d.GetIfInt());
  EXPECT_FALSE(b.GetIfInt());
  // Doubles accept ints, not the other way round.
  EXPECT_EQ(2.5, d.GetIfDouble());
  EXPECT_EQ(7.0, i.GetIfDouble());
  EXPECT_EQ(7.0, i.GetDouble());
  EXPECT_FALSE(b.GetIfDouble());
  EXPECT_EQ("x", *s.GetIfString());
  EXPECT_FALSE(n.GetIfString());
  EXPECT_FALSE(s.GetIfDict());
  EXPECT_FALSE(s.GetIfList());

  s.GetString() += "y";
  EXPECT_EQ("xy", s.GetString());
}

TEST(ValuesTest, TakeMovesContentsOut) {
  Value s("text");
  EXPECT_EQ("text", std::move(s).TakeString());
  // Only the contents leave: GetString would stop the process if the value had changed type, so a
  // moved-from string is still an empty STRING. The dict and list below behave alike.
  EXPECT_EQ("", s.GetString());

  Value::Dict dict;
  dict.Set("k", 1);
  Value d(std::move(dict));
  Value::Dict taken = std::move(d).TakeDict();
  EXPECT_EQ(1, taken.FindInt("k"));
  EXPECT_TRUE(d.GetDict().empty());

  Value::List list;
  list.Append(1);
  Value l(std::move(list));
  EXPECT_EQ(1u, std::move(l).TakeList().size());
  EXPECT_TRUE(l.GetList().empty());
}

TEST(ValuesTest, DictFindersCheckTypes) {
  Value::Dict dict;
  dict.Set("bool", true);
  dict.Set("int", 1);
  dict.Set("double", 1.5);
  dict.Set("string", "s");
  dict.Set("dict", Value::Dict());
  dict.Set("list", Value::List());
  dict.Set("none", Value());

  EXPECT_EQ(7u, dict.size());
  // A stored none value counts as present: Find returns a pointer to it, whereas a missing key
  // gives null.
  EXPECT_TRUE(dict.contains("none"));
  EXPECT_FALSE(dict.contains("missing"));
  EXPECT_TRUE(dict.Find("none")->is_none());
  EXPECT_FALSE(dict.Find("missing"));

  EXPECT_EQ(true, dict.FindBool("bool"));
  EXPECT_FALSE(dict.FindBool("int"));
  EXPECT_EQ(1, dict.FindInt("int"));
  EXPECT_FALSE(dict.FindInt("double"));
  EXPECT_FALSE(dict.FindInt("bool"));
  EXPECT_EQ(1.5, dict.FindDouble("double"));
  EXPECT_EQ(1.0, dict.FindDouble("int"));
  EXPECT_FALSE(dict.FindDouble("string"));
  EXPECT_EQ("s", *dict.FindString("string"));
  EXPECT_FALSE(dict.FindString("missing"));
  EXPECT_FALSE(dict.FindString("int"));
  EXPECT_TRUE(dict.FindDict("dict"));
  EXPECT_FALSE(dict.FindDict("list"));
  EXPECT_TRUE(dict.FindList("list"));
  EXPECT_FALSE(dict.FindList("dict"));

  // Lookups take any string_view, including ones with a NUL.
  dict.Set(std::string_view("a\0b", 3), 2);
  EXPECT_EQ(2, dict.FindInt(std::string_view("a\0b", 3)));
  // Had the key been cut at its NUL, it would be stored as "a" and this lookup would find 2.
  EXPECT_FALSE(dict.FindInt("a"));
}

TEST(ValuesTest, DictSetReplacesAndRemoveExtracts) {
  Value::Dict dict;
  Value* stored = dict.Set("k", 1);
  EXPECT_EQ(1, stored->GetInt());
  // The new value may have another type. The pointer is taken afresh from Set, so nothing here
  // promises that the earlier one survives a replacement.
  stored = dict.Set("k", "now a string");
  EXPECT_EQ(1u, dict.size());
  EXPECT_EQ(stored, dict.Find("k"));
  EXPECT_EQ("now a string", *dict.FindString("k"));
  dict.FindString("k")->assign("edited");
  EXPECT_EQ("edited", *dict.FindString("k"));

  // Extract hands over the value and erases the key, so a second call finds nothing. Remove,
  // below, only reports whether the key was there.
  std::optional<Value> extracted = dict.Extract("k");
  ASSERT_TRUE(extracted);
  EXPECT_EQ("edited", extracted->GetString());
  EXPECT_FALSE(dict.Extract("k"));
  EXPECT_TRUE(dict.empty());

  dict.Set("a", 1);
  dict.Set("b", 2);
  EXPECT_TRUE(dict.Remove("a"));
  EXPECT_FALSE(dict.Remove("a"));
  EXPECT_EQ(1u, dict.size());
  dict.clear();
  EXPECT_TRUE(dict.empty());
}

TEST(ValuesTest, DictIteratesInByteOrderOfKeys) {
  Value::Dict dict;
  // Each value starts as its key's byte count, 2 for "\xC3\xA9" and 0 only for "", so the zeros
  // read back later prove that the loop's writes arrived.
  for (std::string_view key : {"b", "a", "B", "\xC3\xA9", "", "ab", "_"}) {
    dict.Set(key, static_cast<int>(key.size()));
  }
  std::vector<std::string> keys;
  // The pair is bound by value, yet assigning to `value` changes the dict: the iterator yields a
  // reference to the stored Value inside the pair.
  for (auto [key, value] : dict) {
    keys.push_back(key);
    value = Value(0);  // Values are reachable for writing.
  }
  // Bytes compare as unsigned: 'B' is 0x42, '_' 0x5F, 'a' 0x61, 'b' 0x62 and 0xC3 comes last. As a
  // signed char 0xC3 would be -61 and sort before 'B'.
  EXPECT_EQ(
      (std::vector<std::string>{"", "B", "_", "a", "ab", "b", "\xC3\xA9"}),
      keys);
  const Value::Dict& const_dict = dict;
  for (const auto& [key, value] : const_dict) {
    EXPECT_EQ(0, value.GetInt()) << key;
  }
  auto it = const_dict.begin();
  EXPECT_EQ("", it->first);
  ++it;
  EXPECT_EQ("B", (*it).first);
}

TEST(ValuesTest, ListAccess) {
  Value::List list;
  EXPECT_TRUE(list.empty());
  list.Append(true);
  list.Append(2);
  list.Append(3.5);
  list.Append("four");
  list.Append(std::string_view("five"));
  list.Append(std::string("six"));
  list.Append(Value::Dict());
  list.Append(Value::List());
  list.Append(Value());
  // ASSERT rather than EXPECT, because indexing past the end below would stop the whole process.
  ASSERT_EQ(9u, list.size());
  EXPECT_TRUE(list.front().GetBool());
  EXPECT_TRUE(list.back().is_none());
  EXPECT_EQ(2, list[1].GetInt());
  EXPECT_EQ(3.5, list[2].GetDouble());
  EXPECT_EQ("four", list[3].GetString());
  EXPECT_EQ("five", list[4].GetString());
  EXPECT_EQ("six", list[5].GetString());
  EXPECT_TRUE(list[6].is_dict());
  EXPECT_TRUE(list[7].is_list());
  size_t count = 0;
  for (const Value& v : list) {
    (void)v;
    ++count;
  }
  EXPECT_EQ(9u, count);
  list.clear();
  EXPECT_TRUE(list.empty());
}

TEST(ValuesTest, EqualityIsDeepAndTypeStrict) {
  EXPECT_EQ(Value(), Value());
  EXPECT_EQ(Value(1), Value(1));
  EXPECT_NE(Value(1), Value(2));
  EXPECT_NE(Value(1), Value(1.0));  // int and double differ.
  EXPECT_NE(Value(0), Value(false));
  EXPECT_NE(Value(""), Value());
  EXPECT_EQ(Value("a"), Value(std::string("a")));

  // Builds {"list": [{"leaf": leaf}], "name": "n"} afresh on each call, so two results can be
  // equal only by comparing contents through all three levels of containers.
  auto make = [](int leaf) {
    Value::Dict inner;
    inner.Set("leaf", leaf);
    Value::List list;
    list.Append(std::move(inner));
    Value::Dict outer;
    outer.Set("list", std::move(list));
    outer.Set("name", "n");
    return outer;
  };
  EXPECT_EQ(make(1), make(1));
  EXPECT_NE(make(1), make(2));
  Value::Dict extra_key = make(1);
  extra_key.Set("more", 1);
  EXPECT_NE(make(1), extra_key);
  Value::Dict other_key = make(1);
  // Swapping "name" for "Name" keeps the size and the values the same, so only the comparison of
  // keys can tell the dicts apart.
  other_key.Extract("name");
  other_key.Set("Name", "n");
  EXPECT_NE(make(1), other_key);
  EXPECT_EQ(Value(make(1)), Value(make(1)));

  Value::List a, b;
  a.Append(1);
  a.Append(2);
  b.Append(2);
  b.Append(1);
  EXPECT_NE(a, b);
}

TEST(ValuesTest, CloneIsDeep) {
  Value::Dict inner;
  inner.Set("x", 1);
  Value::List list;
  list.Append(std::move(inner));
  list.Append("s");
  Value::Dict dict;
  dict.Set("list", std::move(list));
  dict.Set("d", 0.25);
  Value original(std::move(dict));

  Value copy = original.Clone();
  EXPECT_EQ(original, copy);
  (*copy.GetDict().FindList("list"))[0].GetDict().Set("x", 2);
  // The 2 was written to the innermost dict of the copy. A clone that shared its nested containers
  // would have changed both sides, and they would still be equal.
  EXPECT_NE(original, copy);
  EXPECT_EQ(1,
            (*original.GetDict().FindList("list"))[0].GetDict().FindInt("x"));

  Value::List list_copy = original.GetDict().FindList("list")->Clone();
  EXPECT_EQ(*original.GetDict().FindList("list"), list_copy);
  Value::Dict dict_copy = original.GetDict().Clone();
  EXPECT_EQ(original.GetDict(), dict_copy);
}

TEST(ValuesTest, BinaryHoldsBytes) {
  Value blob(Value::BlobStorage{0, 0xff, 'a'});
  EXPECT_EQ(Value::Type::BINARY, blob.type());
  EXPECT_TRUE(blob.is_blob());
  EXPECT_EQ((Value::BlobStorage{0, 0xff, 'a'}), blob.GetBlob());
  EXPECT_TRUE(Value(Value::Type::BINARY).GetBlob().empty());
  // The literal is split because a hex escape swallows every hex digit that follows: "\xffa" would
  // be read as one escape.
  EXPECT_FALSE(Value("\x00\xff"
                     "a")
                   .GetIfBlob());
  EXPECT_FALSE(blob.GetIfString());
  EXPECT_FALSE(blob.GetIfList());

  Value copy = blob.Clone();
  EXPECT_EQ(blob, copy);
  EXPECT_NE(blob, Value(Value::BlobStorage{0, 0xff}));
  // Both are empty, so only the type makes them differ.
  EXPECT_NE(Value(Value::Type::BINARY), Value(Value::Type::STRING));
  // The types after it keep their places.
  EXPECT_EQ(Value::Type::DICT, Value(Value::Dict()).type());
  EXPECT_EQ(Value::Type::LIST, Value(Value::List()).type());
}

TEST(ValuesTest, NonFiniteDoublesAreStoredAsZero) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (double d : {kInf, -kInf, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(d);
    Value value(d);
    ASSERT_TRUE(value.is_double());
    EXPECT_EQ(0.0, value.GetDouble());
    // 0.0 == -0.0 holds, so the comparison above would miss a negative zero left over from
    // -infinity.
    EXPECT_FALSE(std::signbit(value.GetDouble()));

    Value::Dict dict;
    dict.Set("d", d);
    EXPECT_EQ(0.0, dict.FindDouble("d"));
    Value::List list;
    list.Append(d);
    EXPECT_EQ(0.0, list[0].GetDouble());
  }
  // Finite extremes are kept.
  EXPECT_EQ(std::numeric_limits<double>::max(),
            Value(std::numeric_limits<double>::max()).GetDouble());
  // Negative zero is finite and keeps its sign, unlike the replaced values above.
  EXPECT_TRUE(std::signbit(Value(-0.0).GetDouble()));
}

// Each death test starts a child process, which takes seconds under Wine;
// the checks are the same code on every platform.
#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
TEST(ValuesDeathTest, WrongTypeAccessStops) {
  // In this style the child runs the test binary anew instead of continuing from a bare fork,
  // which matters once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Value i(1);
  // The empty pattern matches any error output, so only the process's death is checked, not its
  // message.
  EXPECT_DEATH(i.GetString(), "");
  // Text is not parsed into a number, even where it looks like one.
  EXPECT_DEATH(Value("1").GetDouble(), "");
  Value::List list;
  EXPECT_DEATH(list[0], "");
}
#endif

}  // namespace
}  // namespace base
