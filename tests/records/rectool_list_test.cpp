// `rectool list` names every record and union type of the schema: the built
// tool is run and its output compared with the committed list of names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> Lines(std::FILE* in) {
    std::vector<std::string> lines;
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF;) {
        if (c == '\n')
            lines.push_back(std::exchange(line, {}));
        else
            line.push_back(static_cast<char>(c));
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

TEST(Rectool, ListsEveryTypeOnce) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> tool(popen(KUVO_RECTOOL " list", "r"),
                                                               pclose);
    ASSERT_TRUE(tool);
    std::vector<std::string> listed = Lines(tool.get());
    std::sort(listed.begin(), listed.end());

    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> names(std::fopen(KUVO_TYPE_NAMES, "r"),
                                                                std::fclose);
    ASSERT_TRUE(names);
    const std::vector<std::string> expected = Lines(names.get());
    ASSERT_EQ(expected.size(), 1329u);
    EXPECT_EQ(listed, expected);
}

}  // namespace
