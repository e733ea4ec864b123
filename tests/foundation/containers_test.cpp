#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/item_lists.h"
#include "foundation/ptr_list.h"
#include "foundation/text_string.h"

namespace {

int items[6];

// The list's items from head to tail, read through index access.
std::vector<int> contents(PtrList &list) {
  std::vector<int> out;
  for (int i = 0; i < list.count(); ++i)
    out.push_back(static_cast<int>(static_cast<int *>(list.at(i)) - items));
  return out;
}

// The same, walked back from the tail: shows broken back links.
std::vector<int> contents_backwards(PtrList &list) {
  std::vector<int> out;
  for (void *item = list.previous(1); item; item = list.previous(0))
    out.insert(out.begin(), static_cast<int>(static_cast<int *>(item) - items));
  return out;
}

TEST(PtrList, InsertionsMakeTheNewNodeCurrent) {
  PtrList list;
  list.append(&items[1]);
  EXPECT_EQ(list.current(), &items[1]);
  list.prepend(&items[0]);
  EXPECT_EQ(list.current(), &items[0]);
  list.append(&items[3]);
  // Cursor on the tail: the new node goes between it and its predecessor.
  list.insert_before_current(&items[2]);
  EXPECT_EQ(list.current(), &items[2]);
  EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(contents_backwards(list), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(list.count(), 4);
}

TEST(PtrList, InsertBeforeCurrentPrependsOnTheHeadOrWithoutCursor) {
  PtrList list;
  list.insert_before_current(&items[2]);  // empty, no cursor
  list.next(1);
  list.insert_before_current(&items[1]);  // cursor on the head
  list.next(1);
  list.next(0);
  list.next(0);  // cursor runs off the end: none
  EXPECT_EQ(list.current(), nullptr);
  list.insert_before_current(&items[0]);
  EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(contents_backwards(list), (std::vector<int>{0, 1, 2}));
}

TEST(PtrList, IterationAndCursorStayNoneAtTheEnds) {
  PtrList list;
  EXPECT_EQ(list.next(0), nullptr);
  EXPECT_EQ(list.next(1), nullptr);
  for (int i = 0; i < 3; ++i) list.append(&items[i]);
  std::vector<void *> seen;
  for (void *item = list.next(1); item; item = list.next(0)) seen.push_back(item);
  EXPECT_EQ(seen, (std::vector<void *>{&items[0], &items[1], &items[2]}));
  EXPECT_EQ(list.next(0), nullptr);  // stays none
  EXPECT_EQ(list.current(), nullptr);
  EXPECT_EQ(list.previous(1), &items[2]);
  EXPECT_EQ(list.previous(0), &items[1]);
}

TEST(PtrList, IndexAccessMovesTheCursorOnlyWhenItFinds) {
  PtrList list;
  EXPECT_EQ(list.at(0), nullptr);
  list.append(&items[0]);
  list.append(&items[1]);
  list.append(&items[0]);
  list.at(1);
  EXPECT_EQ(list.at(-1), nullptr);
  EXPECT_EQ(list.at(3), nullptr);
  EXPECT_EQ(list.current(), &items[1]);
  EXPECT_EQ(list.index_of(&items[5]), -1);
  EXPECT_EQ(list.current(), &items[1]);
  EXPECT_EQ(list.index_of(&items[0]), 0);  // the first of two
  EXPECT_EQ(list.current(), &items[0]);
}

TEST(PtrList, RemoveCurrentMovesTheCursorOn) {
  PtrList list;
  EXPECT_EQ(list.remove_current(), nullptr);
  for (int i = 0; i < 4; ++i) list.append(&items[i]);
  list.at(1);
  EXPECT_EQ(list.remove_current(), &items[1]);
  EXPECT_EQ(list.current(), &items[2]);  // the successor
  list.at(2);                            // the tail
  EXPECT_EQ(list.remove_current(), &items[3]);
  EXPECT_EQ(list.current(), &items[2]);  // the new tail
  EXPECT_EQ(contents(list), (std::vector<int>{0, 2}));
  EXPECT_EQ(contents_backwards(list), (std::vector<int>{0, 2}));
  // The deletion loop: take the first item and remove it until empty.
  int removed = 0;
  while (list.next(1)) {
    list.remove_current();
    ++removed;
  }
  EXPECT_EQ(removed, 2);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.current(), nullptr);
  list.append(&items[4]);  // usable after emptying
  EXPECT_EQ(contents_backwards(list), (std::vector<int>{4}));
}

TEST(PtrList, ClearFreesNodesOnly) {
  PtrList list;
  list.append(&items[0]);
  list.append(&items[1]);
  list.clear();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.current(), nullptr);
  EXPECT_EQ(list.next(1), nullptr);
}

