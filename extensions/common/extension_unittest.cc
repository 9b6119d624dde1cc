/*
 * Loads extensions from JSON manifests through Extension::Create and checks the fields, the type
 * derived from the keys, and the refusals with their exact texts. Load supplies a valid id, an
 * unpacked location and the web store flag unless a test passes another id, so each case varies
 * just what it is about. The form of hashed ids is checked here too, because the rest of the
 * extension system compares extensions by them.
 */
#include "extensions/common/extension.h"

#include <string>

#include "base/json/json_reader.h"
#include "didive/common/kestrel_constants.h"
#include "gtest/gtest.h"

namespace extensions {
namespace {

// The letters 'a' to 'p' twice: 32 characters that use the whole permitted alphabet.
constexpr char kId[] = "abcdefghijklmnopabcdefghijklmnop";

scoped_refptr<Extension> Load(const char* manifest_json,
                              std::string* error,
                              std::string_view id = kId) {
  std::optional<base::Value::Dict> manifest =
      base::JSONReader::ReadDict(manifest_json);
  // Create also answers null, so broken JSON in a test has to fail here and not pass for a refused
  // manifest.
  EXPECT_TRUE(manifest) << manifest_json;
  if (!manifest)
    return nullptr;
  return Extension::Create(*manifest, mojom::ManifestLocation::kUnpacked,
                           Extension::FROM_WEBSTORE, id, error);
}

TEST(ExtensionTest, Fields) {
  std::string error;
  scoped_refptr<Extension> extension =
      Load(R"({"manifest_version": 3})", &error);
  ASSERT_TRUE(extension) << error;
  EXPECT_EQ(extension->id(), kId);
  EXPECT_EQ(extension->hashed_id(), HashedExtensionId(kId));
  EXPECT_EQ(extension->GetType(), Manifest::TYPE_EXTENSION);
  EXPECT_EQ(extension->location(), mojom::ManifestLocation::kUnpacked);
  EXPECT_EQ(extension->manifest_version(), 3);
  // The flags come back as they were passed in, and from_webstore reads its bit from them.
  EXPECT_EQ(extension->creation_flags(), Extension::FROM_WEBSTORE);
  EXPECT_TRUE(extension->from_webstore());
  EXPECT_TRUE(extension->manifest().contains("manifest_version"));
}

TEST(ExtensionTest, HashedId) {
  // 40 uppercase hexadecimal digits of the SHA-1 of the id.
  EXPECT_EQ(HashedExtensionId(kestrel::kUiExtensionId).value(),
            "1A58AFCF78F0222D297323B2096AA63D98D11455");
  EXPECT_EQ(HashedExtensionId("").value(),
            "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  EXPECT_TRUE(IsValidHashedExtensionId(HashedExtensionId(kId).value()));
  // In order: empty, one digit short, lowercase, a trailing space, and a 'G', which is no
  // hexadecimal digit. The lowercase one matters because ids are compared as text, so the same
  // hash in the other case would not match.
  for (const char* bad : {"", "1A58AFCF78F0222D297323B2096AA63D98D1145",
                          "1a58afcf78f0222d297323b2096aa63d98d11455",
                          "1A58AFCF78F0222D297323B2096AA63D98D11455 ",
                          "GA58AFCF78F0222D297323B2096AA63D98D11455"}) {
    EXPECT_FALSE(IsValidHashedExtensionId(bad)) << bad;
  }
}

TEST(ExtensionTest, TypeFromManifest) {
  // Several rows rest on presence or kind alone. An empty "urls" list still makes a hosted app,
  // "launch" without "web_url" falls through to a legacy packaged app, and "yes" is not the
  // boolean true, so that manifest stays a plain extension.
  struct Case {
    const char* manifest;
    Manifest::Type type;
  } cases[] = {
      {R"({})", Manifest::TYPE_EXTENSION},
      {R"({"theme": {}})", Manifest::TYPE_THEME},
      {R"({"app": {"background": {"scripts": ["a.js"]}}})",
       Manifest::TYPE_PLATFORM_APP},
      {R"({"app": {"launch": {"local_path": "a.html"}}})",
       Manifest::TYPE_LEGACY_PACKAGED_APP},
      {R"({"app": {"launch": {"web_url": "https://a.example/"}}})",
       Manifest::TYPE_HOSTED_APP},
      {R"({"app": {"urls": []}})", Manifest::TYPE_HOSTED_APP},
      {R"({"converted_from_user_script": true})", Manifest::TYPE_USER_SCRIPT},
      {R"({"converted_from_user_script": "yes"})", Manifest::TYPE_EXTENSION},
  };
  for (const Case& c : cases) {
    std::string error;
    scoped_refptr<Extension> extension = Load(c.manifest, &error);
    ASSERT_TRUE(extension) << c.manifest << ": " << error;
    EXPECT_EQ(extension->GetType(), c.type) << c.manifest;
  }
}

TEST(ExtensionTest, Refused) {
  // The ids fail for one reason each: a 'q' past the end of the alphabet, 31 letters, uppercase,
  // and no letters at all. The versions fail for being below 1, a fraction, and a string.
  struct Case {
    const char* manifest;
    std::string_view id;
    const char* error;
  } cases[] = {
      {R"({})", "abcdefghijklmnopabcdefghijklmnoq", "Invalid extension id."},
      {R"({})", "abcdefghijklmnopabcdefghijklmno", "Invalid extension id."},
      {R"({})", "ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP", "Invalid extension id."},
      {R"({})", "", "Invalid extension id."},
      {R"({"manifest_version": 0})", kId,
       "Invalid value for 'manifest_version'. Must be an integer greater than "
       "zero."},
      {R"({"manifest_version": 2.5})", kId,
       "Invalid value for 'manifest_version'. Must be an integer greater than "
       "zero."},
      {R"({"manifest_version": "3"})", kId,
       "Invalid value for 'manifest_version'. Must be an integer greater than "
       "zero."},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Load(c.manifest, &error, c.id)) << c.manifest << c.id;
    // Comparing the text shows which check refused the input, as both kinds of failure return
    // null.
    EXPECT_EQ(error, c.error) << c.manifest << c.id;
  }
  // No manifest version is version 1.
  std::string error;
  // The version is optional, so leaving it out must succeed where a bad value fails.
  scoped_refptr<Extension> extension = Load(R"({})", &error);
  ASSERT_TRUE(extension);
  EXPECT_EQ(extension->manifest_version(), 1);
}

}  // namespace
}  // namespace extensions
