/* The operating-system calls the module makes, under their Windows names.
 * On the target the system provides them; here the host process does (see
 * host/platform/), and records what it was asked. */
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
/* windows.h first: shellapi.h builds on it. */
#include <shellapi.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if !defined(_WIN32)

typedef void *HWND;
typedef void *HINSTANCE;
typedef unsigned int UINT;
typedef int INT;
typedef int BOOL;
typedef uint32_t DWORD;

#define MB_OK 0x00000000u
#define MB_ICONERROR 0x00000010u
#define MB_TASKMODAL 0x00002000u
#define IDOK 1
#define SW_SHOWNORMAL 1

#define OS_IMPORT __attribute__((visibility("default")))

OS_IMPORT int MessageBoxA(HWND owner, const char *text, const char *caption, UINT type);
/* Returns a value above 32 on success. */
OS_IMPORT HINSTANCE ShellExecuteA(HWND owner, const char *verb, const char *file,
                                  const char *parameters, const char *directory, INT show);

/* Files, for writing one beside its target and putting it in place. */

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_DEVICE 0x00000040u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFFu)
#define MOVEFILE_REPLACE_EXISTING 0x00000001u

/* The attributes of a file or folder; INVALID_FILE_ATTRIBUTES when there is
 * none of that name (or it cannot be looked at). */
OS_IMPORT DWORD GetFileAttributesA(const char *path);
/* Renames a file; with MOVEFILE_REPLACE_EXISTING it takes the place of an
 * existing file in one step. Non-zero on success. */
OS_IMPORT BOOL MoveFileExA(const char *from, const char *to, DWORD flags);

#endif

/* A call under the fault guard: runs body(context) and returns what it
 * returned (0 for a clean return, or the structured-exception code the body
 * reports), or the structured-exception code of a fault that stopped it
 * (0xC0000005 access violation, 0xC0000094 integer division by zero, ...).
 * On the target the module guards itself with the system's structured
 * exceptions and needs nothing of the host; here the host process provides
 * the guard, built on signals. */
typedef uint32_t (*OsGuardedBody)(void *context);
#if !defined(_WIN32)
OS_IMPORT uint32_t OsGuardedCall(OsGuardedBody body, void *context);
#endif

#ifdef __cplusplus
}
#endif
