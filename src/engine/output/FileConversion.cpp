/*
 * Converts one file's line ends into a temporary file beside the output and renames it over the
 * output once the source is read to its end. The constructor opens both files, each step reads and
 * converts up to a budget, and finish closes both descriptors, unlinks any temporary file still
 * named in temp_ and records the outcome. Only complete clears temp_ before finish, so every other
 * ending removes the partial output.
 */
#include "output/FileConversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "output/TextConversion.h"

namespace orv::output {

namespace {

// The least one step converts, so a caller passing 0 still makes progress.
constexpr std::uint64_t kMinSlice = 1024;
constexpr std::size_t kRead = 64 * 1024;  // one read; the output of one is at most twice that

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

FileConversion::FileConversion(const std::filesystem::path& source, LineEnds direction)
    : source_(source), converter_(direction), block_(kRead) {
    outcome_.output = conversionOutput(source, direction);
    // Compared without letter case, so a source named like its own output in any case is refused
    // as WrongType.
    if (upper(outcome_.output.string()) == upper(source.string())) {
        finish(ConversionResult::WrongType);
        return;
    }
    in_ = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in_ < 0) {
        finish(ConversionResult::SourceFailed, source.string(), errno);
        return;
    }
    struct stat st {};
    // If fstat fails, the size stays 0 and the conversion goes on.
    if (::fstat(in_, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            finish(ConversionResult::SourceFailed, source.string(), EISDIR);
            return;
        }
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
    // mkstemp replaces the six X's in place, so it needs a writable NUL-terminated copy; temp_ is
    // set only after it succeeds, so finish never unlinks a name that was not created.
    std::string temp = outcome_.output.string() + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    out_ = ::mkstemp(name.data());
    if (out_ < 0) {
        finish(ConversionResult::OutputFailed, outcome_.output.string(), errno);
        return;
    }
    temp_.assign(name.data());
    // mkstemp gives 0600; an output gets the usual permissions of a new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(out_, 0666 & ~mask);
}

FileConversion::~FileConversion() {
    if (!finished_) cancel();
}

bool FileConversion::step(std::uint64_t maxBytes) {
    if (finished_) return true;
    // For example, maxBytes 200000 reads 65536 three times, then 3392, and returns false unless
    // the source ends first.
    std::uint64_t budget = std::max<std::uint64_t>(maxBytes, kMinSlice);
    while (budget > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(budget, kRead));
        const ssize_t n = ::read(in_, block_.data(), want);
        // The conversion is not finished; the next step tries the read again.
        if (n < 0 && errno == EINTR) return false;  // the caller may want to stop
        if (n < 0) {
            finish(ConversionResult::SourceFailed, source_.string(), errno);
            return true;
        }
        if (n == 0) {
            complete();
            return true;
        }
        converted_.clear();
        converter_.convert(std::span(block_.data(), static_cast<std::size_t>(n)), converted_);
        if (!writeAll(out_, converted_)) {
            // When errno is 0, EIO is reported instead.
            finish(ConversionResult::OutputFailed, outcome_.output.string(), errno ? errno : EIO);
            return true;
        }
        done_ += static_cast<std::uint64_t>(n);
        budget -= static_cast<std::uint64_t>(n);
    }
    return false;
}

void FileConversion::cancel() {
    if (!finished_) finish(ConversionResult::Cancelled);
}

void FileConversion::complete() {
    // out_ is cleared before close, so the finish that follows does not close the descriptor a
    // second time.
    const int out = out_;
    out_ = -1;
    if (::close(out) != 0) {
        finish(ConversionResult::OutputFailed, outcome_.output.string(), errno);
        return;
    }
    if (::rename(temp_.c_str(), outcome_.output.c_str()) != 0) {
        finish(ConversionResult::OutputFailed, outcome_.output.string(), errno);
        return;
    }
    temp_.clear();
    finish(ConversionResult::Done);
}

void FileConversion::closeFiles() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    in_ = out_ = -1;
}

void FileConversion::finish(ConversionResult result, const std::string& what, int error) {
    closeFiles();
    // Anything short of a complete output is removed.
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    outcome_.result = result;
    if (!what.empty()) outcome_.detail = what + ": " + std::strerror(error);
    finished_ = true;
}

}  // namespace orv::output