struct Counted : RefCountedItem {};

TEST(RefCountedList, CountsAddAndRelease) {
  RefCountedList list;
  Counted a, b;
  list.add_ref(&a);
  list.add_ref(&a);
  list.add_ref(&b);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(a.ref_count, 2);
  list.index_of(&a);
  EXPECT_EQ(list.release_current(), &a);  // count 2: stays, with 1
  EXPECT_EQ(a.ref_count, 1);
  EXPECT_EQ(list.count(), 2);
  list.index_of(&a);
  list.release_current();  // count 1: removed
  EXPECT_EQ(list.index_of(&a), -1);
  Counted zero;
  list.add_ref_indexed(&zero);
  zero.ref_count = 0;
  list.index_of(&zero);
  list.release_current();  // count 0: removed too
  EXPECT_EQ(list.index_of(&zero), -1);
  EXPECT_EQ(list.add_ref_indexed(&b), 0);  // present: its index
  EXPECT_EQ(b.ref_count, 2);
  list.clear();
  EXPECT_EQ(b.ref_count, 0);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.release_current(), nullptr);
}

TEST(NamedItemList, FindsByNameExactlyOrIgnoringCase) {
  NamedItemList list;
  NamedItem ocean("Ocean"), sky("Sky");
  list.append(&sky);
  list.append(&ocean);
  EXPECT_EQ(list.find_by_name("Ocean"), &ocean);
  EXPECT_EQ(list.current(), &ocean);  // cursor left on the match
  EXPECT_EQ(list.find_by_name("OCEAN"), nullptr);
  EXPECT_EQ(list.find_by_name_nocase("OCEAN"), &ocean);
  EXPECT_EQ(list.find_by_name_nocase(TextString("sKy")), &sky);
  EXPECT_EQ(list.find_by_name_nocase("Oce"), nullptr);
  EXPECT_EQ(list.find_by_name_nocase(static_cast<const char *>(nullptr)), nullptr);
}

TEST(ItemNameList, FindsByIdAndName) {
  ItemNameList list;
  HostItemID one = reinterpret_cast<HostItemID>(uintptr_t(0x10000001));
  HostItemID two = reinterpret_cast<HostItemID>(uintptr_t(0x20000001));
  ItemNameEntry grid(one, "Grid"), sun(two, "Sun");
  list.append(&grid);
  list.append(&sun);
  EXPECT_EQ(list.find_by_id(two), &sun);
  EXPECT_EQ(list.find_by_id(HOST_ITEM_NONE), nullptr);
  EXPECT_EQ(list.find_by_name(TextString("Grid")), &grid);
  EXPECT_EQ(list.find_by_name(TextString("grid")), nullptr);
  list.clear();  // entries stay with their owner
  EXPECT_EQ(grid.name.compare("Grid"), 0);
}

