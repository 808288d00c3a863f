// The desktop program as a user runs it, with a hand at its login dialog: as
// soon as the dialog shows, it logs 10001 in (password "demo", kept, its
// actions started at once). Tests run it to see how the whole program ends.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/global_objects.h"
#include "gui/login/login_dlg.h"
#include "gui/palvane_app.h"
#include "ui/list_controls.h"

namespace {

void logInWhenAsked() {
    auto* hand = new QTimer(QCoreApplication::instance());
    QObject::connect(hand, &QTimer::timeout, [hand] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* login = dynamic_cast<CLoginDlg*>(window);
            if (!login || !login->isVisible()) continue;
            login->Item<CComboBox>(CLoginDlg::kAccount)->setEditText("10001");
            login->Item<QLineEdit>(CLoginDlg::kPassword)->setText("demo");
            login->Item<QCheckBox>(CLoginDlg::kSaveLogin)->setChecked(true);
            login->Item<QCheckBox>(CLoginDlg::kScanAfterLogin)->setChecked(true);
            login->Item<QPushButton>(CLoginDlg::kOk)->click();
            hand->stop();
        }
    });
    hand->start(100);
}

Q_COREAPP_STARTUP_FUNCTION(logInWhenAsked)

}  // namespace

int main(int argc, char** argv) { return CreateGlobalObjects().Run(argc, argv); }
