#pragma once

#include <string>

#include "platform/seams.h"
#include "platform/ui/ui_thread_queue.h"

// The user-interface seams on the desktop.

// Message boxes, with plain-text captions and texts and Chinese buttons; a
// Yes/No box carries the question icon. On the user-interface thread a box is
// modal and its answer returned. From any other thread the caller is never
// held (it may be a worker that the user-interface thread is about to stop
// and join): an OK box is handed to the user-interface thread and Ok returned
// at once; a question cannot be asked without waiting, so it is not shown and
// gets the cautious answer, Cancel or No.
class QtMessageBox : public MessageBoxSeam {
  public:
    MessageBoxAnswer show(const std::string& caption, const std::string& text,
                          MessageBoxButtons buttons) override;

  private:
    UiThreadQueue notices_;
};

// Opens http and https addresses in the desktop's web browser, from any
// thread; anything else is refused.
WebPageOpener& desktopWebPageOpener();

// Whether the text is an absolute http or https address with a host.
bool IsWebAddress(const std::string& text);
