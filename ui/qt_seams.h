#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platform/child_program.h"
#include "platform/seams.h"
#include "ui/ui_thread_queue.h"

class QTimer;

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

// Opens http and https addresses, from any thread, by running `program`
// (looked up on the PATH) with the address as its one argument; anything
// else is refused, and so is every address while the program is missing.
// Nothing waits for the program, which may run as long as the browser it
// starts: its end is learnt on the user-interface thread, and it failed
// when it could not start, exited with a status other than 0 or was killed.
// The program belongs to the desktop: one still running when the opener
// goes runs on, and nothing waits for it.
class ProgramWebPageOpener : public WebPageOpener {
  public:
    // A program whose end cannot be watched through a descriptor (see
    // `openEndDescriptor`) is asked after from time to time until it ends.
    explicit ProgramWebPageOpener(
        std::string program,
        ChildProgram::EndDescriptorOpener openEndDescriptor = ChildProgram::OpenProcessDescriptor);
    ~ProgramWebPageOpener() override;

    bool openWebPage(const std::string& url, Failed failed) override;
    // Whether a program it started has not ended yet. User-interface thread.
    bool Busy() const;

  private:
    struct Unwatched {
        std::unique_ptr<ChildProgram> program;
        Failed failed;
    };

    void run(const QString& program, const QString& address, Failed failed);
    // Collects the unwatched programs that ended; those that failed are told
    // of from the event loop, once this returns.
    void pollUnwatched();

    std::string program_;
    ChildProgram::EndDescriptorOpener openEndDescriptor_;
    // Started, but with no descriptor to watch. User-interface thread.
    std::vector<Unwatched> unwatched_;
    // The parent of the watches on the programs started and of the timer
    // that polls the unwatched ones; it lives on the user-interface thread.
    QObject started_;
    QTimer* unwatchedPoll_;
    // Goes before `started_`: what it still holds starts nothing.
    UiThreadQueue requests_;
};

// The desktop's web browser, through "xdg-open".
WebPageOpener& desktopWebPageOpener();

// Whether the text is an absolute http or https address with a host.
bool IsWebAddress(const std::string& text);
