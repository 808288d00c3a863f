#pragma once

#include <string>

// What only the user interface can do, asked for by code that has none.
// Texts are UTF-8.

enum class MessageBoxButtons { Ok, OkCancel, YesNo };
enum class MessageBoxAnswer { Ok, Cancel, Yes, No };

class MessageBoxSeam {
  public:
    virtual ~MessageBoxSeam() = default;
    virtual MessageBoxAnswer show(const std::string& caption, const std::string& text,
                                  MessageBoxButtons buttons) = 0;
};

class WebPageOpener {
  public:
    virtual ~WebPageOpener() = default;
    // False when no browser could be asked.
    virtual bool openWebPage(const std::string& url) = 0;
};

class ProcessEnder {
  public:
    virtual ~ProcessEnder() = default;
    virtual void endProcess(int exitCode) = 0;
};

// Ends the process at once: no destructors run, so no thread is joined
// on the way out.
ProcessEnder& immediateProcessEnder();
