// The desktop program as a user runs it, with a hand at its windows. As soon
// as the login dialog shows, it logs 10001 in (password "demo", kept, its
// actions started at once) and registers an exit handler, as a library first
// used during play would, that writes "exit handler ran" to the error output.
// Once a file named "close" appears in the working folder, it closes the main
// window and answers its question with "是", as a user ends the program.
// Tests run it to see how the whole program ends.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "app/global_objects.h"
#include "gui/login/login_dlg.h"
#include "gui/main_window/kuvo_dlg.h"
#include "gui/palvane_app.h"
#include "ui/list_controls.h"

namespace {

void tellExitHandlerRan() {
    const char told[] = "exit handler ran\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, told, sizeof told - 1);
}

void logIn(CLoginDlg& login) {
    login.Item<CComboBox>(CLoginDlg::kAccount)->setEditText("10001");
    login.Item<QLineEdit>(CLoginDlg::kPassword)->setText("demo");
    login.Item<QCheckBox>(CLoginDlg::kSaveLogin)->setChecked(true);
    login.Item<QCheckBox>(CLoginDlg::kScanAfterLogin)->setChecked(true);
    login.Item<QPushButton>(CLoginDlg::kOk)->click();
    std::atexit(tellExitHandlerRan);
}

void handAtTheWindows() {
    auto* hand = new QTimer(QCoreApplication::instance());
    QObject::connect(hand, &QTimer::timeout, [loggedIn = false, closing = false]() mutable {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) continue;
            if (auto* login = dynamic_cast<CLoginDlg*>(window); login && !loggedIn) {
                logIn(*login);
                loggedIn = true;
            } else if (auto* box = qobject_cast<QMessageBox*>(window); box && closing) {
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
            } else if (auto* mainWindow = dynamic_cast<CKuvoDlg*>(window);
                       mainWindow && loggedIn && !closing && QFile::exists("close")) {
                // Posted: the question it asks holds its caller in a loop of
                // its own, and this hand must go on to answer it.
                QTimer::singleShot(0, mainWindow, [mainWindow] { mainWindow->close(); });
                closing = true;
            }
        }
    });
    hand->start(100);
}

Q_COREAPP_STARTUP_FUNCTION(handAtTheWindows)

}  // namespace

int main(int argc, char** argv) { return CreateGlobalObjects().Run(argc, argv); }
