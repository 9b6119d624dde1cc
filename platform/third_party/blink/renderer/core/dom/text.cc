/*
 * Creates text nodes, with a null string taken as an empty one.
 */
#include "third_party/blink/renderer/core/dom/text.h"

#include "third_party/blink/renderer/core/dom/document.h"

namespace blink {

Text::Text(Document& document, const String& data)
    : Node(&document, NodeType::kText),
      data_(data.IsNull() ? String(u"") : data) {}

}  // namespace blink
