#include "output/TextConversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace orv::output {

namespace {

constexpr std::size_t kBlock = 1024;

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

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

ConversionOutcome failure(ConversionResult result, std::filesystem::path output,
                          const std::string& what, int error) {
    return {result, std::move(output), what + ": " + std::strerror(error)};
}

}  // namespace

std::filesystem::path conversionOutput(const std::filesystem::path& source, LineEnds direction) {
    std::filesystem::path out = source;
    out.replace_extension(direction == LineEnds::UnixToDos ? ".dos" : ".unx");
    return out;
}

ConversionOutcome convertFile(const std::filesystem::path& source, LineEnds direction) {
    const std::filesystem::path output = conversionOutput(source, direction);
    if (upper(output.string()) == upper(source.string()))
        return {ConversionResult::WrongType, output, {}};

    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return failure(ConversionResult::SourceFailed, output, source.string(), errno);
    struct stat st {};
    if (::fstat(in.get(), &st) == 0 && S_ISDIR(st.st_mode))
        return failure(ConversionResult::SourceFailed, output, source.string(), EISDIR);

    // The new output is complete before it replaces an existing one.
    std::string temp = output.string() + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    Fd out(::mkstemp(name.data()));
    if (out.get() < 0)
        return failure(ConversionResult::OutputFailed, output, output.string(), errno);
    temp.assign(name.data());
    const auto discard = [&](ConversionResult result, const std::string& what, int error) {
        ::unlink(temp.c_str());
        return failure(result, output, what, error);
    };
    // mkstemp gives 0600; an output gets the usual permissions of a new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(out.get(), 0666 & ~mask);

    LineEndConverter converter(direction);
    std::array<uint8_t, kBlock> block;
    std::string converted;
    for (;;) {
        const ssize_t n = ::read(in.get(), block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return discard(ConversionResult::SourceFailed, source.string(), errno);
        if (n == 0) break;
        converted.clear();
        converter.convert(std::span(block.data(), static_cast<std::size_t>(n)), converted);
        if (!writeAll(out.get(), converted))
            return discard(ConversionResult::OutputFailed, output.string(), errno ? errno : EIO);
    }
    if (!out.close()) return discard(ConversionResult::OutputFailed, output.string(), errno);
    if (::rename(temp.c_str(), output.c_str()) != 0)
        return discard(ConversionResult::OutputFailed, output.string(), errno);
    return {ConversionResult::Done, output, {}};
}

}  // namespace orv::output