TEST(TextString, CapacityFollowsTheGrowthRules) {
  TextString s;
  EXPECT_STREQ(s.text(), "");
  EXPECT_EQ(s.capacity(), 1);
  s.assign("a");  // length 1 is not below capacity 1: grows to 2
  EXPECT_EQ(s.capacity(), 2);
  s.assign("");
  EXPECT_EQ(s.capacity(), 2);
  EXPECT_EQ(s.length(), 0);
  TextString exact("abc");
  EXPECT_EQ(exact.capacity(), 4);
  exact.append("de");  // 3 + 2 + 1 >= 4: grows to exactly 6
  EXPECT_EQ(exact.capacity(), 6);
  EXPECT_STREQ(exact.text(), "abcde");
  exact.assign(static_cast<const char *>(nullptr));
  EXPECT_STREQ(exact.text(), "");
  EXPECT_EQ(exact.capacity(), 1);
  TextString from_none(static_cast<const char *>(nullptr));
  EXPECT_STREQ(from_none.text(), "");
}

TEST(TextString, AppendAndConcat) {
  TextString a("sea"), b("side");
  EXPECT_STREQ(TextString::concat(a, b).text(), "seaside");
  EXPECT_STREQ(TextString::concat(a, "s").text(), "seas");
  EXPECT_STREQ(TextString::concat("deep ", a).text(), "deep sea");
  a.append(a);  // to itself, with growth
  EXPECT_STREQ(a.text(), "seasea");
  EXPECT_EQ(a.length(), 6);
  a.reserve(40);
  a.append(a);  // to itself, in place
  EXPECT_STREQ(a.text(), "seaseaseasea");
  a.append(a.text() + 9);  // a tail of its own text
  EXPECT_STREQ(a.text(), "seaseaseaseasea");
  a.assign(a.text() + 3);  // a tail of its own text
  EXPECT_STREQ(a.text(), "seaseaseasea");
}

TEST(TextString, ReserveAndTruncate) {
  TextString s("wave");
  char *buffer = s.reserve(10);
  EXPECT_EQ(s.capacity(), 11);
  EXPECT_EQ(s.length(), 4);  // unchanged
  std::strcpy(buffer, "swell");
  s.truncate(-1);
  EXPECT_EQ(s.length(), 5);
  s.truncate(3);
  EXPECT_STREQ(s.text(), "swe");
  EXPECT_EQ(s.length(), 3);
  // Beyond the text in the buffer, and beyond the buffer: nothing is cut
  // or written past it.
  s.truncate(8);
  EXPECT_EQ(s.length(), 3);
  s.truncate(1000);
  EXPECT_EQ(s.length(), 3);
  EXPECT_STREQ(s.text(), "swe");
  TextString fresh;
  fresh.truncate(5);  // a 1-capacity string
  EXPECT_EQ(fresh.length(), 0);
}

TEST(TextString, CompareAndEquals) {
  TextString abc("abc");
  EXPECT_EQ(abc.compare("abd"), -1);
  EXPECT_EQ(abc.compare("abc"), 0);
  EXPECT_EQ(abc.compare("ab"), 1);
  EXPECT_EQ(TextString("\xe9").compare("z"), 1);  // unsigned bytes
  EXPECT_EQ(abc.compare_nocase("ABC"), 0);
  EXPECT_LT(abc.compare_nocase("ABD"), 0);
  // An absent text is never equal to anything.
  EXPECT_NE(abc.compare(nullptr), 0);
  EXPECT_NE(abc.compare_nocase(nullptr), 0);
  EXPECT_TRUE(TextString().equals(TextString("")));
  EXPECT_FALSE(abc.equals(TextString("abcd")));
}

TEST(TextString, FormatUsesAtLeast256BytesAndGrowsForLongerText) {
  TextString s;
  EXPECT_EQ(s.format("%s %d", "waves", 7), 0);
  EXPECT_STREQ(s.text(), "waves 7");
  EXPECT_EQ(s.length(), 7);
  EXPECT_EQ(s.capacity(), 256);
  const char *buffer = s.text();
  s.format("%d", 12);
  EXPECT_EQ(s.text(), buffer);  // reused
  std::string long_text(600, 'x');
  s.format("<%s>", long_text.c_str());
  EXPECT_EQ(s.length(), 602);
  EXPECT_EQ(std::string(s.text()), "<" + long_text + ">");
  s.format("%s!", s.text());  // its own text as an argument
  EXPECT_EQ(s.length(), 603);
}

}  // namespace
