/*
 * Builds the about box from a fixed template of an icon, two lines of text and an OK button. On
 * init it sets the title, draws the icon and makes OK the default button that ends the box through
 * OnOK.
 */
#include "gui/main_window/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "gui/main_window/app_icon.h"

namespace {

using K = ControlKind;

DialogTemplate aboutTemplate() {
    return {100,
            {170, 62},
            false,
            {
                {CAboutDlg::kIcon, K::Static, "", QRect(10, 10, 21, 20)},
                {kNoControlId, K::Static, "LumidorWendrel 1.4.6 beta", QRect(40, 12, 120, 10)},
                {kNoControlId, K::Static, "Dovrik", QRect(40, 26, 120, 10)},
                {CAboutDlg::kOk, K::Button, "确定", QRect(113, 41, 50, 14)},
            }};
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(aboutTemplate(), parent) {}

bool CAboutDlg::OnInitDialog() {
    setWindowTitle(QStringLiteral("关于 Kuvo"));
    // 32 pixels is one of the sizes the drawn icon holds, so the label gets it unscaled.
    Item<QLabel>(kIcon)->setPixmap(ApplicationIcon().pixmap(32, 32));
    auto* ok = Item<QPushButton>(kOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    return true;
}
