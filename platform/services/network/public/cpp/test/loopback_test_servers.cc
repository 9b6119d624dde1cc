#include "services/network/public/cpp/test/loopback_test_servers.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "base/environment.h"
#include "base/functional/bind.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/run_loop.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/values.h"
#include "net/traffic_annotation/network_traffic_annotation.h"
#include "services/network/public/cpp/simple_url_loader.h"

namespace network::test {

namespace {

// The name becomes the last path segment of the /replies/ and /requests/ control calls, so it has
// to match what the control port expects.
const char* ServerName(LoopbackTestServers::Server server) {
  switch (server) {
    case LoopbackTestServers::Server::kProduct:
      return "product";
    case LoopbackTestServers::Server::kFallback:
      return "fallback";
    case LoopbackTestServers::Server::kUntrusted:
      return "untrusted";
    case LoopbackTestServers::Server::kWebSocket:
      return "websocket";
  }
  return "";
}

int PortFromEnvironment(const char* name) {
  std::optional<std::string> value = base::Environment::GetVar(name);
  int port = 0;
  // An unset variable and one that is not a number both give 0, so callers can take 0 as "no
  // port"; Available() relies on that.
  if (!value || !base::StringToInt(*value, &port))
    return 0;
  return port;
}

// One call to the control port; the body on success.
std::optional<std::string> Control(const std::string& method,
                                   const std::string& path,
                                   const std::string& body) {
  auto request = std::make_unique<ResourceRequest>();
  request->method = method;
  request->url = GURL("http://127.0.0.1:" +
                      base::NumberToString(PortFromEnvironment(
                          "KESTREL_LOOPBACK_CONTROL_PORT")) +
                      path);
  constexpr auto kAnnotation =
      net::DefineNetworkTrafficAnnotation("loopback_test_control", "test");
  std::unique_ptr<SimpleURLLoader> loader =
      SimpleURLLoader::Create(std::move(request), kAnnotation);
  // Only a POST carries `body`; the "" that Requests() passes with its GET is not used.
  if (method == "POST")
    loader->AttachStringForUpload(body, "application/json");
  std::optional<std::string> result;
  base::RunLoop loop;
  // Default options, without the host rules and certificate that CreateFactory() adds: the control
  // port is reached by address over plain HTTP.
  scoped_refptr<SharedURLLoaderFactory> factory =
      CreateNetworkURLLoaderFactory(NetworkOptions());
  // The callback holds raw pointers to this frame's `result` and, through the quit closure, ends
  // `loop`. Both locals stay alive because the function waits in loop.Run() below. The last
  // argument caps the answer at 67,108,864 bytes.
  loader->DownloadToString(
      factory.get(),
      base::BindOnce(
          [](std::optional<std::string>* out, base::OnceClosure quit,
             std::optional<std::string> response) {
            *out = std::move(response);
            // Runs after the store above, so `result` is set by the time loop.Run() returns.
            std::move(quit).Run();
          },
          &result, loop.QuitClosure()),
      64 * 1024 * 1024);
  loop.Run();
  // Does not stop the caller, which gets nullopt and carries on; Requests() then returns an empty
  // list next to the recorded failure.
  EXPECT_TRUE(result) << "control " << method << " " << path << ": "
                      << net::ErrorToString(loader->NetError());
  return result;
}

}  // namespace

std::optional<std::string> LoopbackTestServers::RecordedRequest::Header(
    std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (base::EqualsCaseInsensitiveASCII(key, name))
      return value;
  }
  // Differs from an empty string, which means the header was there without a value.
  return std::nullopt;
}

bool LoopbackTestServers::Available() {
  // Looks at the control port alone; the ports of the single servers are read when Port() is
  // called.
  bool available = PortFromEnvironment("KESTREL_LOOPBACK_CONTROL_PORT") > 0;
  EXPECT_TRUE(available)
      << "run through platform/net/test/run_with_loopback_servers.py";
  return available;
}

int LoopbackTestServers::Port(Server server) {
  switch (server) {
    case Server::kProduct:
      return PortFromEnvironment("KESTREL_LOOPBACK_PRODUCT_PORT");
    case Server::kFallback:
      return PortFromEnvironment("KESTREL_LOOPBACK_FALLBACK_PORT");
    case Server::kUntrusted:
      return PortFromEnvironment("KESTREL_LOOPBACK_UNTRUSTED_PORT");
    case Server::kWebSocket:
      return PortFromEnvironment("KESTREL_LOOPBACK_WEBSOCKET_PORT");
  }
  return 0;
}

