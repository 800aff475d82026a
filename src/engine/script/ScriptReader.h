#pragma once
// Reads the firewall script one line at a time from a remembered offset. A line ends at LF, at
// CR LF or at a lone CR; the last line may lack its end. Lines are numbered from 1, counting every
// line. A line longer than kMaxLineLength characters is cut to that length and marked as too long;
// the rest of it is skipped up to its end.
// The file is opened for each line and closed again, so an edit between runs is picked up.

#include <cstdint>
#include <filesystem>
#include <string>

namespace orv::script {

class ScriptReader {
  public:
    static constexpr std::size_t kMaxLineLength = 255;

    explicit ScriptReader(std::filesystem::path path) : path_(std::move(path)) {}

    enum class Status {
        Line,       // text holds the next line without its end
        End,        // nothing is left
        OpenError,  // the file can't be opened or read
    };
    struct Result {
        Status status = Status::End;
        std::string text;
        bool tooLong = false;  // the line had more than kMaxLineLength characters
    };

    Result readLine();
    // Back to the first line.
    void rewind() {
        offset_ = 0;
        lineNumber_ = 0;
    }

    uint64_t offset() const { return offset_; }
    // The number of the line last returned (0 before the first).
    int lineNumber() const { return lineNumber_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    uint64_t offset_ = 0;
    int lineNumber_ = 0;
};

}  // namespace orv::script
