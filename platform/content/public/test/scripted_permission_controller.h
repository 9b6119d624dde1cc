/*
 * Replaces real permission decisions in tests with one status shared by document and worker
 * queries, while separate counters show which of the two paths was taken.
 */
#ifndef CONTENT_PUBLIC_TEST_SCRIPTED_PERMISSION_CONTROLLER_H_
#define CONTENT_PUBLIC_TEST_SCRIPTED_PERMISSION_CONTROLLER_H_

#include "content/public/browser/permission_controller.h"

namespace content {

// Answers every question with the scripted status (granted at first) and
// counts the questions.
class ScriptedPermissionController : public PermissionController {
 public:
  // Applies to later queries of both kinds; the counters keep their values.
  void set_status(blink::mojom::PermissionStatus status) { status_ = status; }
  int document_requests() const { return document_requests_; }
  int worker_requests() const { return worker_requests_; }

  // PermissionController:
  blink::mojom::PermissionStatus GetPermissionStatusForCurrentDocument(
      blink::PermissionType permission,
      RenderFrameHostImpl* render_frame_host) override {
    // Neither the permission nor the frame is looked at, so a null frame is accepted and queries
    // for different permissions count alike.
    ++document_requests_;
    return status_;
  }
  blink::mojom::PermissionStatus GetPermissionStatusForWorker(
      blink::PermissionType permission,
      RenderProcessHost* render_process_host,
      const url::Origin& worker_origin) override {
    ++worker_requests_;
    return status_;
  }

 private:
  blink::mojom::PermissionStatus status_ =
      blink::mojom::PermissionStatus::GRANTED;
  int document_requests_ = 0;
  int worker_requests_ = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_TEST_SCRIPTED_PERMISSION_CONTROLLER_H_
