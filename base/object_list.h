#pragma once
// The intrusive tree most objects of both programs live in: every object knows its
// siblings and its owner, and a list destroys the children it owns together with itself.
#include <cstdint>

class clTavkObjectList;

class clTavkObject {
public:
  clTavkObject() = default;
  clTavkObject(const clTavkObject&) = delete;
  clTavkObject& operator=(const clTavkObject&) = delete;

  // Destroying an object does not unlink it from its list: remove it first, or let the
  // owning list destroy it. Owned children must come from new: lists destroy them with delete.
  virtual ~clTavkObject() = default;
  // A text naming the object; none by default.
  virtual const char16_t* GetName() const { return nullptr; }
  // A query whose meaning each subclass gives; 0 by default.
  virtual std::intptr_t Query() const { return 0; }

  std::uint32_t isList = 0;  // 1 once the object is a clTavkObjectList
  clTavkObject* prev = nullptr;
  clTavkObject* next = nullptr;
  clTavkObjectList* owner = nullptr;  // the list that destroys this object, or none
};

class clTavkObjectList : public clTavkObject {
public:
  clTavkObjectList() { isList = 1; }
  ~clTavkObjectList() override { clTavkObjectList::Clear(); }

  // Factory for a new child of the list's own kind; none by default.
  virtual clTavkObject* CreateChild() { return nullptr; }
  // Destroys the children this list owns; children owned elsewhere are dropped from the
  // chain untouched. Afterwards the list is empty.
  virtual void Clear();
  // CreateChild, appended as the last child and owned by this list; none when none was made.
  virtual clTavkObject* AddNewChild();

  // Links object after the last child; does not set owner. A none object, or one already
  // in this chain, is ignored.
  void AppendChild(clTavkObject* object);
  // Links object before the first child; does not set owner.
  void PushFront(clTavkObject* object);
  // Unlinks object from the chain; owner is left as it is. An object that is neither the
  // first child nor linked behind a sibling is left alone.
  void RemoveChild(clTavkObject* object);
  clTavkObject* FirstChild() const { return head; }
  clTavkObject* LastChild() const;
  std::uint32_t ChildCount() const;

  clTavkObject* head = nullptr;
};
