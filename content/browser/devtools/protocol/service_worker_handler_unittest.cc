// ServiceWorker.deliverPushMessage from the command text to the worker of
// the partition it names.
#include "content/browser/devtools/protocol/service_worker_handler.h"

#include <memory>
#include <string>

#include "content/browser/devtools/devtools_session.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/renderer_host/spare_render_process_host_manager_impl.h"
#include "content/browser/service_worker/service_worker_context_wrapper.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "gtest/gtest.h"

namespace content::protocol {
namespace {

// Push() and Register() spell the same origin out as literals, so a change here has to be made
// there too.
constexpr char kOrigin[] = "https://a.test";

// Drives the handler through the session with JSON command text, as a client would, and reads the
// effects back from the storage partitions of a test browser context.
class ServiceWorkerHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    // A page of partition "p" stamps it.
    page_ = SiteInstanceImpl::CreateForUrl(context_.get(),
                                           GURL("https://page.test/"), "p");
    // The process has to exist before SetRenderer() below, which takes its id and gets the browser
    // context through it.
    page_->GetOrCreateProcess();
    ASSERT_EQ("p", PartitionOfId("p")->stamped_kestrel_id());
    handler_.Wire(&session_);
    handler_.SetRenderer(page_->GetProcess()->GetID(), nullptr);
  }

  // The page is released before the browser context it was created for, and the spare process is
  // cleaned up before the count, which would otherwise include it. No command may be sent after
  // the reset, because the handler still holds its plain pointer to the context.
  void TearDown() override {
    page_ = nullptr;
    context_.reset();
    SpareRenderProcessHostManagerImpl::Get().CleanupSpare();
    EXPECT_EQ(0u, RenderProcessHost::GetCount());
  }

  // Creates the partition on first use by default. Pass false for `can_create` to ask whether it
  // exists without bringing it into being; the result is then null if it does not.
  StoragePartitionImpl* PartitionOfId(const std::string& kestrel_id,
                                      bool can_create = true) {
    return static_cast<StoragePartitionImpl*>(
        context_->GetStoragePartitionForUrl(GURL(kOrigin), kestrel_id,
                                            can_create));
  }

  // Creates the partition too if need be. Tests keep the returned pointer and read `push_events`
  // through it after sending commands.
  ServiceWorkerRegistration* Register(const std::string& kestrel_id,
                                      int64_t id) {
    return PartitionOfId(kestrel_id)
        ->GetServiceWorkerContext()
        ->AddRegistration(id, GURL("https://a.test/"),
                          GURL("https://a.test/sw.js"));
  }

  // A missing response fails the test here and becomes an empty string, so the caller can still
  // compare it. An error response is not a failure at this point; callers that care compare the
  // text.
  std::string Send(const std::string& command) {
    std::optional<std::string> response = session_.HandleCommand(command);
    EXPECT_TRUE(response) << command;
    return response.value_or("");
  }

  // The arguments are pasted into the JSON unescaped, so a caller must pass text that is valid
  // inside a JSON string. This also lets a test send escape sequences of its own. The command id
  // is fixed at 3, which the expected responses repeat.
  static std::string Push(const std::string& partition_id,
                          const std::string& registration_id,
                          const std::string& data) {
    return R"({"id":3,"method":"ServiceWorker.deliverPushMessage","params":)"
           R"({"kestrelPartitionId":")" +
           partition_id + R"(","origin":"https://a.test","registrationId":")" +
           registration_id + R"(","data":")" + data + R"("}})";
  }

  // Declared first so that it is in place before the browser context is constructed and is
  // destroyed after it.
  TestContentBrowserClient client_;
  std::unique_ptr<TestBrowserContext> context_ =
      std::make_unique<TestBrowserContext>();
  scoped_refptr<SiteInstanceImpl> page_;
  // Declared before the handler, so it is destroyed after the handler and the dispatcher wired to
  // it.
  DevToolsSession session_;
  ServiceWorkerHandler handler_;
};

