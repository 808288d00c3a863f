/*
 * Builds a window or a page from a DialogTemplate, creating one Qt widget per control on the first
 * Create and keeping the ones with an id in controls_. The text, enable and lookup helpers all go
 * through GetDlgItem, so an unknown id makes them do nothing or return empty. Dialog timer ids map
 * to Qt timer ids in timers_, and timerEvent maps them back before calling OnTimer.
 */
#include "ui/dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimerEvent>

#include "ui/hyper_link.h"
#include "ui/list_controls.h"
#include "ui/tab_sheet.h"
#include "ui/web_browser.h"

namespace {

// A window keeps the size of its template: its title bar offers the window
// menu and the close button, never a maximise button (a minimise button only
// where its class adds one).
constexpr Qt::WindowFlags kFixedWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                              Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                              Qt::WindowCloseButtonHint;

}  // namespace

CDialog::CDialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), template_(dialogTemplate) {
    // A page is a plain child widget with no title bar; only a top-level window gets the fixed
    // flags.
    setWindowFlags(template_.child ? Qt::WindowFlags(Qt::Widget) : kFixedWindowFlags);
    QFont dialogFont = font();
    dialogFont.setPixelSize(kDialogFontPixels);
    setFont(dialogFont);
    // A window keeps its template's size; a page takes what its frame gives.
    if (template_.child)
        resize(DialogUnitsToPixels(template_.size));
    else
        setFixedSize(DialogUnitsToPixels(template_.size));
}

void CDialog::Create() {
    // The flag is set before building, so a call made from inside OnInitDialog returns at once
    // instead of building the controls twice.
    if (created_) return;
    created_ = true;
    for (const ControlTemplate& control : template_.controls) {
        QWidget* widget = createControl(control);
        widget->setGeometry(DialogUnitsToPixels(control.rect));
        widget->setEnabled(!(control.flags & kDisabled));
        if (control.flags & kHidden) widget->hide();
        // Every control is placed and flagged whether or not it has an id; only the ones with an
        // id become findable.
        if (control.id != kNoControlId) {
            widget->setObjectName(QString::number(control.id));
            // A repeated id overwrites the earlier entry, so lookups find the last control
            // declared with it while the earlier widget stays on screen.
            controls_[control.id] = widget;
        }
    }
    // Runs only after every control exists, so overrides can fetch any of them; its return value
    // is ignored.
    OnInitDialog();
}

QWidget* CDialog::createControl(const ControlTemplate& control) {
    const QString text = QString::fromStdString(control.text);
    switch (control.kind) {
        case ControlKind::GroupBox:
            return new QGroupBox(text, this);
        case ControlKind::Button:
            return new QPushButton(text, this);
        case ControlKind::CheckBox:
            return new QCheckBox(text, this);
        case ControlKind::Edit:
            return new QLineEdit(text, this);
        case ControlKind::ComboBox:
            return new CComboBox(control.flags & kSorted, this);
        case ControlKind::ListBox:
            return new CListBox(this);
        case ControlKind::ListView:
            return new CListCtrl(this);
        case ControlKind::Tab:
            return new CTabSheet(this);
        case ControlKind::Link:
            return new CHyperLink(text, this);
        case ControlKind::Browser:
            return new CWebBrowser(this);
        case ControlKind::Static:
            // Static, like any value outside the listed cases, falls through to a plain-text
            // label, so markup in the template's text is shown literally.
            break;
    }
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QWidget* CDialog::GetDlgItem(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

void CDialog::SetDlgItemText(int id, const std::string& text) {
    const QString qtext = QString::fromStdString(text);
    QWidget* widget = GetDlgItem(id);
    // Check boxes and push buttons both match QAbstractButton; combo boxes, lists and the other
    // kinds match none of the casts and are left unchanged, as is the null item of an unknown id.
    if (auto* label = dynamic_cast<QLabel*>(widget))
        label->setText(qtext);
    else if (auto* button = dynamic_cast<QAbstractButton*>(widget))
        button->setText(qtext);
    else if (auto* edit = dynamic_cast<QLineEdit*>(widget))
        edit->setText(qtext);
    else if (auto* frame = dynamic_cast<QGroupBox*>(widget))
        frame->setTitle(qtext);
}

std::string CDialog::GetDlgItemText(int id) const {
    QWidget* widget = GetDlgItem(id);
    // Kinds that match none of these casts, and unknown ids, read as an empty string.
    if (auto* label = dynamic_cast<QLabel*>(widget)) return label->text().toStdString();
    if (auto* button = dynamic_cast<QAbstractButton*>(widget)) return button->text().toStdString();
    if (auto* edit = dynamic_cast<QLineEdit*>(widget)) return edit->text().toStdString();
    if (auto* frame = dynamic_cast<QGroupBox*>(widget)) return frame->title().toStdString();
    return {};
}

void CDialog::EnableDlgItem(int id, bool enable) {
    if (QWidget* widget = GetDlgItem(id)) widget->setEnabled(enable);
}

void CDialog::SetTimer(int id, int ms) {
    // Killing first stops a running timer with the same id, so a restart never leaves two Qt
    // timers firing for it.
    KillTimer(id);
    timers_[id] = startTimer(ms);
}

void CDialog::KillTimer(int id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    killTimer(found->second);
    timers_.erase(found);
}

void CDialog::keyPressEvent(QKeyEvent* event) {
    // Left unhandled, the key travels up the parents to the window.
    if (template_.child && event->matches(QKeySequence::Cancel)) return event->ignore();
    QDialog::keyPressEvent(event);
}

void CDialog::timerEvent(QTimerEvent* event) {
    // A linear search of the id map; Qt timer ids not started through SetTimer go on to QDialog.
    for (const auto& [id, qtId] : timers_) {
        if (qtId == event->timerId()) {
            OnTimer(id);
            return;
        }
    }
    QDialog::timerEvent(event);
}
