#pragma once

#include <functional>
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
    using Failed = std::function<void()>;

    virtual ~WebPageOpener() = default;
    // False when no browser could be asked. When it could, nothing waits for
    // it; should it fail, `failed` (when set) is called later on the
    // user-interface thread.
    virtual bool openWebPage(const std::string& url, Failed failed) = 0;
};

class ProcessEnder {
  public:
    virtual ~ProcessEnder() = default;
    virtual void endProcess(int exitCode) = 0;
};