// Compares whole responses as exact text, so the order of the JSON keys and of the listed field
// errors counts as well.
TEST_F(ServiceWorkerHandlerTest, Responses) {
  constexpr char kOk[] = R"({"id":3,"result":{}})";
  struct Case {
    bool enable;
    bool attached;
    std::string command;
    std::string response;
  };
  // No registration is made in this test, so kOk shows only that a command was accepted. The
  // malformed id "12a" appears in three states to pin the order of the checks: disabled gives the
  // domain error, enabled but detached gives the context error, and only enabled and attached
  // gives "Invalid version ID".
  const Case kCases[] = {
      {true, true, Push("p", "5", "x"), kOk},
      // An empty partition id is an id like any other.
      {true, true, Push("", "5", ""), kOk},
      {true, true, Push("p", "-5", "x"), kOk},
      {true, true,
       R"({"id":3,"method":"ServiceWorker.deliverPushMessage","params":)"
       R"({"origin":"https://a.test","registrationId":"5","data":""}})",
       R"({"error":{"code":-32602,"data":"kestrelPartitionId: value )"
       R"(expected","message":"Invalid parameters"},"id":3})"},
      {true, true,
       R"({"id":3,"method":"ServiceWorker.deliverPushMessage","params":)"
       R"({"kestrelPartitionId":1,"origin":"https://a.test",)"
       R"("registrationId":"5","data":""}})",
       R"({"error":{"code":-32602,"data":"kestrelPartitionId: string value )"
       R"(expected","message":"Invalid parameters"},"id":3})"},
      {true, true,
       R"({"id":3,"method":"ServiceWorker.deliverPushMessage","params":)"
       R"({"kestrelPartitionId":"p","origin":"https://a.test",)"
       R"("registrationId":"5","data":"","unknown":{"a":[1]}}})",
       kOk},
      {true, true, R"({"id":3,"method":"ServiceWorker.deliverPushMessage"})",
       R"({"error":{"code":-32602,"data":"data: value expected; )"
       R"(kestrelPartitionId: value expected; origin: value expected; )"
       R"(registrationId: value expected","message":"Invalid parameters"},)"
       R"("id":3})"},
      {true, true, Push("p", "12a", "x"),
       R"({"error":{"code":-32602,"message":"Invalid version ID"},"id":3})"},
      {true, true, Push("p", "", "x"),
       R"({"error":{"code":-32602,"message":"Invalid version ID"},"id":3})"},
      {false, true, Push("p", "12a", "x"),
       R"({"error":{"code":-32000,"message":"ServiceWorker domain not )"
       R"(enabled"},"id":3})"},
      {true, false, Push("p", "12a", "x"),
       R"({"error":{"code":-32000,"message":"Could not connect to the )"
       R"(context"},"id":3})"},
      // Parameter errors come before the handler's.
      {false, false,
       R"({"id":3,"method":"ServiceWorker.deliverPushMessage","params":{}})",
       R"({"error":{"code":-32602,"data":"data: value expected; )"
       R"(kestrelPartitionId: value expected; origin: value expected; )"
       R"(registrationId: value expected","message":"Invalid parameters"},)"
       R"("id":3})"},
      {true, true, R"({"id":3,"method":"ServiceWorker.inspectWorker"})",
       R"({"error":{"code":-32601,"message":"'ServiceWorker.inspectWorker' )"
       R"(wasn't found"},"id":3})"},
      {true, true,
       R"({"id":3,"method":"ServiceWorker.deliverPushMessage",)"
       R"("params":[]})",
       R"({"error":{"code":-32602,"data":"params: object expected",)"
       R"("message":"Invalid parameters"},"id":3})"},
      {true, true, R"({"method":"ServiceWorker.enable"})",
       R"({"error":{"code":-32600,"message":"Message must have integer 'id' )"
       R"(property"}})"},
      {true, true, "not json",
       R"({"error":{"code":-32700,"message":"Message must be in JSON )"
       R"(format"}})"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.command);
    // The cases share one handler, so both its attachment and its enabled flag are set anew each
    // time. The invalid id matches no process, which leaves the handler without a browser context.
    handler_.SetRenderer(c.attached
                             ? page_->GetProcess()->GetID()
                             : ServiceWorkerProcessManager::kInvalidProcessId,
                         nullptr);
    // Enabling and disabling succeed even while detached, since neither looks at the context.
    EXPECT_EQ(R"({"id":1,"result":{}})",
              Send(c.enable ? R"({"id":1,"method":"ServiceWorker.enable"})"
                            : R"({"id":1,"method":"ServiceWorker.disable"})"));
    EXPECT_EQ(c.response, Send(c.command));
  }
}

