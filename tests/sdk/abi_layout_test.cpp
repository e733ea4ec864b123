// The order test of the host's record layouts (abi_layout.h): on this
// platform the offsets are not the host's, but every field must come in
// the host's order, after the end of the field before it, inside its
// record, and a field of the host's fixed-size types must have its size.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/sdk/abi_layout.h"

namespace abi_layout {

std::vector<Entry> &entries() {
  static std::vector<Entry> list;
  return list;
}

bool add(const Entry &entry) {
  entries().push_back(entry);
  return true;
}

}  // namespace abi_layout

namespace {

using abi_layout::Entry;

TEST(HostAbiLayout, FieldsFollowTheHostsOrderInsideTheirRecords) {
  std::map<std::string, std::vector<const Entry *>> fields;
  std::map<std::string, const Entry *> records;
  for (const Entry &e : abi_layout::entries()) {
    if (e.field)
      fields[e.record].push_back(&e);
    else
      records[e.record] = &e;
  }
  ASSERT_FALSE(records.empty());
  for (const auto &[name, list] : fields) {
    ASSERT_TRUE(records.count(name)) << name << " has fields but no ABI_RECORD line";
    const Entry *record = records[name];
    size_t end = 0;
    size_t win32_end = 0;
    for (const Entry *f : list) {
      SCOPED_TRACE(std::string(f->file) + ":" + std::to_string(f->line) + " " + name + "." +
                   f->field);
      // The reference's own order: offsets rise down the list.
      EXPECT_GE(f->win32_offset, win32_end) << "listed out of the host's order";
      win32_end = f->win32_offset + f->win32_size;
      EXPECT_GE(f->offset, end) << "comes before or overlaps the field listed before it";
      end = f->offset + f->size;
      EXPECT_LE(end, record->size) << "lies outside its record";
      // A 4-byte field is an int, an unsigned or a pointer here; an 8-byte
      // one a double; arrays keep their element count.
      if (f->win32_size % 8 == 0 && f->size % 8 == 0) continue;
      EXPECT_TRUE(f->size == f->win32_size || f->size == f->win32_size * sizeof(void *) / 4)
          << "size " << f->size << " here, " << f->win32_size << " on the host";
    }
  }
}

}  // namespace
