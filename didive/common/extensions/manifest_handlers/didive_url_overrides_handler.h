#ifndef DIDIVE_COMMON_EXTENSIONS_MANIFEST_HANDLERS_DIDIVE_URL_OVERRIDES_HANDLER_H_
#define DIDIVE_COMMON_EXTENSIONS_MANIFEST_HANDLERS_DIDIVE_URL_OVERRIDES_HANDLER_H_

#include <map>
#include <string>

namespace extensions {

class Extension;

// The browser pages an extension replaces with its own, by page name
// ("newtab", "bookmarks", "history", "activationmessage", "keyboard"): the
// path of the replacement inside the extension.
struct URLOverrides {
  std::map<std::string, std::string> pages;
};

// The parser of the manifest key "didive_url_overrides".
class URLOverridesHandler {
 public:
  URLOverridesHandler() = delete;

  // Fills `overrides` (nothing when the key is absent). False, with `error`
  // set, for an unknown page, a value that is not a path, or more than one
  // page unless the extension is the UI extension.
  static bool Parse(const Extension& extension,
                    URLOverrides* overrides,
                    std::string* error);
};

}  // namespace extensions

#endif  // DIDIVE_COMMON_EXTENSIONS_MANIFEST_HANDLERS_DIDIVE_URL_OVERRIDES_HANDLER_H_