// Both partitions hold a registration with the id 5 for the same origin, so the partition id alone
// decides which worker gets the event.
TEST_F(ServiceWorkerHandlerTest, DeliversIntoTheNamedPartitionOnly) {
  ServiceWorkerRegistration* in_p = Register("p", 5);
  ServiceWorkerRegistration* in_default = Register("", 5);
  // If both ids led to one partition, the checks below could not tell a right delivery from a
  // wrong one.
  ASSERT_NE(PartitionOfId("p"), PartitionOfId(""));
  Send(R"({"id":1,"method":"ServiceWorker.enable"})");

  EXPECT_EQ(R"({"id":3,"result":{}})", Send(Push("p", "5", "hello")));
  ASSERT_EQ(1u, in_p->push_events.size());
  EXPECT_EQ("hello", in_p->push_events[0]);
  EXPECT_TRUE(in_default->push_events.empty());
  // Beyond the recorded event, the worker itself must run in a process of the named partition, and
  // its site instance must carry the same id.
  RenderProcessHost* process = RenderProcessHost::FromID(in_p->process_id);
  ASSERT_TRUE(process);
  EXPECT_EQ(PartitionOfId("p"), process->GetStoragePartition());
  ServiceWorkerContextWrapper* p_context =
      PartitionOfId("p")->GetServiceWorkerContext();
  EXPECT_EQ("p", p_context->process_manager()
                     ->GetSiteInstanceForWorker(*in_p->embedded_worker_id)
                     ->GetKestrelId());
  // Both events are already logged when Send() returns, so the test reads them without waiting.
  // Their order matters: dispatched first, then completed with its status.
  ASSERT_EQ(2u, p_context->background_service_events().size());
  EXPECT_EQ("Push event dispatched",
            p_context->background_service_events()[0].event_name);
  EXPECT_EQ("Push event completed",
            p_context->background_service_events()[1].event_name);
  EXPECT_EQ("Success",
            p_context->background_service_events()[1].metadata.at("Status"));

  // The empty id reaches the default partition; an empty payload is none.
  EXPECT_EQ(R"({"id":3,"result":{}})", Send(Push("", "5", "")));
  ASSERT_EQ(1u, in_default->push_events.size());
  EXPECT_EQ(std::nullopt, in_default->push_events[0]);
  // Still the one event from the first push, so the second did not reach this partition as well.
  EXPECT_EQ(1u, in_p->push_events.size());
  EXPECT_EQ("", PartitionOfId("")
                    ->GetServiceWorkerContext()
                    ->process_manager()
                    ->GetSiteInstanceForWorker(*in_default->embedded_worker_id)
                    ->GetKestrelId());

  // A negative id is passed on as it is.
  ServiceWorkerRegistration* negative = Register("p", -5);
  EXPECT_EQ(R"({"id":3,"result":{}})", Send(Push("p", "-5", "n")));
  ASSERT_EQ(1u, negative->push_events.size());
  EXPECT_EQ("n", negative->push_events[0]);

  // Text arrives byte for byte, escapes decoded.
  Send(Push("p", "5", R"(a\u0000b\"\u00e9 )"));
  ASSERT_EQ(2u, in_p->push_events.size());
  // Seven bytes: a, NUL, b, a quote, two for the UTF-8 form of U+00E9, and a space. The explicit
  // length is needed because the literal would otherwise end at the NUL. Index 0 still holds
  // "hello".
  EXPECT_EQ(std::string("a\0b\"\xc3\xa9 ", 7), in_p->push_events[1]);
}

// The handler does not wait for the outcome, so a push that finds no registration is answered just
// like one that does.
TEST_F(ServiceWorkerHandlerTest, NoSuchRegistrationStillSucceeds) {
  ServiceWorkerRegistration* in_p = Register("p", 5);
  Send(R"({"id":1,"method":"ServiceWorker.enable"})");
  struct Case {
    std::string partition_id;
    std::string registration_id;
  };
  // The first two pairs name the right partition with a wrong id; "-5" would hit the registration
  // 5 if the sign were lost. The last two use the right id in other partitions.
  const Case kCases[] = {{"p", "6"}, {"p", "-5"}, {"", "5"}, {"r", "5"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.partition_id + "/" + c.registration_id);
    EXPECT_EQ(R"({"id":3,"result":{}})",
              Send(Push(c.partition_id, c.registration_id, "x")));
  }
  EXPECT_TRUE(in_p->push_events.empty());
}

TEST_F(ServiceWorkerHandlerTest, UnknownIdCreatesItsPartition) {
  // Looking without creating is essential here and at the end: a default lookup would make the
  // partition itself and prove nothing about the push.
  EXPECT_EQ(nullptr, PartitionOfId("new", /*can_create=*/false));
  Send(R"({"id":1,"method":"ServiceWorker.enable"})");
  // No registration 1 exists in the new partition, yet the push alone is enough to create it.
  EXPECT_EQ(R"({"id":3,"result":{}})", Send(Push("new", "1", "")));
  EXPECT_NE(nullptr, PartitionOfId("new", /*can_create=*/false));
}

}  // namespace
}  // namespace content::protocol
