#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_DOM_DOCUMENT_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_DOM_DOCUMENT_H_

#include <memory>

#include "third_party/blink/renderer/core/dom/node.h"
#include "third_party/blink/renderer/core/layout/layout_view.h"
#include "third_party/blink/renderer/platform/supplementable.h"
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"
#include "url/gurl.h"

namespace blink {

class DocumentMarkerController;
class Element;
class LocalDOMWindow;
class LocalFrame;
class LocalFrameView;
class Text;

// Why a caller asks for an up-to-date style and layout, by the engine's
// numbers; 31 is the spell checker's.
enum class DocumentUpdateReason : int {
  kContextMenu = 7,
  kInput = 28,
  kSpellCheck = 31,
};

// A document: the root of a tree of nodes, with a body element, shown in
// one window, and the URL it was loaded from.
class Document final : public Node, public Supplementable<Document> {
 public:
  Document();
  ~Document() override;

  // `tag_name` in lower case; "textarea" and "input" make text controls,
  // "video" a video element.
  Element* CreateElement(const String& tag_name);
  Text* CreateTextNode(const String& data);

  // Empty (invalid) until the document is given one.
  const GURL& Url() const { return url_; }
  void SetURL(const GURL& url) { url_ = url; }

  Element* body() const { return body_.Get(); }
  LocalDOMWindow* domWindow() const { return window_.Get(); }
  void SetDomWindow(LocalDOMWindow* window) { window_ = window; }
  // Null once the window is gone or detached from its frame.
  LocalFrame* GetFrame() const;
  LocalFrameView* View() const;

  DocumentMarkerController& Markers() const { return *markers_; }
  LayoutView* GetLayoutView() const { return layout_view_.get(); }

  Element* FocusedElement() const { return focused_element_.Get(); }
  void SetFocusedElement(Element* element) { focused_element_ = element; }

  // Layout is set up front here; this only counts the requests.
  void UpdateStyleAndLayout(DocumentUpdateReason reason) {
    ++layout_updates_;
    last_update_reason_ = reason;
  }
  int layout_updates() const { return layout_updates_; }
  DocumentUpdateReason last_update_reason() const {
    return last_update_reason_;
  }

  void Trace(Visitor* visitor) const override;

 private:
  Member<LocalDOMWindow> window_;
  Member<Element> body_;
  Member<Element> focused_element_;
  GURL url_;
  Member<DocumentMarkerController> markers_;
  const std::unique_ptr<LayoutView> layout_view_ =
      std::make_unique<LayoutView>();
  int layout_updates_ = 0;
  DocumentUpdateReason last_update_reason_ = DocumentUpdateReason::kSpellCheck;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_DOM_DOCUMENT_H_
