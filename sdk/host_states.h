/* The save and load states through which an instance writes and reads its
 * settings: text (one line per write, one line per read) or binary (a byte
 * stream). */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Encodings of a state: binary is 0, any other value is text. */
enum { HOST_STATE_BINARY = 0, HOST_STATE_TEXT = 1 };

/* Writes length bytes. In text mode one write is one line; the length then
 * counts the terminating zero, and the line ends at the first zero byte. */
typedef void (*HostStateWriteFunc)(void *data, const char *bytes, int length);

/* Reads at most length bytes into buffer. In text mode one read is one line
 * (stored with a terminating zero, without its line end). Returns the number
 * of bytes read, or -1 when the data has ended. */
typedef int (*HostStateReadFunc)(void *data, char *buffer, int length);

typedef struct SaveState {
  int mode;
  void *data;
  HostStateWriteFunc write;
} SaveState;

typedef struct LoadState {
  int mode;
  void *data;
  HostStateReadFunc read;
} LoadState;

#ifdef __cplusplus
}
#endif
