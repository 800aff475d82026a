/*
 * Gives transfers their real files: downloads go into one folder, uploads are read from any path.
 * Each download name must be a single plain component and is opened through a descriptor of the
 * folder, refusing links and anything but regular files. Writes collect in pending_ and reach the
 * file with pwrite when the next write is not contiguous, when the buffer fills, or when the file
 * closes. Uploads keep one file open per path and serve reads from a read-ahead block refilled
 * with pread. receiveInto must run before a download opens a file, since it replaces the folder
 * and drops the folder descriptor.
 */
#include "session/TransferFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "xfer/TransferFormat.h"

namespace orv::session {

namespace {

// A name the folder descriptor may be asked about: one component, nothing that climbs out.
bool plainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// pwrite may write fewer bytes than asked, so it loops. A zero or failed write, other than EINTR,
// returns false and leaves the file partly written.
bool writeAll(int fd, uint64_t offset, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

}  // namespace

TransferFiles::TransferFiles(std::filesystem::path downloadFolder)
    : folder_(std::move(downloadFolder)) {}

TransferFiles::~TransferFiles() {
    close();
    closeReader();
    if (folder_fd_ >= 0) ::close(folder_fd_);
}

std::string TransferFiles::receiveInto(const std::filesystem::path& path) {
    std::error_code ec;
    // absolute() gives a bare name like "x" the current folder as its parent; on error the path is
    // used as given.
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) full = path;
    std::string name = full.filename().string();
    if (!plainName(name)) return {};
    // The old descriptor points at the previous folder, so it is closed here; openFolder opens the
    // new one when a download first needs it.
    if (folder_fd_ >= 0) ::close(folder_fd_);
    folder_fd_ = -1;
    folder_ = full.parent_path();
    return name;
}

bool TransferFiles::openFolder() {
    if (folder_fd_ >= 0) return true;
    if (folder_.empty()) return false;
    std::error_code ec;
    // Creation errors are ignored because the open below fails anyway if the folder is still
    // missing.
    std::filesystem::create_directories(folder_, ec);
    folder_fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder_fd_ >= 0;
}

// Opens a regular file of the folder; never follows a link, never blocks on a FIFO.
int TransferFiles::openInFolder(std::string_view name, int flags) {
    if (!plainName(name) || !openFolder()) return -1;
    std::string n(name);
    // O_NONBLOCK stops the open from hanging on a FIFO. It is cleared below, once fstat shows a
    // regular file.
    int fd = ::openat(folder_fd_, n.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::optional<uint64_t> TransferFiles::existingSize(std::string_view name) {
    // There is no O_CREAT here, so a missing name, a link or a non-regular entry all yield
    // nullopt, the same as "no file".
    int fd = openInFolder(name, O_WRONLY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) return std::nullopt;
    return uint64_t(st.st_size);
}

void TransferFiles::backupExisting(std::string_view name) {
    if (!plainName(name) || !openFolder()) return;
    std::string from(name);
    struct stat st {};
    if (::fstatat(folder_fd_, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return;
    std::string to = xfer::backupName(name);
    // A backup name equal to the original would make the rename a no-op.
    if (to == from) return;
    // Replaces an older backup; a failure leaves the file to be overwritten.
    ::renameat(folder_fd_, from.c_str(), folder_fd_, to.c_str());
}

bool TransferFiles::openForWriting(std::string_view name, int flags) {
    close();
    // Each new file starts without the previous file's write failure.
    write_failed_ = false;
    write_fd_ = openInFolder(name, flags);
    if (write_fd_ < 0) return false;
    current_ = folder_ / std::string(name);
    // opened_ grows on every successful open, even of the same name, so the runner can tell a new
    // download from the last one.
    ++opened_;
    pending_.clear();
    pending_.reserve(kWriteBuffer);
    pending_at_ = 0;
    return true;
}

bool TransferFiles::create(std::string_view name) {
    return openForWriting(name, O_WRONLY | O_CREAT | O_TRUNC);
}

bool TransferFiles::openExisting(std::string_view name) { return openForWriting(name, O_WRONLY); }

bool TransferFiles::write(uint64_t offset, std::span<const uint8_t> data) {
    if (write_fd_ < 0 || write_failed_) return false;
    // pending_ always holds one run of bytes starting at pending_at_. Example: bytes 0..99 are
    // buffered and a write arrives at 500; those 100 bytes are flushed before a new run starts at
    // 500.
    if (!pending_.empty() && offset != pending_at_ + pending_.size() && !flush()) return false;
    if (pending_.empty()) pending_at_ = offset;
    pending_.insert(pending_.end(), data.begin(), data.end());
    if (pending_.size() >= kWriteBuffer) return flush();
    return true;
}

bool TransferFiles::flush() {
    // A failure sticks: after write_failed_ is set, every later write and flush of this file
    // returns false.
    if (pending_.empty()) return !write_failed_;
    if (!writeAll(write_fd_, pending_at_, pending_.data(), pending_.size())) write_failed_ = true;
    pending_at_ += pending_.size();
    pending_.clear();
    return !write_failed_;
}

bool TransferFiles::close() {
    if (write_fd_ < 0) return true;
    bool ok = flush();
    // A failing close also makes the result false.
    if (::close(write_fd_) != 0) ok = false;
    write_fd_ = -1;
    return ok;
}

bool TransferFiles::openForReading(std::string_view path) {
    // Repeated calls for the same path reuse the open descriptor and its read-ahead.
    if (read_fd_ >= 0 && read_path_ == path) return true;
    closeReader();
    std::string p(path);
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    read_fd_ = fd;
    read_path_ = std::move(p);
    ahead_.clear();
    ahead_at_ = 0;
    return true;
}

void TransferFiles::closeReader() {
    if (read_fd_ >= 0) ::close(read_fd_);
    read_fd_ = -1;
    read_path_.clear();
    ahead_.clear();
}

std::optional<uint64_t> TransferFiles::size(std::string_view path) {
    if (!openForReading(path)) return std::nullopt;
    struct stat st {};
    // The size comes from the open descriptor, so it describes the same file that read() serves.
    if (::fstat(read_fd_, &st) != 0) return std::nullopt;
    return uint64_t(st.st_size);
}

std::optional<size_t> TransferFiles::read(std::string_view path, uint64_t offset,
                                          std::span<uint8_t> into) {
    if (!openForReading(path)) return std::nullopt;
    size_t done = 0;
    while (done < into.size()) {
        uint64_t at = offset + done;
        // Example: ahead_ holds 262144 bytes from offset 0. A 1024-byte read at 261120 is copied
        // from the buffer with no system call; a read at 262144 refills the buffer.
        if (at >= ahead_at_ && at < ahead_at_ + ahead_.size()) {
            size_t from = size_t(at - ahead_at_);
            size_t n = std::min(into.size() - done, ahead_.size() - from);
            std::memcpy(into.data() + done, ahead_.data() + from, n);
            done += n;
            continue;
        }
        // Refill from `at`: one large read serves many subpackets.
        ahead_.resize(std::max(kReadAhead, into.size() - done));
        ssize_t n;
        do {
            n = ::pread(read_fd_, ahead_.data(), ahead_.size(), off_t(at));
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            ahead_.clear();
            return std::nullopt;
        }
        ahead_.resize(size_t(n));
        ahead_at_ = at;
        // At the end of the file, done stays below into.size(). The caller gets that short count,
        // which is 0 at or past the end.
        if (n == 0) break;  // end of the file
    }
    return done;
}

}  // namespace orv::session
