#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_TESTING_PAGE_BUILDER_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_TESTING_PAGE_BUILDER_H_

#include "third_party/blink/renderer/core/page/page.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"
#include "ui/gfx/geometry/rect.h"

namespace blink {

class Document;
class Element;
class HTMLInputElement;
class HTMLTextAreaElement;
class LocalFrame;
class RemoteFrame;

// Builds a headless page: a page with a main local frame, its window and
// document, fields of each kind with the boxes they are laid out in, child
// frames, and the page's visibility, scale and scroll. Each field goes
// into the body of the given frame's document (the main frame's by
// default). Needs a task environment on the thread.
class PageBuilder {
 public:
  PageBuilder();
  PageBuilder(const PageBuilder&) = delete;
  PageBuilder& operator=(const PageBuilder&) = delete;
  ~PageBuilder();

  Page& GetPage() const { return *page_; }
  LocalFrame& MainFrame() const { return *main_frame_; }
  Document& GetDocument() const;

  HTMLTextAreaElement* AddTextArea(const String& value,
                                   const gfx::Rect& box,
                                   LocalFrame* frame = nullptr);
  HTMLInputElement* AddTextInput(const String& value,
                                 const gfx::Rect& box,
                                 LocalFrame* frame = nullptr);
  // A contenteditable <div> whose text is `text`: each U+FFFC becomes an
  // image and each line feed a <br>, the runs between them text nodes.
  Element* AddContentEditable(const String& text,
                              const gfx::Rect& box,
                              LocalFrame* frame = nullptr);
  // A <div> of text nobody can edit.
  Element* AddParagraph(const String& text,
                        const gfx::Rect& box,
                        LocalFrame* frame = nullptr);

  LocalFrame* AddLocalChildFrame(LocalFrame* parent = nullptr);
  RemoteFrame* AddRemoteChildFrame(LocalFrame* parent = nullptr);

  // The caret at field-text offset `offset` of `field` (a text control or
  // an editable element), set as the user's click would: the frame's
  // editor hears of it at once.
  void SetCaret(Element* field, int offset);
  // Clears the selection of the field's frame (the main frame's by
  // default), as leaving every field does.
  void Blur(LocalFrame* frame = nullptr);
  // Edit commands at the caret of the main frame's selection, each one
  // command of its input type: typing (insertText), a paste, a drop, the
  // Enter key (insertParagraph), a backspace (deleteContentBackward), and
  // a replacement of the field-text range [start, end) of `field`
  // (insertReplacementText). False when nothing could be edited.
  bool Type(const String& text);
  bool Paste(const String& text);
  bool Drop(const String& text);
  bool PressEnter();
  bool Backspace();
  bool ReplaceText(Element* field, int start, int end, const String& text);
  // Takes `element` out of its tree.
  void RemoveElement(Element* element);

  void SetVisibility(PageVisibilityState state);
  void SetDevicePixelRatio(float ratio, LocalFrame* frame = nullptr);
  void SetViewportSize(const gfx::Size& size, LocalFrame* frame = nullptr);
  void SetScrollOffset(const gfx::Vector2d& offset,
                       LocalFrame* frame = nullptr);

 private:
  LocalFrame& FrameOrMain(LocalFrame* frame) const;
  void FillInline(Element& parent, const String& text);
  bool EditAtCaret(const String& text, int delete_before, int type);

  Persistent<Page> page_;
  Persistent<LocalFrame> main_frame_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_TESTING_PAGE_BUILDER_H_
