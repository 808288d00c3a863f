#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

// Replaces `target` so that a crash at any moment leaves either the old or
// the new content, never a mix: the content goes to a temporary file in the
// same folder, is synced, and is renamed over the target. When `backup` is
// not empty the previous file is kept under that name, with the same `mode`.
bool replaceFileAtomically(const std::filesystem::path& target, const std::string& content,
                           const std::filesystem::path& backup, std::string& error,
                           mode_t mode = 0600);

// Renames `file` to `name`, or when that is taken to `name` + "-2", "-3"...,
// never over a file that exists. The name it got, or nothing (and `error`).
std::optional<std::filesystem::path> moveToUnusedName(const std::filesystem::path& file,
                                                      const std::string& name, std::string& error);

bool readWholeFile(const std::filesystem::path& file, std::string& content);
