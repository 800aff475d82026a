/*
 * Tests the script reader against real temporary files. Every kind of line end must give the same
 * numbered lines, and an overlong line is cut without swallowing the next one. Rewinding restarts
 * the numbering, and a path that cannot be opened reports OpenError on the first read. readAll
 * drains the reader and pairs each line with the number the reader reports right after reading it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptFiles.h"
#include "script/ScriptReader.h"

using orv::script::ScriptReader;
using orv::script::testing::ScriptFile;

namespace {

struct Line {
    int number;
    std::string text;
    bool operator==(const Line&) const = default;
};

std::vector<Line> readAll(ScriptReader& reader) {
    std::vector<Line> lines;
    // The guard caps the loop at 100 lines, so a reader that never reports End cannot hang the
    // test.
    for (int guard = 0; guard < 100; ++guard) {
        auto r = reader.readLine();
        if (r.status != ScriptReader::Status::Line) break;
        lines.push_back({reader.lineNumber(), r.text});
    }
    return lines;
}

}  // namespace

TEST(ScriptReader, LineEndsOfEveryKindReadTheSame) {
    const std::vector<Line> expected{
        {1, "! login"}, {2, ""}, {3, "WAITSTRING \"login:\""}, {4, "EXIT"}};
    for (const char* content : {
             "! login\n\nWAITSTRING \"login:\"\nEXIT\n",
             "! login\r\n\r\nWAITSTRING \"login:\"\r\nEXIT\r\n",
             "! login\r\rWAITSTRING \"login:\"\rEXIT",        // lone CRs, no end on the last line
             "! login\r\n\nWAITSTRING \"login:\"\rEXIT\r\n",  // mixed
         }) {
        ScriptFile file(content);
        ScriptReader reader(file.path());
        EXPECT_EQ(readAll(reader), expected) << content;
        EXPECT_EQ(reader.readLine().status, ScriptReader::Status::End);
    }
}

TEST(ScriptReader, LongLineIsCutAndTheNextLineFollows) {
    ScriptFile file(std::string(300, 'x') + "\r\nEXIT");
    ScriptReader reader(file.path());
    const auto lines = readAll(reader);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, std::string(255, 'x'));
    EXPECT_EQ(lines[1], (Line{2, "EXIT"}));
}

TEST(ScriptReader, RewindStartsOverAndAMissingFileIsAnOpenError) {
    ScriptFile file("A\nB\n");
    ScriptReader reader(file.path());
    readAll(reader);
    reader.rewind();
    EXPECT_EQ(reader.readLine().text, "A");
    EXPECT_EQ(reader.lineNumber(), 1);

    ScriptReader missing(ScriptFile::missing());
    EXPECT_EQ(missing.readLine().status, ScriptReader::Status::OpenError);
    ScriptReader directory(std::filesystem::path(::testing::TempDir()));
    EXPECT_EQ(directory.readLine().status, ScriptReader::Status::OpenError);
}
