/*
 * Names the conversion output beside the source and runs a whole conversion by stepping a
 * FileConversion until it is done.
 */
#include "output/TextConversion.h"

#include <limits>

namespace orv::output {

std::filesystem::path conversionOutput(const std::filesystem::path& source, LineEnds direction) {
    std::filesystem::path out = source;
    out.replace_extension(direction == LineEnds::UnixToDos ? ".dos" : ".unx");
    return out;
}

ConversionOutcome convertFile(const std::filesystem::path& source, LineEnds direction) {
    FileConversion conversion(source, direction);
    // Each step gets the largest byte budget; the loop repeats until step returns true.
    while (!conversion.step(std::numeric_limits<std::uint64_t>::max())) {
    }
    return conversion.outcome();
}

}  // namespace orv::output
