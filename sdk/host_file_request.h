/* "File Request": the host's file requester. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_SERVICE_FILE_REQUEST "File Request"

/* "File Request" is no record: the global hands out this function itself.
 * request(title, name, path, full_name, length) shows the requester with
 * the name buffer's text (a file name or a pattern such as "*.dat") and
 * the path buffer's directory; each buffer holds length characters and
 * its zero. On a choice the name buffer holds the file's name, the path
 * buffer its directory and full_name the whole path, and the result is
 * non-zero; a cancel returns 0. */
typedef int (*HostFileRequestFunc)(const char *title, char *name, char *path, char *full_name,
                                   int length);

#ifdef __cplusplus
}
#endif
