#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/seams.h"

// Answers message boxes from a script (Ok when the script is empty) and
// remembers what was shown.
class ScriptedMessageBox : public MessageBoxSeam {
  public:
    struct Shown {
        std::string caption;
        std::string text;
        MessageBoxButtons buttons;
    };

    void setNextAnswer(MessageBoxAnswer answer) {
        std::lock_guard lock(mutex_);
        answers_.push_back(answer);
    }

    MessageBoxAnswer show(const std::string& caption, const std::string& text,
                          MessageBoxButtons buttons) override {
        std::lock_guard lock(mutex_);
        shown_.push_back({caption, text, buttons});
        if (answers_.empty()) return MessageBoxAnswer::Ok;
        const MessageBoxAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    std::vector<Shown> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }

  private:
    mutable std::mutex mutex_;
    std::deque<MessageBoxAnswer> answers_;
    std::vector<Shown> shown_;
};

// Records the pages asked for; with `browserMissing` none opens.
class RecordingWebPageOpener : public WebPageOpener {
  public:
    bool openWebPage(const std::string& url, Failed) override {
        opened.push_back(url);
        return !browserMissing;
    }
    std::vector<std::string> opened;
    bool browserMissing = false;
};

// Records the request instead of ending the test program.
class RecordingProcessEnder : public ProcessEnder {
  public:
    void endProcess(int exitCode) override { this->exitCode = exitCode; }
    std::optional<int> exitCode;
};
