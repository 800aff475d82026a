/*
 * Runs orvanta-cli --show-entry and checks its listing of an entry file. The listing has one "name
 * = value" line per field, with text escaped, numbers written out and some reserved fields shown
 * as their separate bytes, plus the line settings taken from a sidecar .ini. The first test
 * compares the whole listing of a fresh Default entry, and the second lists a crafted entry image.
 * The third checks that unusable input exits 64 with a reason on standard error and nothing on
 * standard output.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "../engine/book/GoldenEntry.h"
#include "CliProcess.h"

namespace {

struct CliRun {
    int exitCode;
    QString out;
    QString err;
};

// Runs the built orvanta-cli with a clean environment: no data folder or settings file of the
// user's can be touched.
CliRun runCli(const QStringList& args) {
    const auto r = orv::test::runOrvantaCli(args);
    // runOrvantaCli gives -1 when the run does not complete. This is turned into a result whose
    // error text says so, and the assertions print that text on failure.
    if (r.code == -1) return {-1, {}, "did not finish"};
    return {r.code, QString::fromUtf8(r.out), QString::fromUtf8(r.err)};
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// This is the whole listing expected for a new Default entry. @HOME@ is replaced with the home
// folder, since the entry's download and capture folders start there.
const char* kDefaultListing = R"(host_address = Default.com
entry_name = Default
reserved_152 = 0
reserved_154 = 0
reserved_156 = 0
reserved_158 = 0
reserved_160 = 7
reserved_162 = 1
reserved_164 = 4
transfer_protocol = 2
zmodem_skip_existing = 0
zmodem_crash_recover = 0
reserved_172 = 60
reserved_174 = 5
ascii_strip_lf = 1
ascii_start_char = 94 77
ascii_end_char = 0 0
keep_backup = 0
capture_enabled = 0
reserved_186 = 0 0
reserved_188 = 1
terminal_type = 4
reserved_192 = 3
cr_to_crlf_inbound = 0
cr_to_crlf_outbound = 0
local_echo = 0
reserved_200 = 0 0
download_dir = @HOME@
capture_dir = @HOME@
use_firewall = 0
rlogin_user = 
login_protocol = 0
strip_high_bit = 0
reserved_2302 = 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
font = height=-12 width=0 escapement=0 orientation=0 weight=400 italic=0 underline=0 strikeout=0 charset=1 out_precision=0 clip_precision=0 quality=0 pitch_and_family=1 face=Terminal
default_colors = 1
background_color = 0x00000000
text_color = 0x00000000
zmodem_segmented = 0
wide_columns = 0
autowrap = 1
kermit_8bit_prefix = 0
kermit_packet_size = 1024
max_errors = 0
zmodem_escape_control = 1
backspace_is_delete = 1
ascii_line_delay = 0
ascii_char_delay = 0
telnet_binary = 0
terminal_id = vt100
port = 0
display_controls = 0
keypad_application = 0
term_height = 24
resize_mode = 0
scroll_lock = 0
charset = utf-8
transport = telnet
)";

}  // namespace

TEST(ShowEntry, DefaultEntryOnFirstStart) {
    QTemporaryDir tmp;
    // The home folder does not exist yet, so the run has to create it and write the default entry.
    const QString home = tmp.path() + "/home";
    CliRun r = runCli({"--home", home, "--show-entry", "Default"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), QString(kDefaultListing).replace("@HOME@", home).toStdString());
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // 2442 bytes is the size of an entry file. The short and long files in the last test are one
    // byte either side of it.
    EXPECT_EQ(QFileInfo(home + "/Default.tel").size(), 2442);
    // QDir::Hidden is included so that a leftover hidden temporary file would also fail this
    // check.
    EXPECT_EQ(QDir(home).entryList(QDir::Files | QDir::Hidden), QStringList{"Default.tel"})
        << "nothing but the default entry is written";
}

TEST(ShowEntry, EscapesTextAndListsRawFields) {
    QTemporaryDir tmp;
    auto img = orv::testing::templateImage();
    // The host text holds a backslash, a control byte and a high byte. The listing doubles the
    // backslash and writes the other two as \x01 and \xE9.
    orv::testing::putText(img, 0, "a\\b\x01\xE9");
    orv::testing::putText(img, 88, "Odd");
    // Two bytes stored as 0x0201 come out as "1 2": the reserved field lists its bytes in order,
    // low byte first.
    orv::testing::put(img, 186, 2, 0x0201);
    orv::testing::put(img, 2380, 4, 0x00FF8000);
    // 65535 lists as 65535 for max_errors, while all-ones lists as -1 for port, so the first is
    // read unsigned and the second signed.
    orv::testing::put(img, 2398, 2, 65535);
    orv::testing::put(img, 2426, 4, uint32_t(-1));
    orv::testing::putText(img, 2346, "Fixed\\Sys");
    // The file is odd.TEL while the entry asked for is ODD, so the lookup ignores case in both the
    // name and the extension.
    writeFile(tmp.path() + "/odd.TEL",
              QByteArray(reinterpret_cast<const char*>(img.data()), img.size()));
    // The sidecar gives only charset, transport, device and framing. Speed and flow come out as
    // 115200 and none.
    writeFile(tmp.path() + "/odd.ini",
              "[Terminal]\nCharset=koi8-r\n[Connection]\nTransport=serial\n"
              "[Serial]\nDevice=/dev/ttyUSB0\nFraming=7E1\n");

    CliRun r = runCli({"--show-entry", "ODD", "--home", tmp.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* line :
         {"host_address = a\\\\b\\x01\\xE9\n", "entry_name = Odd\n", "reserved_186 = 1 2\n",
          "background_color = 0x00ff8000\n", "max_errors = 65535\n", "port = -1\n",
          "face=Fixed\\\\Sys\n", "download_dir = \n", "charset = koi8-r\n", "transport = serial\n",
          "serial_device = /dev/ttyUSB0\n", "serial_speed = 115200\n", "serial_framing = 7E1\n",
          "serial_flow = none\n"})
        EXPECT_TRUE(r.out.contains(line)) << line << "\nin\n" << r.out.toStdString();
}

TEST(ShowEntry, UnusableInputExits64WithAReason) {
    QTemporaryDir tmp;
    // Files one byte short and one byte long of the entry size are both refused.
    writeFile(tmp.path() + "/short.tel", QByteArray(2441, 'x'));
    writeFile(tmp.path() + "/long.tel", QByteArray(2443, 'x'));
    writeFile(tmp.path() + "/plain", "x");
    // The cases are an entry that does not exist, files of the wrong size, a name leading out of
    // the folder, --show-entry with no value, an unknown option, --home with no value, and a home
    // path beneath a regular file.
    struct {
        QStringList args;
        const char* reason;
    } cases[] = {
        {{"--home", tmp.path(), "--show-entry", "missing"}, "missing"},
        {{"--home", tmp.path(), "--show-entry", "short"}, "short.tel"},
        {{"--home", tmp.path(), "--show-entry", "long"}, "long.tel"},
        {{"--home", tmp.path(), "--show-entry", "../etc"}, "../etc"},
        {{"--home", tmp.path(), "--show-entry"}, "--show-entry"},
        {{"--home", tmp.path(), "--show-entry", "x", "--frobnicate"}, "--frobnicate"},
        {{"--show-entry", "x", "--home"}, "--home"},
        {{"--home", tmp.path() + "/plain/sub", "--show-entry", "Default"}, "plain/sub"},
    };
    for (const auto& c : cases) {
        CliRun r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 64) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // A Default.tel of another size is replaced, but a named entry file is left as it was when it
    // cannot be read.
    EXPECT_EQ(QFileInfo(tmp.path() + "/short.tel").size(), 2441)
        << "a bad entry file is left as it was";
}
