#pragma once
// One file's line-end conversion, run a slice at a time so that a caller with a window can keep it
// alive (and show progress) while a large file converts. The output is written under a temporary
// name beside the final one and renamed into place only when complete; a failure, a cancel or a
// conversion dropped before its end leaves nothing behind and never touches an existing output.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "output/LineEndConverter.h"

namespace orv::output {

enum class ConversionResult {
    Done,
    WrongType,     // the source already has the target extension
    SourceFailed,  // the source could not be opened or read
    OutputFailed,  // the output could not be created, written or put in place
    Cancelled,     // stopped by the caller before its end
};

struct ConversionOutcome {
    ConversionResult result;
    std::filesystem::path output;
    std::string detail;  // the system's reason on a failure
};

class FileConversion {
  public:
    // Checks the name and opens the source and a temporary output; a refusal or an open failure
    // finishes the conversion at once.
    FileConversion(const std::filesystem::path& source, LineEnds direction);
    ~FileConversion();
    FileConversion(const FileConversion&) = delete;
    FileConversion& operator=(const FileConversion&) = delete;

    // Converts up to `maxBytes` more of the source (at least 1024); at the end of the source puts
    // the output in place. Returns true once the conversion has finished; a read interrupted by a
    // signal ends the slice early.
    bool step(std::uint64_t maxBytes);
    // Stops an unfinished conversion: the temporary output goes, the outcome is Cancelled.
    void cancel();

    bool finished() const { return finished_; }
    // Valid once finished.
    const ConversionOutcome& outcome() const { return outcome_; }
    // The source's size when it was opened, and how much of it has been converted.
    std::uint64_t sourceSize() const { return size_; }
    std::uint64_t done() const { return done_; }

  private:
    void finish(ConversionResult result, const std::string& what = {}, int error = 0);
    void complete();
    void closeFiles();

    std::filesystem::path source_;
    LineEndConverter converter_;
    std::vector<uint8_t> block_;  // what one read brings
    std::string converted_;       // its conversion
    ConversionOutcome outcome_;
    std::string temp_;  // the temporary output while it exists
    int in_ = -1;
    int out_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t done_ = 0;
    bool finished_ = false;
};

}  // namespace orv::output
