/*
 * Reads one line per call by reopening the file, seeking to the stored offset and counting every
 * byte consumed, line end included, so the next call starts right after it. The offset and line
 * number move only when a line is returned.
 */
#include "script/ScriptReader.h"

#include <cstdio>
#include <memory>

namespace orv::script {

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

ScriptReader::Result ScriptReader::readLine() {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path_.c_str(), "rb"));
    if (!file) return {Status::OpenError, {}};
    // A failed seek is reported as the end of the script, not as an error.
    if (offset_ > 0 && std::fseek(file.get(), static_cast<long>(offset_), SEEK_SET) != 0)
        return {Status::End, {}};

    Result result{Status::Line, {}};
    uint64_t consumed = 0;
    int c = std::fgetc(file.get());
    if (c == EOF) {
        // A directory or an unreadable file opens but can't be read.
        return {std::ferror(file.get()) ? Status::OpenError : Status::End, {}};
    }
    for (; c != EOF && c != '\r' && c != '\n'; c = std::fgetc(file.get())) {
        ++consumed;
        // Bytes past the limit still count toward consumed, so the rest of an overlong line is
        // skipped rather than read as the next line.
        if (result.text.size() < kMaxLineLength)
            result.text.push_back(static_cast<char>(c));
        else
            result.tooLong = true;
    }
    if (c == '\r') {
        ++consumed;
        // CR LF counts two bytes; after a lone CR the byte read here is not counted, so the next
        // call reads it again.
        if (std::fgetc(file.get()) == '\n') ++consumed;
    } else if (c == '\n') {
        ++consumed;
    }
    offset_ += consumed;
    ++lineNumber_;
    return result;
}

}  // namespace orv::script