int LoopbackTestServers::ClosedPort() {
  return PortFromEnvironment("KESTREL_LOOPBACK_CLOSED_PORT");
}

std::string LoopbackTestServers::TrustedCertificatePem() {
  // The variable holds the path of the PEM file, not the certificate itself.
  std::optional<std::string> path =
      base::Environment::GetVar("KESTREL_LOOPBACK_CA_CERT");
  if (!path)
    return std::string();
  // A file that cannot be opened reads as empty, since the iterator is at its end at once. Callers
  // thus see the same empty string as for an unset variable.
  std::ifstream file(*path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file),
                     std::istreambuf_iterator<char>());
}

scoped_refptr<SharedURLLoaderFactory> LoopbackTestServers::CreateFactory(
    const std::vector<std::pair<std::string, Server>>& hosts,
    const std::vector<std::string>& closed_hosts) {
  NetworkOptions options;
  for (const auto& [host, server] : hosts) {
    if (!options.host_resolver_rules.empty())
      options.host_resolver_rules += ", ";
    options.host_resolver_rules +=
        "MAP " + host + " 127.0.0.1:" + base::NumberToString(Port(server));
  }
  for (const std::string& host : closed_hosts) {
    if (!options.host_resolver_rules.empty())
      options.host_resolver_rules += ", ";
    options.host_resolver_rules +=
        "MAP " + host + " 127.0.0.1:" + base::NumberToString(ClosedPort());
  }
  options.root_certificates_pem = TrustedCertificatePem();
  return CreateNetworkURLLoaderFactory(std::move(options));
}

void LoopbackTestServers::Reset() {
  Control("POST", "/reset", "{}");
}

void LoopbackTestServers::SetReplies(Server server,
                                     const std::vector<Reply>& replies,
                                     bool cycle) {
  base::Value::List list;
  for (const Reply& reply : replies) {
    base::Value::Dict dict;
    dict.Set("status", reply.status);
    dict.Set("body", reply.body);
    dict.Set("repeat", reply.repeat);
    dict.Set("content_type", reply.content_type);
    list.Append(std::move(dict));
  }
  std::string json;
  // A fatal assertion returns from this function, so nothing is posted if the list cannot be
  // written as JSON.
  ASSERT_TRUE(base::JSONWriter::Write(list, &json));
  // For kProduct with `cycle` the path is "/replies/product?cycle=1".
  Control(
      "POST",
      std::string("/replies/") + ServerName(server) + (cycle ? "?cycle=1" : ""),
      json);
}

std::vector<LoopbackTestServers::RecordedRequest> LoopbackTestServers::Requests(
    Server server) {
  std::vector<RecordedRequest> requests;
  std::optional<std::string> body =
      Control("GET", std::string("/requests/") + ServerName(server), "");
  if (!body)
    return requests;
  std::optional<base::Value> value = base::JSONReader::Read(*body);
  // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is recorded here
  // and the same condition tested again to leave.
  EXPECT_TRUE(value && value->is_list());
  if (!value || !value->is_list())
    return requests;
  for (const base::Value& item : value->GetList()) {
    // An entry that is not an object is skipped without a failure, so the result can be shorter
    // than the list received.
    const base::Value::Dict* dict = item.GetIfDict();
    if (!dict)
      continue;
    RecordedRequest request;
    // A member that is missing or not a string reads as "", so a test cannot tell the two from an
    // empty value.
    auto text = [dict](const char* key) {
      const std::string* s = dict->FindString(key);
      return s ? *s : std::string();
    };
    request.method = text("method");
    request.target = text("target");
    request.host = text("host");
    request.body = text("body");
    if (const base::Value::List* headers = dict->FindList("headers")) {
      for (const base::Value& header : *headers) {
        const base::Value::List* pair = header.GetIfList();
        if (pair && pair->size() == 2 && (*pair)[0].is_string() &&
            (*pair)[1].is_string()) {
          request.headers.emplace_back((*pair)[0].GetString(),
                                       (*pair)[1].GetString());
        }
      }
    }
    requests.push_back(std::move(request));
  }
  return requests;
}

}  // namespace network::test
