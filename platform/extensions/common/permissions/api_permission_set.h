/*
 * Wraps a std::set of permission ids, so duplicates collapse and iteration follows the order of
 * the ids, not that of insertion.
 */
#ifndef EXTENSIONS_COMMON_PERMISSIONS_API_PERMISSION_SET_H_
#define EXTENSIONS_COMMON_PERMISSIONS_API_PERMISSION_SET_H_

#include <set>

#include "extensions/common/mojom/api_permission_id.h"

namespace extensions {

// A set of API permissions, by id.
class APIPermissionSet {
 public:
  using const_iterator = std::set<mojom::APIPermissionID>::const_iterator;

  // Inserting an id that is already held changes nothing.
  void insert(mojom::APIPermissionID id) { ids_.insert(id); }
  // Erasing an absent id has no effect; erasing a held one invalidates only the iterators at that
  // id.
  void erase(mojom::APIPermissionID id) { ids_.erase(id); }
  bool contains(mojom::APIPermissionID id) const { return ids_.count(id) > 0; }
  size_t size() const { return ids_.size(); }
  bool empty() const { return ids_.empty(); }
  const_iterator begin() const { return ids_.begin(); }
  const_iterator end() const { return ids_.end(); }

  friend bool operator==(const APIPermissionSet&,
                         const APIPermissionSet&) = default;

 private:
  std::set<mojom::APIPermissionID> ids_;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_PERMISSIONS_API_PERMISSION_SET_H_
