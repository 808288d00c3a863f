#include "gui/palvane_app.h"

#include <QApplication>
#include <QEventLoop>
#include <QSystemTrayIcon>

#include "automation/random_source.h"
#include "automation/res_manager.h"
#include "gui/main_window/kuvo_dlg.h"
#include "gui/main_window/qq_manager.h"
#include "platform/clock.h"
#include "platform/exit_ends_at_once.h"
#include "platform/installation_settings.h"
#include "services/game_config.h"
#include "ui/dialog_runner.h"
#include "ui/qt_seams.h"
#include "ui/qt_translation.h"

namespace {

// Ends the program in order: every running dialog and the main window
// return, the main window stops and joins every thread as it goes.
class QuitProgram : public ProcessEnder {
  public:
    void endProcess(int exitCode) override { QCoreApplication::exit(exitCode); }
};

}  // namespace

int CPalvaneApp::Run(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kuvo"));
    // Without Qt's translation its own texts stay English; the program runs.
    LoadQtChineseTranslation();
    // The window may sit in the tray with no window shown; the program ends
    // when the main window does, not when the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    InitInstance();
    return 0;
}

bool CPalvaneApp::InitInstance() {
    const InstallationSettings settings = InstallationSettings::load("kuvo.ini");
    TimeSeededRandom random(systemClock());
    QtMessageBox messageBoxes;
    QuitProgram ender;
    CKuvoDlg mainWindow(
        ProgramEnvironment{WorkerEnvironment{systemClock(), random, CGameConfig::GetInstance(),
                                             CResManager::GetInstance(), messageBoxes, settings,
                                             connectionTimeoutsFor(settings)},
                           CQQManager::GetInstance(), modalDialogRunner(), desktopWebPageOpener(),
                           ender, QSystemTrayIcon::isSystemTrayAvailable()});
    mainWindow.Create();
    mainWindow.show();
    // Modal for the whole run, but not through QDialog::exec: hiding the
    // window into the tray would end that.
    QEventLoop loop;
    QObject::connect(&mainWindow, &QDialog::finished, &loop, &QEventLoop::quit);
    // Qt ends the process itself, from inside the loop, when its display goes
    // (the X server ends, a remote desktop is dropped): with the window and
    // the accounts' threads still at work, such an end must destroy nothing.
    const ExitEndsAtOnce displayLoss;
    loop.exec();
    return false;
}
