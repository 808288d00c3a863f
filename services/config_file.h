#pragma once

#include <Poco/AutoPtr.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace Poco::XML {
class Document;
}

// A config.xml beyond these is refused like an unreadable one: the parser
// slows down steeply with the length of a single value (a megabyte takes a
// fraction of a second, eight take seconds), and writing and releasing the
// tree recurse once per level of nesting.
constexpr std::uintmax_t kConfigFileCeiling = 1024 * 1024;
constexpr int kConfigDepthCeiling = 64;

// Parses config.xml; throws a Poco::Exception naming the reason when the
// file cannot be used. A file in code page 936 (declared as GBK, GB2312 or
// CP936, or undeclared and not UTF-8) is read as well.
Poco::AutoPtr<Poco::XML::Document> parseConfigFile(const std::filesystem::path& file);

// config.xml's text: indented with tabs, "\n" line ends, no declaration, and
// every element's attributes in the order they were set.
std::string formatConfigDocument(const Poco::XML::Document& document);
