#pragma once

class CDialog;

// Runs a dialog modally and gives its result (QDialog::Accepted or
// Rejected). Tests and tools answer dialogs in the user's place through
// their own runner, so that none of them ever waits on one.
class DialogRunner {
  public:
    virtual ~DialogRunner() = default;
    virtual int DoModal(CDialog& dialog) = 0;
};

// Builds the dialog's controls when it has none yet and runs it on the
// user-interface thread until it ends.
DialogRunner& modalDialogRunner();
