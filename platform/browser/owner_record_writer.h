#ifndef BROWSER_OWNER_RECORD_WRITER_H_
#define BROWSER_OWNER_RECORD_WRITER_H_

#include <string>

#include "base/files/file_path.h"
#include "browser/proof.h"

namespace kestrel_browser {

// One pairing as the browser keeps it, and as it writes it for the
// companion.
struct OwnerRecord {
  OwnerRecord();
  OwnerRecord(const OwnerRecord&) = delete;
  OwnerRecord& operator=(const OwnerRecord&) = delete;
  // Zero-fills the credential.
  ~OwnerRecord();

  std::string endpoint;
  std::string pairing_id;
  std::string browser_binding;
  std::string profile_key;
  std::string profile_incarnation;
  Bytes32 credential = {};
};

// A fresh pairing: a new credential and pipe name, and `pairing_id`, or a
// random one when it is empty.
void InitNewPairing(const std::string& pairing_id, OwnerRecord* record);

// Writes `root`\<pairing id>\client.json with the eight keys. The root, the
// pairing directory and the file are created as needed and made
// owner-only: owned by the current user, with a protected access list of a
// single entry that gives that user all access. Returns the file's path, or
// an empty path on failure.
base::FilePath WriteOwnerRecord(const base::FilePath& root,
                                const OwnerRecord& record);

}  // namespace kestrel_browser

#endif  // BROWSER_OWNER_RECORD_WRITER_H_
