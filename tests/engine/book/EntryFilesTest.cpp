/*
 * Tests the entry files of a data folder: names made from hosts, name checks, saving a working
 * entry, and finding, reading, listing and deleting entry files. It also tests loading the
 * Default.tel template. A save goes to the file the entry was read from when that path is known,
 * and otherwise to a file named after the entry, and reports the path it wrote through its
 * argument. Lookups ignore case. Failed reads leave the record as it was and failed saves leave
 * the old file whole. The template is rewritten from start-up defaults when its file is missing or
 * of another size.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "GoldenEntry.h"
#include "TempFolder.h"
#include "book/DefaultEntry.h"
#include "book/EntryFile.h"
#include "book/EntryFiles.h"

using namespace orv::book;
namespace fs = std::filesystem;

namespace {

// Writes size copies of fill, used to make files of exactly, or nearly, the entry size.
void writeBytes(const fs::path& file, std::size_t size, char fill = 'x') {
    std::ofstream(file, std::ios::binary) << std::string(size, fill);
}

std::vector<uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names are sorted so comparisons do not depend on directory order.
std::vector<std::string> fileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

SessionEntry namedEntry(const char* name) {
    SessionEntry e;
    setText(e.entry_name, name);
    setText(e.host_address, "host.example");
    return e;
}

}  // namespace

TEST(EntryNames, FromHost) {
    // Dots, slashes and backslashes become underscores, so "../../x" gives six underscores and x.
    // An empty host gives an empty name, and the longest host is shortened to "ab_cd_ef".
    struct {
        const char* host;
        const char* name;
    } cases[] = {
        {"ab.cd.ef.gh", "ab_cd_ef"}, {"a.b", "a_b"},      {"ab.", "ab_"},
        {"../../x", "______x"},      {"a\\b/c", "a_b_c"}, {"", ""},
    };
    for (auto c : cases) EXPECT_EQ(EntryNameFromHost(c.host), c.name) << c.host;
}

TEST(EntryNames, ValidityCheck) {
    for (const char* ok : {"abc", "Default", "my host", "a.b"})
        EXPECT_TRUE(isValidEntryName(ok)) << ok;
    for (const char* bad : {"", ".", "..", ".hidden", "a/b", "a\\b", "/etc/passwd"})
        EXPECT_FALSE(isValidEntryName(bad)) << bad;
    // The name is passed as a string_view of length 3 so the NUL stays inside it; a plain C string
    // would end at the NUL.
    EXPECT_FALSE(isValidEntryName(std::string_view("a\0b", 3)));
    // Writing gives the upper-case .TEL extension, while the default use gives .tel.
    EXPECT_EQ(EntryFileName("abc", EntryFileUse::Write), "abc.TEL");
    EXPECT_EQ(EntryFileName("abc"), "abc.tel");
}

TEST(EntryFiles, SavedEntryIsFoundAgainAndReadBackWhole) {
    orv::testing::TempFolder dir;
    SessionEntry e = namedEntry("abc");
    e.terminal_type = 9;
    e.reserved_2302[3] = 0x5A;
    e.host_address[40] = 'z';  // a byte after the terminator travels with the record
    std::string message;
    fs::path file;  // a new entry
    // file is empty going in, which marks a new entry. After the save it holds the path written.
    ASSERT_EQ(SaveWorkingEntry(dir.path(), e, file, &message), 0) << message;
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"abc.TEL"});
    EXPECT_EQ(file, dir.path() / "abc.TEL") << "the new entry's file is known from now on";

    // "ABC" finds abc.TEL because the lookup ignores case.
    auto found = findEntryFile(dir.path(), "ABC");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->filename(), "abc.TEL");
    SessionEntry back;
    ASSERT_EQ(ReadEntryFile(*found, back), 0);
    // Comparing serialized bytes checks the whole record, including the reserved byte and the byte
    // past the host's terminator.
    EXPECT_EQ(serialize(back), serialize(e));

    // A new entry whose name has a file already, spelled differently, replaces that file under
    // its name.
    setText(e.entry_name, "ABC");
    e.terminal_type = 3;
    fs::path again;
    // again is a fresh, empty path, yet the existing abc.TEL is rewritten rather than a second
    // file made.
    ASSERT_EQ(SaveWorkingEntry(dir.path(), e, again), 0);
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"abc.TEL"});
    ASSERT_EQ(ReadEntryFile(*found, back), 0);
    EXPECT_EQ(back.terminal_type, 3);
}

TEST(EntryFiles, FilesOfAnotherSizeAreNeverEntries) {
    orv::testing::TempFolder dir;
    writeBytes(dir.path() / "short.tel", kEntryFileSize - 1);
    writeBytes(dir.path() / "long.TEL", kEntryFileSize + 1);
    writeBytes(dir.path() / "good.Tel", kEntryFileSize);
    writeBytes(dir.path() / "notes.txt", kEntryFileSize);
    // Beside one good file with a mixed-case extension, there are files one byte short and one
    // byte long, a text file of the right size, and a folder with an entry's extension.
    fs::create_directory(dir.path() / "folder.tel");

    SessionEntry e = namedEntry("keep");
    for (const char* name : {"short.tel", "long.TEL", "folder.tel", "missing.tel"}) {
        std::string error;
        EXPECT_EQ(ReadEntryFile(dir.path() / name, e, &error), -1) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
        // A failed read must not change e, so its name stays "keep".
        EXPECT_EQ(textOf(e.entry_name), "keep") << "record changed by a failed read of " << name;
    }
    std::vector<fs::path> expected{dir.path() / "good.Tel"};
    // Only good.Tel is listed. Files of another size, another extension and folders are skipped.
    EXPECT_EQ(listEntryFiles(dir.path()), expected);
}

TEST(EntryFiles, DeleteFindsTheFileWithoutRegardToCase) {
    orv::testing::TempFolder dir;
    writeBytes(dir.path() / "Office.TEL", kEntryFileSize);
    std::string error;
    // No entry named home exists, so the delete returns false.
    EXPECT_FALSE(deleteEntryFile(dir.path(), "home", &error));
    EXPECT_TRUE(deleteEntryFile(dir.path(), "office", &error)) << error;
    EXPECT_TRUE(fileNames(dir.path()).empty());
}

TEST(EntryFiles, SaveRefusesNamesThatLeaveTheFolderAndReportsFailure) {
    orv::testing::TempFolder dir;
    fs::create_directory(dir.path() / "data");
    // An empty name, a name leading up, a hidden name and a name with a slash are each refused
    // before anything is written.
    for (const char* name : {"", "../outside", ".hidden", "sub/x"}) {
        std::string message, detail;
        fs::path file;
        EXPECT_EQ(SaveWorkingEntry(dir.path() / "data", namedEntry(name), file, &message, &detail),
                  -1)
            << name;
        // file stays empty on failure, so no path is recorded for a save that did not happen.
        EXPECT_TRUE(file.empty());
        EXPECT_EQ(message, kSaveFailedText);
    }
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"data"});
    EXPECT_TRUE(fileNames(dir.path() / "data").empty());

    // A folder that cannot be written: failure reported, nothing left behind.
    std::string message, detail;
    fs::path file;
    EXPECT_EQ(SaveWorkingEntry(dir.path() / "missing", namedEntry("abc"), file, &message, &detail),
              -1);
    EXPECT_EQ(message, kSaveFailedText);
    // message is the fixed kSaveFailedText, while detail names the file that could not be written.
    EXPECT_NE(detail.find("abc.TEL"), std::string::npos) << detail;
}

TEST(EntryFiles, FailedSaveLeavesTheOldFileWhole) {
    orv::testing::TempFolder dir;
    SessionEntry e = namedEntry("abc");
    fs::path file;
    ASSERT_EQ(SaveWorkingEntry(dir.path(), e, file), 0);
    const auto before = readBytes(dir.path() / "abc.TEL");
    // The temporary file's place is taken, so the new record cannot be written.
    fs::create_directories(dir.path() / ".abc.TEL.tmp" / "busy");
    e.terminal_type = 1;
    std::string message, detail;
    EXPECT_EQ(SaveWorkingEntry(dir.path(), e, file, &message, &detail), -1);
    EXPECT_EQ(message, kSaveFailedText);
    EXPECT_NE(detail.find("abc.TEL"), std::string::npos) << detail;
    // The old file keeps its exact bytes after the failed save.
    EXPECT_EQ(readBytes(dir.path() / "abc.TEL"), before);
}

// An entry read from a file goes back to that file, whatever name its record holds: a copy of
// Default.tel never rewrites the template, a record naming another entry never rewrites that one.
TEST(EntryFiles, AnEntryReadFromAFileIsSavedBackToThatFile) {
    orv::testing::TempFolder dir;
    // The defaults are loaded first so that Default.tel exists to be copied.
    SessionEntry defaults = startupDefaults(dir.path(), {});
    ASSERT_EQ(LoadDefaultEntry(dir.path(), defaults), 0);
    fs::copy_file(dir.path() / "Default.tel", dir.path() / "myhost.tel");
    SessionEntry other = namedEntry("other");
    fs::path otherFile;
    ASSERT_EQ(SaveWorkingEntry(dir.path(), other, otherFile), 0);
    // stray.tel holds a record named "other", the same name as other.TEL.
    writeEntryFile(dir.path() / "stray.tel", namedEntry("other"));
    const auto defaultBefore = readBytes(dir.path() / "Default.tel");
    const auto otherBefore = readBytes(otherFile);

    for (const char* name : {"myhost.tel", "stray.tel"}) {
        SessionEntry e;
        fs::path file = dir.path() / name;
        ASSERT_EQ(ReadEntryFile(file, e), 0);
        e.terminal_type = 7;  // changed during the session
        ASSERT_EQ(SaveWorkingEntry(dir.path(), e, file), 0) << name;
        // file is unchanged, so each entry went back to the file it was read from.
        EXPECT_EQ(file, dir.path() / name);
        SessionEntry back;
        ASSERT_EQ(ReadEntryFile(file, back), 0);
        EXPECT_EQ(back.terminal_type, 7) << name;
    }
    EXPECT_EQ(readBytes(dir.path() / "Default.tel"), defaultBefore);
    EXPECT_EQ(readBytes(otherFile), otherBefore);
    // No file is added: neither a Default file nor an other file was made by these saves.
    EXPECT_EQ(fileNames(dir.path()),
              (std::vector<std::string>{"Default.tel", "myhost.tel", "other.TEL", "stray.tel"}));
}

TEST(DefaultEntry, StartupDefaultsFollowTheScreenAndTheSettings) {
    StartupSettings s;
    EXPECT_EQ(startupDefaults("/data", s).font.height, -12);  // no screen: 96 dpi
    struct {
        int dpi;
        int height;
    } fonts[] = {{96, -12}, {120, -15}, {72, -9}, {100, -12}, {144, -18}};
    for (auto f : fonts) {
        s.screenDpiY = f.dpi;
        EXPECT_EQ(startupDefaults("/data", s).font.height, f.height) << f.dpi;
    }
    SessionEntry e = startupDefaults("/data", s);
    EXPECT_EQ(textOf(e.font.face), "Terminal");
    EXPECT_EQ(textOf(e.capture_dir), "/data");
    EXPECT_EQ(textOf(e.download_dir), "/data");
    // Session and download folders set in the settings take the place of the data folder for
    // capture_dir and download_dir.
    s.sessionDir = "/logs";
    s.downloadDir = "/downloads";
    e = startupDefaults("/data", s);
    EXPECT_EQ(textOf(e.capture_dir), "/logs");
    EXPECT_EQ(textOf(e.download_dir), "/downloads");
}

TEST(DefaultEntry, FirstStartWritesTheTemplateAndLaterStartsReadIt) {
    orv::testing::TempFolder dir;
    SessionEntry d = startupDefaults(dir.path(), {});
    ASSERT_EQ(LoadDefaultEntry(dir.path(), d), 0);
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"Default.tel"});
    // The template, named "Default" for "Default.com", the data folder for downloads and logs and
    // a 9-point font at 96 dpi.
    orv::testing::Image golden = orv::testing::templateImage();
    const std::string folder = dir.path().string();
    orv::testing::putText(golden, 0, "Default.com");
    orv::testing::putText(golden, 88, "Default");
    orv::testing::putText(golden, 202, folder.c_str());
    orv::testing::putText(golden, 1230, folder.c_str());
    // The height -12 is stored in its 32-bit two's-complement form.
    orv::testing::put(golden, 2318, 4, uint32_t(-12));
    orv::testing::putText(golden, 2346, "Terminal");
    EXPECT_EQ(readBytes(dir.path() / "Default.tel"),
              std::vector<uint8_t>(golden.begin(), golden.end()));
    // The loaded entry serializes to the same bytes as the file, so d holds exactly what was
    // written.
    EXPECT_EQ(serialize(d), golden);

    // What is stored wins over the start-up values.
    d.terminal_type = 7;
    ASSERT_EQ(writeEntryFile(dir.path() / "Default.tel", d), 0);
    StartupSettings other;
    other.screenDpiY = 120;
    // The start-up values differ here, but the stored file is read over them, so again equals d in
    // every field.
    SessionEntry again = startupDefaults("/elsewhere", other);
    ASSERT_EQ(LoadDefaultEntry(dir.path(), again), 0);
    EXPECT_EQ(again, d);
}

TEST(DefaultEntry, DefaultFileOfAnotherSizeIsReplaced) {
    // A zero-length file counts as one more wrong size. Each one is overwritten with the start-up
    // defaults, and the load still returns 0.
    for (std::size_t size : {kEntryFileSize - 1, kEntryFileSize + 1, std::size_t{0}}) {
        orv::testing::TempFolder dir;
        writeBytes(dir.path() / "Default.tel", size);
        SessionEntry d = startupDefaults(dir.path(), {});
        ASSERT_EQ(LoadDefaultEntry(dir.path(), d), 0);
        const auto bytes = readBytes(dir.path() / "Default.tel");
        const auto image = serialize(d);
        EXPECT_EQ(bytes, std::vector<uint8_t>(image.begin(), image.end())) << size;
        // terminal_type 4 shows that the defaults were used rather than the filler bytes.
        EXPECT_EQ(d.terminal_type, 4);
    }
}

TEST(DefaultEntry, UnwritableFolderStillGivesDefaultsAndSaysWhy) {
    orv::testing::TempFolder dir;
    SessionEntry d = startupDefaults(dir.path() / "missing", {});
    std::string problem;
    // -1 reports the failed write, but d still holds the start-up defaults, so the session can go
    // on with them.
    EXPECT_EQ(LoadDefaultEntry(dir.path() / "missing", d, &problem), -1);
    EXPECT_NE(problem.find("Default.tel"), std::string::npos) << problem;
    EXPECT_EQ(textOf(d.entry_name), "Default");
    EXPECT_EQ(d.terminal_type, 4);
}
