// The host's record layouts, field by field, beside our declarations.
//
// Each abi_*_layout.cpp file of this folder lists records and their
// fields in the host's order, with the byte offset and size each field has
// on 32-bit Windows:
//
//   ABI_RECORD(HostSceneInfo, 96)
//   ABI_FIELD(HostSceneInfo, name, 0, 4)
//   ABI_FIELD(HostSceneInfo, filename, 4, 4)
//
// Built for 32-bit Windows every line is a static_assert, so a record that
// drifts from the host's layout does not compile. Elsewhere (8-byte
// pointers) the offsets differ, so each line registers the field for the
// order test (abi_layout_test.cpp): fields must follow one another in the
// listed order without overlapping, and a record must hold them all.
#pragma once

#include <cstddef>

#define ABI_CONCAT_(a, b) a##b
#define ABI_CONCAT(a, b) ABI_CONCAT_(a, b)

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define ABI_RECORD(Record, win32_size)                            \
  static_assert(sizeof(Record) == (win32_size), #Record " size"); \
  static_assert(true, "")
#define ABI_FIELD(Record, field, win32_offset, win32_size)                                \
  static_assert(offsetof(Record, field) == (win32_offset), #Record "." #field " offset"); \
  static_assert(sizeof(static_cast<Record *>(nullptr)->field) == (win32_size),            \
                #Record "." #field " size")
#else
namespace abi_layout {

struct Entry {
  const char *record;
  const char *field;  // none for the record's own line
  size_t offset;      // here
  size_t size;        // here
  size_t win32_offset;
  size_t win32_size;
  const char *file;
  int line;
};

// Appends an entry to the list the order test reads; returns true.
bool add(const Entry &entry);

}  // namespace abi_layout

#define ABI_RECORD(Record, win32_size)                                    \
  static const bool ABI_CONCAT(abi_entry_, __LINE__) = ::abi_layout::add( \
      {#Record, nullptr, 0, sizeof(Record), 0, (win32_size), __FILE__, __LINE__})
#define ABI_FIELD(Record, field, win32_offset, win32_size)                                      \
  static const bool ABI_CONCAT(abi_entry_, __LINE__) = ::abi_layout::add(                       \
      {#Record, #field, offsetof(Record, field), sizeof(static_cast<Record *>(nullptr)->field), \
       (win32_offset), (win32_size), __FILE__, __LINE__})
#endif
