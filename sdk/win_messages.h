/* The operating system's window timers, thread message queue and
 * millisecond clock, as the panel toolkit's modal loop uses them.  On the
 * target the system provides them; here the host process does (see
 * host/platform/message_loop.cpp), on a virtual clock. */
#pragma once

#include <stdint.h>

#include "sdk/os_calls.h"

#ifdef __cplusplus
extern "C" {
#endif

#if !defined(_WIN32)

typedef uintptr_t UINT_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;

typedef struct tagPOINT {
  int32_t x;
  int32_t y;
} POINT;

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG;

typedef void (*TIMERPROC)(HWND window, UINT message, UINT_PTR id, DWORD time);

#define WM_TIMER 0x0113u
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

OS_IMPORT UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
OS_IMPORT BOOL KillTimer(HWND window, UINT_PTR id);
OS_IMPORT BOOL PeekMessageA(MSG *msg, HWND window, UINT filter_min, UINT filter_max, UINT remove);
OS_IMPORT BOOL WaitMessage(void);
/* Milliseconds since the system started; the toolkit's clock. */
OS_IMPORT DWORD GetTickCount(void);

#endif

#ifdef __cplusplus
}
#endif
