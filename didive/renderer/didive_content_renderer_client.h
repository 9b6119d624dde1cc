#ifndef DIDIVE_RENDERER_DIDIVE_CONTENT_RENDERER_CLIENT_H_
#define DIDIVE_RENDERER_DIDIVE_CONTENT_RENDERER_CLIENT_H_

// The browser's part of the page renderer's start-up.
class DidiveContentRendererClient {
 public:
  DidiveContentRendererClient() = default;
  DidiveContentRendererClient(const DidiveContentRendererClient&) = delete;
  DidiveContentRendererClient& operator=(const DidiveContentRendererClient&) =
      delete;

  // Once, when the renderer's main thread starts.
  void RenderThreadStarted();

 private:
  // The browser's schemes' policies in the page engine's scheme registry.
  static void RegisterRendererSchemes();
};

#endif  // DIDIVE_RENDERER_DIDIVE_CONTENT_RENDERER_CLIENT_H_
