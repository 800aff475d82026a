// Entry files come from disk and may be anything: every record image must decode, list and encode
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "book/EntryListing.h"
#include "book/SessionEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::array<uint8_t, orv::book::kEntryFileSize> image{};
    std::memcpy(image.data(), data, size < image.size() ? size : image.size());
    const orv::book::SessionEntry entry = orv::book::deserialize(image);
    (void)orv::book::formatEntry(entry);
    (void)orv::book::entryRows(entry);
    if (orv::book::serialize(entry) != image) std::abort();
    return 0;
}
