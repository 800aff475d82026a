#pragma once
// Converting a text file's line ends into a new file beside it: the source's name with the
// extension ".dos" (Unix to DOS) or ".unx" (DOS to Unix). The source is never changed. The output
// is written under a temporary name in the same folder and renamed over an existing output only
// once complete; on any failure nothing is left behind.

#include <filesystem>
#include <string>

#include "output/LineEndConverter.h"

namespace orv::output {

enum class ConversionResult {
    Done,
    WrongType,     // the source already has the target extension
    SourceFailed,  // the source could not be opened or read
    OutputFailed,  // the output could not be created, written or put in place
};

// The output path: the source's folder and base name with the target extension.
std::filesystem::path conversionOutput(const std::filesystem::path& source, LineEnds direction);

struct ConversionOutcome {
    ConversionResult result;
    std::filesystem::path output;
    std::string detail;  // the system's reason on a failure
};

ConversionOutcome convertFile(const std::filesystem::path& source, LineEnds direction);

}  // namespace orv::output
