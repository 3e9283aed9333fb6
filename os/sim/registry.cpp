// The simulated machine's registry: two hives in memory, keys found by path at every call
// (so a handle to a deleted key fails like on Windows), and the WOW64 view that sends a
// 32-bit program's HKEY_LOCAL_MACHINE\Software to Software\Wow6432Node.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "os/registry.h"
#include "os/sim/sim_detail.h"

namespace os::sim::detail {
namespace {
// An empty name is the key's default value. The size reported to callers is the byte count of
// data, with no terminator added.
struct Value {
  std::string name;
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

// Subkeys sit behind unique_ptr, so a Key keeps its address while siblings are inserted or
// removed. Values are stored directly, so a pointer to one is good only until the vector changes.
struct Key {
  std::string name;
  std::vector<std::unique_ptr<Key>> subkeys;  // sorted ignoring case, like RegEnumKeyEx answers
  std::vector<Value> values;                  // in the order they were first set
};

// What a handle stands for. The access asked for at opening is kept here and checked by the later
// calls on the handle.
struct OpenKey {
  os::Handle root = 0;
  std::vector<std::string> path;  // the real path, redirection applied
  std::uint32_t access = 0;
  bool view64 = false;
};

// Any root other than HKEY_LOCAL_MACHINE selects the user hive, so callers must have sorted out
// unknown handles before.
Key& Hive(os::Handle root) {
  static Key machine, user;
  return root == os::kHkeyLocalMachine ? machine : user;
}

std::map<os::Handle, OpenKey>& Keys() {
  static std::map<os::Handle, OpenKey> keys;
  return keys;
}

Key* Child(Key& key, const std::string& name) {
  for (auto& sub : key.subkeys)
    if (EqualNoCase(sub->name, name)) return sub.get();
  return nullptr;
}

// Finds a key without creating anything. An empty path gives the hive itself, and the first
// missing part gives null.
Key* Walk(os::Handle root, const std::vector<std::string>& path) {
  Key* key = &Hive(root);
  for (const std::string& part : path)
    if (!(key = Child(*key, part))) return nullptr;
  return key;
}

// A null name and an empty one both mean the default value.
Value* FindValue(Key& key, const char* name) {
  const std::string n = name ? name : "";
  for (Value& v : key.values)
    if (EqualNoCase(v.name, n)) return &v;
  return nullptr;
}

// Splits sub below the parent handle's path into the real path; false for an unknown
// handle (kErrorInvalidHandle) or a malformed name (kErrorBadPathname).
std::int32_t Compose(os::Handle parent, const char* subKey, std::uint32_t access, OpenKey& out) {
  // A predefined root starts with an empty path, and here alone the 64-bit flag in access chooses
  // the view.
  if (parent == os::kHkeyLocalMachine || parent == os::kHkeyCurrentUser) {
    out = OpenKey{parent, {}, access, (access & os::kKeyWow64_64Key) != 0};
  } else {
    auto it = Keys().find(parent);
    if (it == Keys().end()) return static_cast<std::int32_t>(os::kErrorInvalidHandle);
    if (!Walk(it->second.root, it->second.path)) return static_cast<std::int32_t>(os::kErrorKeyDeleted);
    // The copy brings the parent's path, already redirected, and its view; only the access is
    // replaced. A key opened below a 64-bit handle therefore stays in the 64-bit view without
    // passing the flag again.
    out = it->second;
    out.access = access;
  }
  const std::string sub = subKey ? subKey : "";
  if (!sub.empty() && sub[0] == '\\') return static_cast<std::int32_t>(os::kErrorBadPathname);
  std::size_t at = 0;
  while (at < sub.size()) {
    std::size_t end = sub.find('\\', at);
    if (end == std::string::npos) end = sub.size();
    const std::string part = sub.substr(at, end - at);
    at = end + 1;
    // Doubled and trailing backslashes are ignored, while a leading one has been refused above.
    if (part.empty()) continue;
    if (part.size() > 255) return static_cast<std::int32_t>(os::kErrorInvalidParameter);
    out.path.push_back(part);
  }
  // Runs on the joined path, so opening "Software" and then "Acme" below it is redirected just
  // like "Software\Acme": both become "Software\Wow6432Node\Acme". "Software" alone is left as it
  // is. The test of the second part keeps the node from being inserted again below a redirected
  // handle.
  if (out.root == os::kHkeyLocalMachine && !out.view64 && IsWow64() && out.path.size() >= 2 &&
      EqualNoCase(out.path[0], "Software") && !EqualNoCase(out.path[1], "Wow6432Node"))
    out.path.insert(out.path.begin() + 1, "Wow6432Node");
  return 0;
}

// The user hive is open to everyone; the machine hive needs an administrator, whatever access the
// handle carries.
bool MayWrite(os::Handle root) { return root != os::kHkeyLocalMachine || TheMachine().administrator; }

// Turns a handle into its record and its key, or returns null with error set. The predefined roots
// have no entry in the table, so they share one static record that is refilled at each call; use
// the result before calling again.
OpenKey* Opened(os::Handle key, std::int32_t& error, Key*& node) {
  static OpenKey predefined;
  OpenKey* open = nullptr;
  if (key == os::kHkeyLocalMachine || key == os::kHkeyCurrentUser) {
    predefined = OpenKey{key, {}, os::kKeyAllAccess, false};
    open = &predefined;
  } else {
    auto it = Keys().find(key);
    if (it == Keys().end()) {
      error = static_cast<std::int32_t>(os::kErrorInvalidHandle);
      return nullptr;
    }
    open = &it->second;
  }
  // Looked up afresh each time, since another handle may have deleted the key meanwhile.
  node = Walk(open->root, open->path);
  if (!node) {
    error = static_cast<std::int32_t>(os::kErrorKeyDeleted);
    return nullptr;
  }
  return open;
}

constexpr std::int32_t kDenied = static_cast<std::int32_t>(os::kErrorAccessDenied);
}  // namespace

void ResetRegistry() {
  // Handles go together with the hives, so an old one fails as invalid afterwards and not as
  // deleted.
  Keys().clear();
  Hive(os::kHkeyLocalMachine) = Key{};
  Hive(os::kHkeyCurrentUser) = Key{};
}
}  // namespace os::sim::detail

namespace os {
using namespace os::sim::detail;

std::int32_t RegOpenKeyExA(Handle parent, const char* subKey, std::uint32_t access, Handle& key) {
  sim::TheMachine();
  OpenKey open;
  if (std::int32_t error = Compose(parent, subKey, access, open)) return error;
  // Existence is tested before permission, so a missing key reports not found even to a standard
  // user. An existing machine key can still be opened for reading.
  if (!Walk(open.root, open.path)) return static_cast<std::int32_t>(kErrorFileNotFound);
  if ((access & (kKeySetValue | kKeyCreateSubKey | kDelete)) && !MayWrite(open.root)) return kDenied;
  key = NewHandle();
  Keys()[key] = open;
  return 0;
}

// Walks down from the hive and makes each missing key on the way. created reports whether at least
// one was made, not just the last.
std::int32_t RegCreateKeyExA(Handle parent, const char* subKey, std::uint32_t access, Handle& key, bool* created) {
  sim::TheMachine();
  OpenKey open;
  if (std::int32_t error = Compose(parent, subKey, access, open)) return error;
  Key* node = &Hive(open.root);
  bool made = false;
  for (const std::string& part : open.path) {
    Key* next = Child(*node, part);
    if (!next) {
      // The answer depends on the root alone, so a refusal comes at the first missing key, before
      // anything was inserted.
      if (!MayWrite(open.root)) return kDenied;
      auto fresh = std::make_unique<Key>();
      fresh->name = part;
      next = fresh.get();
      // Inserting at the lower bound of the folded names keeps the order RegEnumKeyExA relies on.
      // next was taken before the move, and the key's address does not change with it.
      auto at = std::lower_bound(node->subkeys.begin(), node->subkeys.end(), part,
                                 [](const std::unique_ptr<Key>& k, const std::string& n) {
                                   return Lower(k->name) < Lower(n);
                                 });
      node->subkeys.insert(at, std::move(fresh));
      made = true;
    }
    node = next;
  }
  // Still needed when every key existed already and the loop never asked for permission.
  if ((access & (kKeySetValue | kKeyCreateSubKey | kDelete)) && !MayWrite(open.root)) return kDenied;
  if (created) *created = made;
  key = NewHandle();
  Keys()[key] = open;
  return 0;
}

std::int32_t RegCloseKey(Handle key) {
  return Keys().erase(key) ? 0 : static_cast<std::int32_t>(kErrorInvalidHandle);
}

// Supports the usual two calls: null data asks for the size, the second call fetches the bytes.
// With a 10-byte value and *size of 4, *size becomes 10, the result is kErrorMoreData and the
// buffer stays untouched.
std::int32_t RegQueryValueExA(Handle key, const char* name, std::uint32_t* type, std::uint8_t* data,
                              std::uint32_t* size) {
  std::int32_t error = 0;
  Key* node = nullptr;
  OpenKey* open = Opened(key, error, node);
  if (!open) return error;
  if (!(open->access & kKeyQueryValue)) return kDenied;
  const Value* value = FindValue(*node, name);
  if (!value) return static_cast<std::int32_t>(kErrorFileNotFound);
  if (type) *type = value->type;
  const auto needed = static_cast<std::uint32_t>(value->data.size());
  if (!data) {
    if (size) *size = needed;
    return 0;
  }
  if (!size) return static_cast<std::int32_t>(kErrorInvalidParameter);
  if (*size < needed) {
    *size = needed;
    return static_cast<std::int32_t>(kErrorMoreData);
  }
  std::copy(value->data.begin(), value->data.end(), data);
  *size = needed;
  return 0;
}

std::int32_t RegSetValueExA(Handle key, const char* name, std::uint32_t type, const std::uint8_t* data,
                            std::uint32_t size) {
  std::int32_t error = 0;
  Key* node = nullptr;
  OpenKey* open = Opened(key, error, node);
  if (!open) return error;
  if (!(open->access & kKeySetValue) || !MayWrite(open->root)) return kDenied;
  // Tested before the value is created, so a bad call leaves no empty value behind.
  if (size && !data) return static_cast<std::int32_t>(kErrorInvalidParameter);
  Value* value = FindValue(*node, name);
  if (!value) {
    node->values.push_back(Value{name ? name : "", type, {}});
    // Fetched after push_back, which may have moved the whole vector.
    value = &node->values.back();
  }
  value->type = type;
  value->data.assign(data, data + size);
  return 0;
}

std::int32_t RegDeleteValueA(Handle key, const char* name) {
  std::int32_t error = 0;
  Key* node = nullptr;
  OpenKey* open = Opened(key, error, node);
  if (!open) return error;
  if (!(open->access & kKeySetValue) || !MayWrite(open->root)) return kDenied;
  const Value* value = FindValue(*node, name);
  if (!value) return static_cast<std::int32_t>(kErrorFileNotFound);
  // The values lie in one block, so the pointer's distance from data() is the index to erase.
  node->values.erase(node->values.begin() + (value - node->values.data()));
  return 0;
}

// Removes a single key without subkeys; a tree has to be deleted from its leaves up. The view is
// the parent handle's, as kDelete carries no 64-bit flag. Handles still open on the key stay in
// the table and fail with kErrorKeyDeleted.
std::int32_t RegDeleteKeyA(Handle parent, const char* subKey) {
  sim::TheMachine();
  OpenKey open;
  if (std::int32_t error = Compose(parent, subKey, kDelete, open)) return error;
  if (open.path.empty()) return kDenied;  // a hive itself
  Key* node = Walk(open.root, open.path);
  if (!node) return static_cast<std::int32_t>(kErrorFileNotFound);
  if (!node->subkeys.empty() || !MayWrite(open.root)) return kDenied;
  std::vector<std::string> up(open.path.begin(), open.path.end() - 1);
  // Cannot be null, because the longer path was just found through it.
  Key* owner = Walk(open.root, up);
  auto& subs = owner->subkeys;
  subs.erase(std::find_if(subs.begin(), subs.end(), [node](const std::unique_ptr<Key>& k) { return k.get() == node; }));
  return 0;
}

// Deleting a subkey moves the later ones down by one, so a loop that deletes must keep its index
// or run backwards.
std::int32_t RegEnumKeyExA(Handle key, std::uint32_t index, std::string& name) {
  std::int32_t error = 0;
  Key* node = nullptr;
  OpenKey* open = Opened(key, error, node);
  if (!open) return error;
  if (!(open->access & kKeyEnumerateSubKeys)) return kDenied;
  if (index >= node->subkeys.size()) return static_cast<std::int32_t>(kErrorNoMoreItems);
  name = node->subkeys[index]->name;
  return 0;
}

std::int32_t RegEnumValueA(Handle key, std::uint32_t index, std::string& name) {
  std::int32_t error = 0;
  Key* node = nullptr;
  OpenKey* open = Opened(key, error, node);
  if (!open) return error;
  // Listing values needs the query right, not the enumerate right that subkeys ask for.
  if (!(open->access & kKeyQueryValue)) return kDenied;
  if (index >= node->values.size()) return static_cast<std::int32_t>(kErrorNoMoreItems);
  name = node->values[index].name;
  return 0;
}

std::int32_t RegQueryInfoKeyA(Handle key, std::uint32_t* subKeys, std::uint32_t* values) {
  std::int32_t error = 0;
  Key* node = nullptr;
  OpenKey* open = Opened(key, error, node);
  if (!open) return error;
  if (!(open->access & kKeyQueryValue)) return kDenied;
  if (subKeys) *subKeys = static_cast<std::uint32_t>(node->subkeys.size());
  if (values) *values = static_cast<std::uint32_t>(node->values.size());
  return 0;
}
}  // namespace os
