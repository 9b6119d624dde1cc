/*
 * Checks the parser on lists built in memory, and the system's reader on the test's own process.
 * AttributeList writes a well-formed list whose pointers lead into its own storage. The first test
 * expects the same names back; the second spoils a new list for each case through info() or
 * attribute() and expects nullopt.
 */
#include "didive/app/token_attribute_reader_win.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "didive/app/token_security_attributes_win.h"
#include "gtest/gtest.h"

namespace {

// An attribute list laid out as the system writes it: the header, the
// attributes, then the names, all in one buffer.
class AttributeList {
 public:
  explicit AttributeList(const std::vector<std::wstring>& names) {
    size_t size = sizeof(TokenSecurityAttributesInformation) +
                  names.size() * sizeof(TokenSecurityAttributeV1);
    for (const std::wstring& name : names) {
      size += name.size() * sizeof(wchar_t);
    }
    // Rounded up to whole 8-byte units for alignment, while size_ keeps the exact byte count, so
    // that a test can cut the list short within its last name.
    storage_.resize((size + 7) / 8);
    size_ = size;
    auto* bytes = reinterpret_cast<uint8_t*>(storage_.data());
    info_ = reinterpret_cast<TokenSecurityAttributesInformation*>(bytes);
    info_->version = kTokenSecurityAttributesVersion1;
    info_->attribute_count = static_cast<uint32_t>(names.size());
    auto* attributes = reinterpret_cast<TokenSecurityAttributeV1*>(
        bytes + sizeof(TokenSecurityAttributesInformation));
    info_->attributes = attributes;
    // The names follow the last attribute with no gaps or terminators. With two attributes they
    // start at byte 16 + 2 * 40 = 96.
    auto* text = reinterpret_cast<wchar_t*>(attributes + names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      std::memcpy(text, names[i].data(), names[i].size() * sizeof(wchar_t));
      attributes[i].name.length =
          static_cast<uint16_t>(names[i].size() * sizeof(wchar_t));
      attributes[i].name.maximum_length = attributes[i].name.length;
      attributes[i].name.buffer = text;
      text += names[i].size();
    }
  }

  TokenSecurityAttributesInformation* info() { return info_; }
  TokenSecurityAttributeV1* attribute(size_t i) {
    // The const_cast is allowed because the attributes lie in storage_, which is not const.
    return const_cast<TokenSecurityAttributeV1*>(info_->attributes) + i;
  }
  const void* data() const { return storage_.data(); }
  size_t size() const { return size_; }

 private:
  std::vector<uint64_t> storage_;
  size_t size_ = 0;
  TokenSecurityAttributesInformation* info_ = nullptr;
};

TEST(TokenAttributeParseTest, WellFormedLists) {
  // No names, one name, and an empty name between two others, whose length of 0 skips the parser's
  // pointer checks.
  const std::vector<std::vector<std::wstring>> kLists = {
      {},
      {L"KestrelApp://ISOLATION"},
      {L"WIN://SYSAPPID", L"", L"KestrelApp://ISOLATION"},
  };
  for (const auto& names : kLists) {
    AttributeList list(names);
    const auto parsed =
        ParseTokenSecurityAttributeNames(list.data(), list.size());
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(names, *parsed);
  }
}

TEST(TokenAttributeParseTest, MalformedListsGiveNothing) {
  // 14 and 22 characters make names of 28 and 44 bytes at offsets 96 and 124, so the list is 168
  // bytes long. The cases below build on this layout.
  const std::vector<std::wstring> names = {L"WIN://SYSAPPID",
                                           L"KestrelApp://ISOLATION"};
  const wchar_t kOutside[] = L"KestrelApp://ISOLATION";
  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so the outside text comes in
    // as an argument.
    void (*spoil)(AttributeList* list, const wchar_t* outside);
  };
  const Case kCases[] = {
      {"other version",
       [](AttributeList* list, const wchar_t*) { list->info()->version = 2; }},
      {"count beyond the buffer",
       [](AttributeList* list, const wchar_t*) {
         list->info()->attribute_count = 1000;
       }},
      {"attributes outside",
       [](AttributeList* list, const wchar_t*) {
         list->info()->attributes = list->info()->attributes + 100;
       }},
      {"name outside",
       [](AttributeList* list, const wchar_t* outside) {
         // The text itself is the right one, so only its place outside the buffer gets it refused.
         list->attribute(1)->name.buffer = outside;
       }},
      {"name longer than the buffer",
       [](AttributeList* list, const wchar_t*) {
         list->attribute(1)->name.length = 4000;
       }},
      {"odd name length",
       [](AttributeList* list, const wchar_t*) {
         list->attribute(0)->name.length = 3;
       }},
      // Inside the buffer, but not where the types can be read.
      {"attributes not aligned",
       [](AttributeList* list, const wchar_t*) {
         // Offset 16 becomes 20: still inside, as 20 + 80 is under 168, but not a multiple of 8.
         list->info()->attributes = reinterpret_cast<TokenSecurityAttributeV1*>(
             reinterpret_cast<uintptr_t>(list->info()->attributes) + 4);
       }},
      {"name not aligned",
       [](AttributeList* list, const wchar_t*) {
         // The name now runs from byte 97 to 123, inside the list and with an even length of 26,
         // so only its odd address gets it refused.
         TokenSecurityNameString& name = list->attribute(0)->name;
         name.buffer = reinterpret_cast<const wchar_t*>(
             reinterpret_cast<uintptr_t>(name.buffer) + 1);
         name.length -= sizeof(wchar_t);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    AttributeList list(names);
    c.spoil(&list, kOutside);
    EXPECT_FALSE(ParseTokenSecurityAttributeNames(list.data(), list.size()));
  }

  // Too short for the header, and a list cut short of its last name.
  AttributeList list(names);
  EXPECT_FALSE(ParseTokenSecurityAttributeNames(
      list.data(), sizeof(TokenSecurityAttributesInformation) - 1));
  // 166 bytes leave 42 from offset 124, and the last name needs 44.
  EXPECT_FALSE(ParseTokenSecurityAttributeNames(list.data(), list.size() - 2));
}

// The system's reader on this process: a plain process carries no
// isolation attribute, and a system that cannot tell gives nothing.
TEST(ProcessTokenAttributeReaderTest, ReadsTheProcessToken) {
  const auto names = ProcessTokenAttributeReader().GetSecurityAttributeNames();
  if (names) {
    for (const std::wstring& name : *names) {
      EXPECT_NE(L"KestrelApp://ISOLATION", name);
    }
  }
}

}  // namespace
