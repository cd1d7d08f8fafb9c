// Start-up phase marks for the start-up benchmark (bench/startup/). Off unless the environment
// variable TERRAIN_STARTUP_TIMES is set to a non-empty value; a normal run prints nothing and pays
// one cached test per mark. When on, each mark writes one line to standard error:
//
//     startup <phase> <nanoseconds>
//
// where the number is CLOCK_MONOTONIC at the end of the phase. A phase lasts from the mark before
// it (the process's own exec for the first) to its own mark, so the benchmark, which reads the same
// clock just before it starts the process, gets every phase's length by subtraction. No GL here.
#pragma once

// Whether TERRAIN_STARTUP_TIMES asks for the marks (read once, on the first call).
bool startupTimesEnabled();

// Marks the end of the named phase (a name without spaces) when the marks are on.
void markStartupPhase(const char* phase);
