#include "services/network/public/cpp/test/loopback_test_servers.h"

namespace network::test {

// libcurl gets the certificate with each factory (CreateFactory()).
void LoopbackTrustEnvironment::SetUp() {}
void LoopbackTrustEnvironment::TearDown() {}

}  // namespace network::test
