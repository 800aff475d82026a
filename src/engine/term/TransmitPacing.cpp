/*
 * Builds the pacing plan as steps of bytes, each followed by a delay; waits that meet add up in
 * one step, and a byte after a wait opens a new step.
 */
#include "term/TransmitPacing.h"

#include <algorithm>

namespace orv::term {

std::vector<PacingStep> transmitPlan(std::string_view text, const PacingSettings& settings) {
    const int charDelay = std::max(settings.charDelayMs, 0);
    const int lineDelay = std::max(settings.lineDelayMs, 0);
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);

    std::vector<PacingStep> plan;
    auto wait = [&](int ms) {
        if (ms <= 0) return;
        if (plan.empty()) plan.push_back({});
        plan.back().delayMs += ms;
    };
    auto send = [&](char b) {
        if (plan.empty() || plan.back().delayMs > 0) plan.push_back({});
        plan.back().bytes.push_back(b);
    };
    // With delays 10 and 50, "a\nb" becomes {"",10}, {"a",20}, {"\n",60}, {"b",0}.
    for (char b : text) {
        wait(charDelay);
        if (b == '\n') {
            wait(charDelay);
            if (!settings.stripLf) send(b);
            wait(lineDelay);
        } else {
            send(b);
        }
    }
    return plan;
}

}  // namespace orv::term
