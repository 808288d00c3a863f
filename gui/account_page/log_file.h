#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

// An account's daily log file: lines appended at its end in code page 936,
// each flushed at once; appends from any thread, one at a time.
class AccountLogFile {
  public:
    // Creates the folder when missing; the file is created when missing and
    // never truncated. False when it cannot be opened: appends then do
    // nothing.
    bool Open(const std::filesystem::path& file);
    // `line` is UTF-8.
    void Append(const std::string& line);
    void Close();

  private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    std::mutex lock_;
    std::unique_ptr<std::FILE, Closer> file_;
};
