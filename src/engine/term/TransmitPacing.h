#pragma once
// The pacing of clipboard text sent to the host as if typed ("Transmit"), as a plan the sender
// follows: no clock, no waiting here. Rules, per byte of the text up to a NUL:
//   - with a character delay, wait that long before the byte;
//   - a line feed waits the character delay once more, is sent unless LFs are stripped, and is
//     followed by the line delay;
//   - any other byte is sent.
// Consecutive bytes with no wait between them form one step, so an unpaced text is one write.
// Every byte goes through the typed-key path (local echo, CR translation, 8-bit controls apply).

#include <string>
#include <string_view>
#include <vector>

namespace orv::term {

struct PacingStep {
    std::string bytes;  // may be empty when the text starts with a wait
    int delayMs = 0;    // wait after these bytes, before the next step
    bool operator==(const PacingStep&) const = default;
};

struct PacingSettings {
    int charDelayMs = 0;   // ascii_char_delay
    int lineDelayMs = 0;   // ascii_line_delay
    bool stripLf = false;  // ascii_strip_lf
};

std::vector<PacingStep> transmitPlan(std::string_view text, const PacingSettings& settings);

}  // namespace orv::term
