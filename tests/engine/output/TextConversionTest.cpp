// Line-end conversion: the byte rules by table, block boundaries, and the file-level outcomes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "output/TextConversion.h"

using namespace orv::output;
namespace fs = std::filesystem;

namespace {

std::string convertIn(LineEnds d, const std::string& in, std::size_t block) {
    LineEndConverter c(d);
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += block) {
        const auto* p = reinterpret_cast<const uint8_t*>(in.data()) + i;
        c.convert({p, std::min(block, in.size() - i)}, out);
    }
    return out;
}

std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "orv-conv-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

}  // namespace

TEST(LineEndConverter, ByteRules) {
    struct Case {
        LineEnds d;
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {LineEnds::UnixToDos, "x\ny", "x\r\ny"},
        {LineEnds::UnixToDos, "\nfirst", "\r\nfirst"},
        {LineEnds::UnixToDos, "a\r\nb\r\n", "a\r\nb\r\n"},
        {LineEnds::UnixToDos, "a\rb\n\n", "a\rb\r\n\r\n"},
        {LineEnds::DosToUnix, "a\r\nb\r\n", "a\nb\n"},
        {LineEnds::DosToUnix, "lone\rcr\n", "lonecr\n"},
        {LineEnds::DosToUnix, "\r\r\n", "\n"},
        {LineEnds::UnixToDos, "", ""},
    };
    for (const Case& c : cases)
        for (std::size_t block : {1u, 2u, 1024u}) EXPECT_EQ(convertIn(c.d, c.in, block), c.out);
}

TEST(LineEndConverter, CrLfAcrossTheBlockBoundaryStaysOnePair) {
    std::string dos(1023, 'a');
    dos += "\r\nmore\r\n";  // CR is byte 1023, LF the first byte of the next block
    EXPECT_EQ(convertIn(LineEnds::UnixToDos, dos, 1024), dos);
}

TEST(TextConversion, OutputsBesideTheSource) {
    TempDir dir;
    const std::string big = std::string(1023, 'q') + "\r\n" + std::string(3000, 'w') + "\n";
    writeFile(dir.path / "a.txt", big);
    auto r = convertFile(dir.path / "a.txt", LineEnds::UnixToDos);
    ASSERT_EQ(r.result, ConversionResult::Done) << r.detail;
    EXPECT_EQ(r.output, dir.path / "a.dos");
    EXPECT_EQ(readFile(dir.path / "a.dos"),
              std::string(1023, 'q') + "\r\n" + std::string(3000, 'w') + "\r\n");
    EXPECT_EQ(readFile(dir.path / "a.txt"), big);  // the source is never changed

    writeFile(dir.path / "notes.dos", "x\r\ny");
    EXPECT_EQ(convertFile(dir.path / "notes.dos", LineEnds::UnixToDos).result,
              ConversionResult::WrongType);
    EXPECT_EQ(convertFile(dir.path / "NOTES.DOS", LineEnds::UnixToDos).result,
              ConversionResult::WrongType);
    ASSERT_EQ(convertFile(dir.path / "notes.dos", LineEnds::DosToUnix).result,
              ConversionResult::Done);
    EXPECT_EQ(readFile(dir.path / "notes.unx"), "x\ny");
    EXPECT_EQ(conversionOutput("dir/noext", LineEnds::DosToUnix), fs::path("dir/noext.unx"));
}

TEST(TextConversion, FailuresLeaveNoOutputAndKeepTheOldOne) {
    TempDir dir;
    // A missing source is an error, not an empty output.
    auto missing = convertFile(dir.path / "missing.txt", LineEnds::UnixToDos);
    EXPECT_EQ(missing.result, ConversionResult::SourceFailed);
    EXPECT_FALSE(missing.detail.empty());
    EXPECT_FALSE(fs::exists(dir.path / "missing.dos"));
    fs::create_directory(dir.path / "folder.txt");
    EXPECT_EQ(convertFile(dir.path / "folder.txt", LineEnds::UnixToDos).result,
              ConversionResult::SourceFailed);

    // The output cannot be created: the old output stays as it was, nothing else is left.
    writeFile(dir.path / "b.txt", "new\n");
    writeFile(dir.path / "b.dos", "old");
    if (::geteuid() != 0) {  // root writes into read-only folders
        fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(convertFile(dir.path / "b.txt", LineEnds::UnixToDos).result,
                  ConversionResult::OutputFailed);
        fs::permissions(dir.path, fs::perms::owner_all);
        EXPECT_EQ(readFile(dir.path / "b.dos"), "old");
    }
    // An output in the way that is a folder: the rename fails and the temporary file goes.
    fs::create_directory(dir.path / "c.dos");
    writeFile(dir.path / "c.txt", "c\n");
    EXPECT_EQ(convertFile(dir.path / "c.txt", LineEnds::UnixToDos).result,
              ConversionResult::OutputFailed);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 5);

    // A successful conversion replaces the old output.
    ASSERT_EQ(convertFile(dir.path / "b.txt", LineEnds::UnixToDos).result, ConversionResult::Done);
    EXPECT_EQ(readFile(dir.path / "b.dos"), "new\r\n");
}

TEST(FileConversion, SlicesCountProgressAndACancelLeavesNothing) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
    writeFile(dir.path / "big.txt", text);
    const auto files = [&] {
        return std::distance(fs::directory_iterator(dir.path), fs::directory_iterator());
    };

    // Slice by slice to the same output as one call; a slice smaller than a block reads one.
    {
        FileConversion c(dir.path / "big.txt", LineEnds::UnixToDos);
        EXPECT_EQ(c.sourceSize(), text.size());
        EXPECT_FALSE(c.step(1));
        EXPECT_EQ(c.done(), 1024u);
        for (std::uint64_t before = c.done(); !c.step(4096); before = c.done())
            ASSERT_EQ(c.done(), before + 4096);
        EXPECT_EQ(c.done(), text.size());
        ASSERT_EQ(c.outcome().result, ConversionResult::Done);
        EXPECT_TRUE(c.step(4096)) << "finished stays finished";
    }
    const std::string dos = readFile(dir.path / "big.dos");
    EXPECT_EQ(dos.size(), text.size() + 5000);

    // Cancelled, or dropped unfinished: the earlier output stays, no temporary file is left.
    writeFile(dir.path / "big.txt", text + "more\n");
    {
        FileConversion c(dir.path / "big.txt", LineEnds::UnixToDos);
        EXPECT_FALSE(c.step(2048));
        EXPECT_EQ(files(), 3);  // the source, the old output and the new one under way
        c.cancel();
        EXPECT_TRUE(c.finished());
        EXPECT_EQ(c.outcome().result, ConversionResult::Cancelled);
        EXPECT_EQ(files(), 2);
    }
    {
        FileConversion c(dir.path / "big.txt", LineEnds::UnixToDos);
        EXPECT_FALSE(c.step(2048));
    }
    EXPECT_EQ(files(), 2);
    EXPECT_EQ(readFile(dir.path / "big.dos"), dos);
}
