/*
 * Sets up a private CUPS scheduler with one cups-pdf queue for tests. The constructor does it in
 * order: it checks that the needed tools exist and that it runs as root, builds a temporary folder
 * tree, and writes the three configuration files. It then starts cupsd in a child process, polls
 * until lpstat reports it running, and adds the queue. Each failing step sets error_ and returns,
 * so the later steps never run and ok() is false. waitForPdf polls the output folder, and the
 * destructor stops the scheduler's process group and deletes the folder.
 */
#include "CupsPeer.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Peers.h"

namespace fs = std::filesystem;

namespace orv::test {

namespace {

// The stream state after the write is false both when the file could not be opened and when
// writing failed, so one check covers both.
bool writeText(const std::string& path, const std::string& text) {
    std::ofstream f(path);
    f << text;
    return bool(f);
}

}  // namespace

CupsPeer::CupsPeer() {
    const char* const needed[] = {"/usr/sbin/cupsd",
                                  "/usr/sbin/lpadmin",
                                  "/usr/lib/cups/backend/cups-pdf",
                                  "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd",
                                  "/usr/bin/pdftocairo",
                                  "/usr/bin/unshare"};
    // The first missing file ends the constructor, and error_ names that file.
    for (const char* file : needed)
        if (!fs::exists(file)) {
            error_ = std::string(file) +
                     " is missing (install cups, printer-driver-cups-pdf, poppler-utils)";
            return;
        }
    if (::geteuid() != 0) {
        error_ = "a private cupsd with the cups-pdf backend needs root";
        return;
    }
    // mkdtemp replaces the six X's in tmpl in place, so on success tmpl holds the path of the
    // folder it created.
    char tmpl[] = "/tmp/orv-cups-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        error_ = "no temporary folder";
        return;
    }
    dir_ = tmpl;
    fs::permissions(dir_, fs::perms(0755));  // filters run as user lp and pass through it
    for (const char* sub :
         {"etc", "spool/tmp", "cache", "state", "log", "gstmp", "out", "pdfspool"})
        fs::create_directories(dir_ + "/" + sub);
    outDir_ = dir_ + "/out";
    // Mode 01777 makes the folder world-writable with the sticky bit, so the backend can create
    // PDFs there whatever user it runs as.
    fs::permissions(outDir_, fs::perms(01777));
    socket_ = dir_ + "/cups.sock";

    // The writes are chained with &&, so the first failure skips the rest and one error text
    // covers all three. cupsd listens only on the socket path, and every location and operation is
    // allowed without authentication.
    const bool written =
        writeText(
            dir_ + "/etc/cupsd.conf",
            "Listen " + socket_ +
                "\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
                "</Policy>\n") &&
        writeText(dir_ + "/etc/cups-files.conf",
                  "ServerRoot " + dir_ + "/etc\nRequestRoot " + dir_ + "/spool\nTempDir " + dir_ +
                      "/spool/tmp\nCacheDir " + dir_ + "/cache\nStateDir " + dir_ +
                      "/state\nAccessLog " + dir_ + "/log/access_log\nErrorLog " + dir_ +
                      "/log/error_log\nPageLog " + dir_ +
                      "/log/page_log\n"
                      "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nPrintcap " +
                      dir_ + "/printcap\n") &&
        writeText(dir_ + "/cups-pdf.conf", "Out " + outDir_ + "\nAnonDirName " + outDir_ +
                                               "\nSpool " + dir_ + "/pdfspool\nLog " + dir_ +
                                               "/log\nGSTmp " + dir_ +
                                               "/gstmp\nGrp lp\nUserUMask 0022\n");
    if (!written) {
        error_ = "cannot write the CUPS configuration";
        return;
    }
    // cups-pdf reads only /etc/cups/cups-pdf.conf: the private one is bound over it in a mount
    // namespace of the scheduler's own.
    const std::string script =
        "touch /etc/cups/cups-pdf.conf 2>/dev/null; mount --bind \"$1\" "
        "/etc/cups/cups-pdf.conf && exec /usr/sbin/cupsd -f -c \"$2\" -s \"$3\"";
    // The script receives these paths as $1, $2 and $3; the extra "sh" argument to sh -c becomes
    // $0.
    const std::string conf = dir_ + "/cups-pdf.conf", cupsd = dir_ + "/etc/cupsd.conf",
                      files = dir_ + "/etc/cups-files.conf", log = dir_ + "/log/cupsd.out";
    const pid_t pid = ::fork();
    // setsid in the child makes it the leader of a new process group whose id equals pid_, which
    // is what stop() signals.
    if (pid == 0) {
        ::setsid();
        // The child's stdout goes to the log file, and stderr is duplicated onto the same file.
        if (FILE* f = std::freopen(log.c_str(), "w", stdout)) ::dup2(::fileno(f), 2);
        // The scheduler never outlives a crashed test run for long.
        ::execl("/usr/bin/timeout", "timeout", "--kill-after=5", "300", "/usr/bin/unshare", "-m",
                "--propagation", "private", "/bin/sh", "-c", script.c_str(), "sh", conf.c_str(),
                cupsd.c_str(), files.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_ = pid;
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    // Polls up to 200 times at 50 ms, about 10 s in all. lpstat finds the scheduler through the
    // CUPS_SERVER value set just above.
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
        up = runCommand("lpstat -r 2>/dev/null | grep -q 'is running'") == 0;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!up) {
        error_ = "cupsd did not start (see " + log + ")";
        return;
    }
    // Adds and enables the kQueue queue on the cups-pdf backend with its PPD. On failure only
    // error_ is set, and the running scheduler is left for the destructor to stop.
    if (runCommand(std::string("lpadmin -p ") + kQueue +
                   " -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
                   " -o pdftops-renderer-default=pdftocairo >/dev/null 2>&1") != 0)
        error_ = "lpadmin could not add the cups-pdf queue";
}

// Each round scans outDir_ recursively and returns the first .pdf file whose size is nonzero and
// unchanged across a 100 ms pause. A timeoutMs of 60000 gives 601 rounds, and each .pdf seen adds
// another 100 ms to a round. Iterator errors go into ec, so a missing folder reads as empty.
std::string CupsPeer::waitForPdf(int timeoutMs) const {
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(outDir_, ec))
            if (e.path().extension() == ".pdf") {
                // cups-pdf writes then renames into place; a file still growing is not done.
                const auto size = fs::file_size(e.path(), ec);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // A failed first size read or an empty file skips the entry.
                if (!ec && size > 0 && size == fs::file_size(e.path(), ec))
                    return e.path().string();
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// pid_ is cleared before signalling, so a second call does nothing. SIGTERM goes to the whole
// group, which then has up to 50 × 100 ms = 5 s for its leader to be reaped. SIGKILL then goes to
// whatever is left.
void CupsPeer::stop() {
    if (pid_ <= 0) return;
    const pid_t group = pid_;
    pid_ = -1;
    ::kill(-group, SIGTERM);
    bool reaped = false;
    for (int i = 0; i < 50 && !reaped; ++i) {
        reaped = ::waitpid(group, nullptr, WNOHANG) == group;
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(-group, SIGKILL);
    if (!reaped) ::waitpid(group, nullptr, 0);
}

// Removes the folder only if mkdtemp succeeded, and ignores removal errors through ec.
CupsPeer::~CupsPeer() {
    stop();
    ::unsetenv("CUPS_SERVER");
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

}  // namespace orv::test
