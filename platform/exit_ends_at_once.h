#pragma once

// While one lives, exit() called from anywhere ends the process at once with
// exit's status, output flushed, and runs none of the destructors and exit
// handlers that exit() would run, whenever they were registered.
//
// For an exit that cuts into work under way, such as the one Qt makes from
// inside its event loop when it loses its display: the windows on the stack
// and the threads still run, so destroying the process-wide objects (and the
// toolkit's own) under them would crash. What the program wrote stays: files
// are replaced whole and log lines are flushed as they are written.
//
// It works through the program's own exit(), which comes ahead of the C
// library's for every caller, libraries loaded later included; with no guard
// alive it hands on to the C library's exit().
class ExitEndsAtOnce {
  public:
    ExitEndsAtOnce();
    ~ExitEndsAtOnce();
    ExitEndsAtOnce(const ExitEndsAtOnce&) = delete;
    ExitEndsAtOnce& operator=(const ExitEndsAtOnce&) = delete;
};
