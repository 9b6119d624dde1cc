/*
 * Lets a test script the answers a browser context gives about notifications and inspect what
 * comes back. The permission controller and display service are members handed out by pointer, so
 * the code under test and the test's accessors see the same objects. Both metadata hooks append to
 * one list, which keeps the relative order of suppressed and ordinary reports.
 */
#ifndef CONTENT_PUBLIC_TEST_NOTIFICATION_BROWSER_CONTEXT_H_
#define CONTENT_PUBLIC_TEST_NOTIFICATION_BROWSER_CONTEXT_H_

#include <string>
#include <utility>
#include <vector>

#include "base/values.h"
#include "content/public/test/recording_platform_notification_service.h"
#include "content/public/test/scripted_permission_controller.h"
#include "content/public/test/test_browser_context.h"

namespace content {

// A browser context with the browser's notification side: a scripted
// permission controller, a recording notification display, scripted mute
// rules and the metadata reports it received, in order.
class NotificationBrowserContext : public TestBrowserContext {
 public:
  struct Report {
    base::Value::Dict metadata;
    // Kept as a bare pointer, so it may only be followed while the WebContents is still alive.
    WebContents* web_contents;
    bool suppressed;
  };

  ScriptedPermissionController& permission_controller() {
    return permission_controller_;
  }
  RecordingPlatformNotificationService& notification_service() {
    return notification_service_;
  }
  void set_mute_rules(std::string mute_rules) {
    mute_rules_ = std::move(mute_rules);
  }
  const std::vector<Report>& reports() const { return reports_; }

  // BrowserContext:
  PermissionController* GetPermissionController() override {
    // Points into this context, so it is never null and must not be used after the context is
    // gone.
    return &permission_controller_;
  }
  PlatformNotificationService* GetPlatformNotificationService() override {
    return &notification_service_;
  }
  void GetNotificationMuteRules(std::string* mute_rules) override {
    *mute_rules = mute_rules_;
  }
  void OnNotificationMetadata(base::Value::Dict metadata,
                              WebContents* web_contents) override {
    // False marks metadata from the ordinary hook; the suppressed hook below stores true.
    reports_.push_back({std::move(metadata), web_contents, false});
  }
  void OnSuppressedNotificationMetadata(base::Value::Dict metadata,
                                        WebContents* web_contents) override {
    reports_.push_back({std::move(metadata), web_contents, true});
  }

 private:
  ScriptedPermissionController permission_controller_;
  RecordingPlatformNotificationService notification_service_;
  std::string mute_rules_;
  std::vector<Report> reports_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_TEST_NOTIFICATION_BROWSER_CONTEXT_H_
