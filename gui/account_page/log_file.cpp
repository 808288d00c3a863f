#include "gui/account_page/log_file.h"

#include "platform/code_page.h"

bool AccountLogFile::Open(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::lock_guard guard(lock_);
    file_.reset(std::fopen(file.c_str(), "ab"));
    return file_ != nullptr;
}

void AccountLogFile::Append(const std::string& line) {
    const std::string bytes = utf8ToCp936(line);
    std::lock_guard guard(lock_);
    if (!file_) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file_.get());
    std::fflush(file_.get());
}

void AccountLogFile::Close() {
    std::lock_guard guard(lock_);
    file_.reset();
}
