#pragma once

#include "automation/account_worker.h"

class CQQManager;
class DialogRunner;
class ProcessEnder;
class WebPageOpener;

// What the main window and its dialogs use of the world around them. The
// program passes the real ones; tests and the screenshot tool their own.
struct ProgramEnvironment {
    // Clock, configuration, message boxes, installation settings...: also
    // what every account page's worker gets.
    WorkerEnvironment worker;
    CQQManager& accounts;
    // Runs the login, settings, update and about dialogs.
    DialogRunner& dialogs;
    WebPageOpener& webPages;
    // Ends the program in order: windows and threads go first, the exit
    // code is 0.
    ProcessEnder& ender;
    // Whether the desktop has a notification area for the tray icon.
    bool trayAvailable = false;
};
