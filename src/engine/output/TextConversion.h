#pragma once
// Converting a text file's line ends into a new file beside it: the source's name with the
// extension ".dos" (Unix to DOS) or ".unx" (DOS to Unix). The source is never changed. The output
// is written under a temporary name in the same folder and renamed over an existing output only
// once complete; on any failure nothing is left behind.

#include <filesystem>

#include "output/FileConversion.h"
#include "output/LineEndConverter.h"

namespace orv::output {

// The output path: the source's folder and base name with the target extension.
std::filesystem::path conversionOutput(const std::filesystem::path& source, LineEnds direction);

// The whole conversion in one call.
ConversionOutcome convertFile(const std::filesystem::path& source, LineEnds direction);

}  // namespace orv::output
