// Start-up phase marks for the start-up benchmark (bench/startup/). Off unless the environment
// variable TERRAIN_STARTUP_TIMES is set to a non-empty value; a normal run prints nothing and pays
// one cached test per mark. When on, each mark writes one line to standard error:
//
//     startup <phase> <start> <end>
//
// with the phase's first and last instants in CLOCK_MONOTONIC nanoseconds; a start of 0 means
// the start of the process (the benchmark, which reads the same clock just before it starts the
// process, puts its own instant there). Phases on different threads may overlap. No GL here.
#pragma once

// Whether TERRAIN_STARTUP_TIMES asks for the marks (read once, on the first call).
bool startupTimesEnabled();

// CLOCK_MONOTONIC now, in nanoseconds, when the marks are on; 0 when they are off.
long long startupClock();

// Marks the end of the named phase (a name without spaces), which started at this thread's
// previous mark, or with the process for a thread's first mark.
void markStartupPhase(const char* phase);

// The same for a phase that started at start (a startupClock() value), for the first phase of
// a thread that began after the process did.
void markStartupPhase(const char* phase, long long start);
