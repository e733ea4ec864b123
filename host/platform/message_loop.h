// The stand-in's virtual millisecond clock, its window timers and the
// message wait, as a test drives them.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/win_messages.h"

// The virtual clock, in milliseconds.  It moves only when a wait advances
// it or a test sets it.
int64_t standin_clock_ms();
void standin_clock_set(int64_t ms);

// Forgets every timer and sets the clock back to its start, and the
// refusal switch off.
void standin_timers_reset();
// While set, SetTimer refuses every timer.
void standin_timers_refuse(bool refuse);
// Stops every timer of a window, as destroying the window does.
void standin_kill_window_timers(HWND window);
// Number of timers running.
int standin_timer_count();

// Where the message wait learns of input: returns true when input is
// pending and sets *ready_ms to the clock time at which it can be taken.
using StandinInputProbe = bool (*)(int64_t *ready_ms);
// Called when a wait would block forever (no input left, no timer due
// within the idle limit): it must end the wait, for example by closing the
// panel.  The text says why.
using StandinStallHandler = void (*)(const std::string &why);
void standin_set_message_sources(StandinInputProbe probe, StandinStallHandler stall);
// How long the clock may run with timers but no input before a wait counts
// as stalled (default 60 s of virtual time).
void standin_set_idle_limit(int64_t ms);
