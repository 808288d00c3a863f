/*
 * Gives one shared, stateless runner that builds the dialog's controls on first use and blocks in
 * exec until the dialog ends.
 */
#include "ui/dialog_runner.h"

#include "ui/dialog.h"

namespace {

class ModalDialogRunner : public DialogRunner {
  public:
    int DoModal(CDialog& dialog) override {
        dialog.Create();
        return dialog.exec();
    }
};

}  // namespace

DialogRunner& modalDialogRunner() {
    static ModalDialogRunner runner;
    return runner;
}
