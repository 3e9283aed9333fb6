#include "base/object_list.h"

void clTavkObjectList::Clear() {
  clTavkObject* node = head;
  while (node) {
    clTavkObject* following = node->next;
    if (node->owner == this) delete node;
    head = following;
    node = following;
  }
  head = nullptr;
}

clTavkObject* clTavkObjectList::AddNewChild() {
  clTavkObject* child = CreateChild();
  if (!child) return nullptr;
  AppendChild(child);
  child->owner = this;
  return child;
}

void clTavkObjectList::AppendChild(clTavkObject* object) {
  if (!object) return;
  if (!head) {
    head = object;
    object->prev = nullptr;
    object->next = nullptr;
    return;
  }
  clTavkObject* last = head;
  for (;;) {
    // Linking an object twice would close the chain into a ring that Clear never leaves.
    if (last == object) return;
    if (!last->next) break;
    last = last->next;
  }
  object->prev = last;
  object->next = nullptr;
  last->next = object;
}

void clTavkObjectList::PushFront(clTavkObject* object) {
  if (!object || object == head) return;
  if (head) head->prev = object;
  object->next = head;
  object->prev = nullptr;
  head = object;
}

void clTavkObjectList::RemoveChild(clTavkObject* object) {
  if (!object) return;
  if (object == head) {
    head = object->next;
    if (head) head->prev = nullptr;
    object->next = nullptr;
    object->prev = nullptr;
    return;
  }
  // Without a prev the object is not in this chain; it may head another list, whose chain
  // would be cut by clearing its next.
  if (!object->prev) return;
  object->prev->next = object->next;
  if (object->next) object->next->prev = object->prev;
  object->prev = nullptr;
  object->next = nullptr;
}

clTavkObject* clTavkObjectList::LastChild() const {
  clTavkObject* node = head;
  while (node && node->next) node = node->next;
  return node;
}

std::uint32_t clTavkObjectList::ChildCount() const {
  std::uint32_t count = 0;
  for (clTavkObject* node = head; node; node = node->next) ++count;
  return count;
}
