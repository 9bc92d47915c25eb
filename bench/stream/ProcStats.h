// This process's CPU time and memory, read from /proc: what a stream harness reports.
#pragma once

// User plus system CPU seconds of every thread of this process so far, from /proc (in clock
// ticks: fine for runs of seconds).
double ProcessCpuSeconds();
// The same to the microsecond (getrusage), for windows of a fraction of a second.
double ProcessCpuSecondsFine();
// Resident set now and its peak so far, in kilobytes (VmRSS and VmHWM).
long ResidentKb();
long PeakResidentKb();
// Seconds of a monotonic clock shared with other processes (CLOCK_MONOTONIC).
double MonotonicSeconds();
