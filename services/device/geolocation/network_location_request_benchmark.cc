// BuildWifiRequestBody on a large scan, and the three request paths on the
// loopback servers next to a bare loader request. The loopback ones run
// through platform/net/test/run_with_loopback_servers.py:
//
//   run_with_loopback_servers.py --host geo.kestrel.example
//       --host www.googleapis.com -- device_geolocation_benchmarks

#include <memory>
#include <optional>
#include <string>

#include "base/environment.h"
#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "base/run_loop.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/utf_string_conversions.h"
#include "base/test/task_environment.h"
#include "benchmark/benchmark.h"
#include "services/device/geolocation/network_location_request.h"
#include "services/network/public/cpp/simple_url_loader.h"
#include "services/network/public/cpp/test/loopback_test_servers.h"
#include "services/network/public/cpp/test/test_url_loader_factory.h"

namespace device {
namespace {

using network::test::LoopbackTestServers;
using Server = LoopbackTestServers::Server;

constexpr char kPosition[] =
    R"({"location":{"lat":51.5,"lng":-0.125},"accuracy":20})";

// Builds the scan from formulas, so a given `count` yields the same data in each run. The last two
// address parts are `i / 100` and `i % 100`, which keeps the addresses distinct without zero
// padding: entry 255 ends in "2-55".
WifiData LargeScan(int count) {
  WifiData data;
  for (int i = 0; i < count; ++i) {
    AccessPointData ap;
    ap.mac_address =
        base::UTF8ToUTF16("00-11-22-33-" + base::NumberToString(i / 100) + "-" +
                          base::NumberToString(i % 100));
    // Strengths run from -30 down to -89 out of order, and since 7 and 60 share no factor they
    // repeat after 60 entries: 0 gives -30, 9 gives -33, 60 gives -30 again. A scan of 256
    // therefore gives the strongest-first sort both unsorted input and ties.
    ap.radio_signal_strength = -30 - (i * 7) % 60;
    ap.channel = 1 + i % 13;
    ap.signal_to_noise = 10 + i % 30;
    data.access_point_data.push_back(ap);
  }
  return data;
}

void BM_BuildWifiRequestBody(benchmark::State& state) {
  base::test::TaskEnvironment env;
  const WifiData scan = LargeScan(static_cast<int>(state.range(0)));
  // A timestamp in the past gives the access points an age to write, which a null or future one
  // would not.
  const base::Time timestamp = base::Time::Now() - base::Seconds(2);
  NetworkLocationRequest request(
      base::MakeRefCounted<network::TestURLLoaderFactory>(), "",
      base::BindRepeating(
          [](mojom::GeopositionResultPtr, bool, const WifiData&) {}));
  for (auto _ : state) {
    request.BuildWifiRequestBody(scan, timestamp);
    benchmark::DoNotOptimize(request.request_body().data());
  }
}
BENCHMARK(BM_BuildWifiRequestBody)->Arg(256)->Unit(benchmark::kMicrosecond);

// Takes the control port's variable as the sign that the script started the servers. On false the
// benchmark is already marked as skipped, so the caller has to return before it touches
// LoopbackTestServers.
bool ServersRunning(benchmark::State& state) {
  if (base::Environment::GetVar("KESTREL_LOOPBACK_CONTROL_PORT"))
    return true;
  state.SkipWithError("run through run_with_loopback_servers.py");
  return false;
}

scoped_refptr<network::SharedURLLoaderFactory> Factory() {
  return LoopbackTestServers::CreateFactory(
      {{"geo.kestrel.example", Server::kProduct},
       {"www.googleapis.com", Server::kFallback}});
}

// POSTs of the scan body, for comparison: one to the product's server, or
// three in a row to the product's, the fallback's and the product's again
// (the servers the report path reaches).
void BM_BareLoaderRequest(benchmark::State& state) {
  if (!ServersRunning(state))
    return;
  base::test::TaskEnvironment env;
  LoopbackTestServers::Reset();
  LoopbackTestServers::SetReplies(Server::kProduct, {{200, kPosition}});
  LoopbackTestServers::SetReplies(Server::kFallback, {{200, kPosition}});
  scoped_refptr<network::SharedURLLoaderFactory> factory = Factory();
  // Used just as a source of the body: no MakeRequest() is called on it. Eight access points match
  // the scan in BM_LocationPath, so the two benchmarks post bodies of similar size.
  NetworkLocationRequest body_source(factory, "", base::DoNothing());
  body_source.BuildWifiRequestBody(LargeScan(8), base::Time::Now());
  const GURL urls[] = {KestrelGeolocationServiceURL(),
                       DefaultNetworkLocationServiceURL(),
                       KestrelGeolocationServiceURL()};
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      auto resource_request = std::make_unique<network::ResourceRequest>();
      resource_request->method = "POST";
      // A count of 1 stays on the product's URL; a count of 3 takes product, fallback and product,
      // the order of the report path.
      resource_request->url = urls[i % 3];
      resource_request->load_flags = 18;
      std::unique_ptr<network::SimpleURLLoader> loader =
          network::SimpleURLLoader::Create(
              std::move(resource_request),
              net::DefineNetworkTrafficAnnotation("benchmark", "benchmark"));
      loader->SetAllowHttpErrorResults(true);
      loader->AttachStringForUpload(body_source.request_body(),
                                    "application/json");
      // The loop ends from the completion callback, so the loader stays alive for the whole
      // download and the next POST starts after this one has finished, as the steps of a location
      // request do.
      base::RunLoop loop;
      loader->DownloadToString(
          factory.get(),
          base::BindOnce(
              [](base::OnceClosure quit, std::optional<std::string>) {
                std::move(quit).Run();
              },
              loop.QuitClosure()),
          1024 * 1024);
      loop.Run();
    }
  }
}
BENCHMARK(BM_BareLoaderRequest)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 0: the product answers; 1: the fallback answers with an error; 2: the
// fallback answers and the report's reply is the position.
void BM_LocationPath(benchmark::State& state) {
  if (!ServersRunning(state))
    return;
  base::test::TaskEnvironment env;
  LoopbackTestServers::Reset();
  switch (state.range(0)) {
    case 0:
      LoopbackTestServers::SetReplies(Server::kProduct, {{200, kPosition}});
      break;
    case 1:
      LoopbackTestServers::SetReplies(Server::kProduct, {{204, ""}});
      LoopbackTestServers::SetReplies(Server::kFallback, {{500, ""}});
      break;
    // Each iteration takes two replies from the product's list, 204 for the position request and
    // 200 for the report, so the pair is back at its start when the next iteration begins.
    default:
      // The product answers 204, then the report, in turn.
      LoopbackTestServers::SetReplies(Server::kProduct,
                                      {{204, ""}, {200, kPosition}}, true);
      LoopbackTestServers::SetReplies(Server::kFallback, {{200, kPosition}});
      break;
  }
  scoped_refptr<network::SharedURLLoaderFactory> factory = Factory();
  const WifiData scan = LargeScan(8);
  for (auto _ : state) {
    base::RunLoop loop;
    NetworkLocationRequest request(
        factory, "",
        base::BindRepeating(
            [](base::RepeatingClosure quit, mojom::GeopositionResultPtr, bool,
               const WifiData&) { quit.Run(); },
            loop.QuitClosure()));
    request.MakeRequest(scan, base::Time::Now());
    loop.Run();
  }
  // Requests per location request, to compare with the bare loader's.
  const double n = static_cast<double>(state.iterations());
  // Comes to 1, 2 and 3 for arguments 0, 1 and 2: product alone; product and fallback; product,
  // fallback and report. Arguments 0 and 2 thus compare with the bare loader's 1 and 3.
  state.counters["requests"] =
      (LoopbackTestServers::Requests(Server::kProduct).size() +
       LoopbackTestServers::Requests(Server::kFallback).size()) /
      n;
}
// Wall time is what counts, since the thread spends much of a request waiting for the servers,
// which CPU time would leave out.
BENCHMARK(BM_LocationPath)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace device

BENCHMARK_MAIN();
