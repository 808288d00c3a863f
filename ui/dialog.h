#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "ui/dialog_template.h"

// A dialog window built from its template. Controls with an id carry it as
// their object name ("1029"), so that code, tests and tools find each one by
// the id its template gives. Texts going in and out are UTF-8; static texts
// are always plain text, never interpreted as markup.
class CDialog : public QDialog {
  public:
    CDialog(const DialogTemplate& dialogTemplate, QWidget* parent);

    // Builds the controls and runs OnInitDialog; later calls do nothing.
    void Create();
    bool IsCreated() const { return created_; }
    int TemplateId() const { return template_.id; }

    // Null when the template has no control with the id.
    QWidget* GetDlgItem(int id) const;
    template <class Control>
    Control* Item(int id) const {
        return dynamic_cast<Control*>(GetDlgItem(id));
    }
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void EnableDlgItem(int id, bool enable);

    // Timer `id` fires OnTimer every `ms` milliseconds until killed; setting
    // it again restarts it.
    void SetTimer(int id, int ms);
    void KillTimer(int id);

  protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnTimer(int /*id*/) {}
    // Enter and Escape end a window. A page (a child template) never sees
    // Escape: it goes on to the window the page sits in, whichever control
    // inside had the focus.
    virtual void OnOK() { QDialog::accept(); }
    virtual void OnCancel() { QDialog::reject(); }

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    QWidget* createControl(const ControlTemplate& control);

    DialogTemplate template_;
    bool created_ = false;
    std::map<int, QWidget*> controls_;
    std::map<int, int> timers_;  // dialog's timer id -> Qt timer id
};
