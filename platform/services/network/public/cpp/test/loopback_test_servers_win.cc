#include <windows.h>

#include <wincrypt.h>

#include <string>
#include <vector>

#include "services/network/public/cpp/test/loopback_test_servers.h"

namespace network::test {

namespace {

HCERTSTORE OpenRootStore() {
  return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                       CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
}

// Removes what a run that ended early left behind: every test certificate
// run_with_loopback_servers.py makes names itself so.
void RemoveStaleTestCertificates(HCERTSTORE store) {
  while (PCCERT_CONTEXT stale = CertFindCertificateInStore(
             store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
             CERT_FIND_SUBJECT_STR_W, L"Kestrel loopback test", nullptr)) {
    if (!CertDeleteCertificateFromStore(stale))
      return;
  }
}

}  // namespace

// WinHTTP trusts what the current user's Root store holds; the test
// certificate stays there for the run only. Each change is committed at
// once, and the loopback tests of a build take turns (CTest's resource
// lock): a store writes back every certificate it read when it commits.
void LoopbackTrustEnvironment::SetUp() {
  std::string pem = LoopbackTestServers::TrustedCertificatePem();
  ASSERT_FALSE(pem.empty()) << "no test certificate";
  DWORD size = 0;
  ASSERT_TRUE(CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()),
                                   CRYPT_STRING_BASE64HEADER, nullptr, &size,
                                   nullptr, nullptr));
  auto* der = new std::vector<BYTE>(size);
  ASSERT_TRUE(CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()),
                                   CRYPT_STRING_BASE64HEADER, der->data(),
                                   &size, nullptr, nullptr));
  der->resize(size);
  HCERTSTORE store = OpenRootStore();
  ASSERT_TRUE(store) << "Root store: " << GetLastError();
  RemoveStaleTestCertificates(store);
  BOOL ok = CertAddEncodedCertificateToStore(
      store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der->data(), size,
      CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  DWORD error = GetLastError();
  if (ok && !CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr)) {
    ok = false;
    error = GetLastError();
  }
  CertCloseStore(store, 0);
  ASSERT_TRUE(ok) << "adding the test certificate: " << error;
  added_certificate_ = der;
}

void LoopbackTrustEnvironment::TearDown() {
  auto* der = static_cast<std::vector<BYTE>*>(added_certificate_);
  if (!der)
    return;
  added_certificate_ = nullptr;
  HCERTSTORE store = OpenRootStore();
  PCCERT_CONTEXT ours = CertCreateCertificateContext(
      X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der->data(),
      static_cast<DWORD>(der->size()));
  delete der;
  ASSERT_TRUE(store && ours);
  PCCERT_CONTEXT found =
      CertFindCertificateInStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                 0, CERT_FIND_EXISTING, ours, nullptr);
  CertFreeCertificateContext(ours);
  // Deleting frees the found context as well.
  EXPECT_TRUE(found && CertDeleteCertificateFromStore(found))
      << "removing the test certificate: " << GetLastError();
  EXPECT_TRUE(CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr))
      << "writing the Root store: " << GetLastError();
  CertCloseStore(store, 0);
}

}  // namespace network::test
