#include <gtest/gtest.h>

#include <vector>

#include "base/object_list.h"

namespace {
// Counts its destructions so that a test sees which objects a list destroyed.
class Tracked : public clTavkObject {
public:
  explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
  ~Tracked() override { ++*destroyed_; }

private:
  int* destroyed_;
};

class TrackedList : public clTavkObjectList {
public:
  explicit TrackedList(int* destroyed) : destroyed_(destroyed) {}
  clTavkObject* CreateChild() override { return new Tracked(destroyed_); }

private:
  int* destroyed_;
};

std::vector<clTavkObject*> Chain(const clTavkObjectList& list) {
  std::vector<clTavkObject*> out;
  for (clTavkObject* node = list.FirstChild(); node; node = node->next) {
    if (!out.empty()) {
      EXPECT_EQ(node->prev, out.back()) << "prev link broken";
    }
    out.push_back(node);
  }
  return out;
}
}  // namespace

TEST(ObjectList, AppendKeepsOrderAndPushFrontGoesFirst) {
  clTavkObject a, b, c, d;  // before the list: its destructor walks the chain
  clTavkObjectList list;
  EXPECT_EQ(list.isList, 1u);
  EXPECT_EQ(a.isList, 0u);
  list.AppendChild(&a);
  EXPECT_EQ(list.FirstChild(), &a);
  EXPECT_EQ(a.prev, nullptr);
  list.AppendChild(&b);
  list.AppendChild(nullptr);
  list.AppendChild(&c);
  list.AppendChild(&b);  // already linked: ignored instead of closing a ring
  EXPECT_EQ(Chain(list), (std::vector<clTavkObject*>{&a, &b, &c}));
  list.PushFront(&d);
  EXPECT_EQ(Chain(list), (std::vector<clTavkObject*>{&d, &a, &b, &c}));
  EXPECT_EQ(list.LastChild(), &c);
  EXPECT_EQ(list.ChildCount(), 4u);
  EXPECT_EQ(a.owner, nullptr) << "appending does not take ownership";
}

TEST(ObjectList, RemoveUnlinksHeadMiddleTailAndOnly) {
  clTavkObject a, b, c;
  clTavkObjectList list;
  for (auto* o : {&a, &b, &c}) list.AppendChild(o);
  list.RemoveChild(&b);
  EXPECT_EQ(Chain(list), (std::vector<clTavkObject*>{&a, &c}));
  EXPECT_EQ(b.prev, nullptr);
  EXPECT_EQ(b.next, nullptr);
  list.RemoveChild(&a);
  EXPECT_EQ(Chain(list), (std::vector<clTavkObject*>{&c}));
  EXPECT_EQ(c.prev, nullptr);
  list.RemoveChild(&c);
  EXPECT_EQ(list.FirstChild(), nullptr);
  EXPECT_EQ(list.LastChild(), nullptr);
  EXPECT_EQ(list.ChildCount(), 0u);
}

TEST(ObjectList, RemoveLeavesAnotherListsHeadIntact) {
  clTavkObject a, b;
  clTavkObjectList mine, other;
  other.AppendChild(&a);
  other.AppendChild(&b);
  mine.RemoveChild(&a);
  EXPECT_EQ(Chain(other), (std::vector<clTavkObject*>{&a, &b}));
}

TEST(ObjectList, ClearDestroysOwnedChildrenOnly) {
  int destroyed = 0;
  TrackedList list(&destroyed), other(&destroyed);
  ASSERT_NE(list.AddNewChild(), nullptr);
  auto* foreign = new Tracked(&destroyed);
  foreign->owner = &other;
  list.AppendChild(foreign);
  clTavkObject* owned = list.AddNewChild();
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(owned->owner, &list);
  EXPECT_EQ(list.ChildCount(), 3u);

  list.Clear();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(list.FirstChild(), nullptr);
  EXPECT_EQ(foreign->owner, &other) << "the foreign child is alive and untouched";
  delete foreign;
  EXPECT_EQ(destroyed, 3);
}

TEST(ObjectList, DestroyingAListDestroysItsTreeAndAddNewChildNeedsAFactory) {
  int destroyed = 0;
  {
    auto* outer = new clTavkObjectList;
    auto* inner = new TrackedList(&destroyed);
    inner->owner = outer;
    outer->AppendChild(inner);
    inner->AddNewChild();
    inner->AddNewChild();
    EXPECT_EQ(outer->AddNewChild(), nullptr) << "the base list makes no children";
    EXPECT_EQ(outer->ChildCount(), 1u);
    delete outer;
  }
  EXPECT_EQ(destroyed, 2);

  clTavkObject plain;
  EXPECT_EQ(plain.GetName(), nullptr);
  EXPECT_EQ(plain.Query(), 0);
}
