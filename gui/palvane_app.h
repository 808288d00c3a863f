#pragma once

// The program's entry into the user interface: runs the main window until
// the user closes it, then the program ends.
class CPalvaneApp {
  public:
    // Starts the user interface with the program's command line and runs
    // InitInstance; the program's exit code.
    int Run(int argc, char** argv);

  private:
    // Runs the main window; false, as the program ends when it returns.
    bool InitInstance();
};
