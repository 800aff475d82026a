/*
 * Sends a pacing plan step by step. Each step's bytes go to the sender, and a step with a delay
 * arms the single-shot timer, whose timeout resumes step() at the next index.
 */
#include "gui/terminal/ClipboardTransmitter.h"

namespace orv::gui {

ClipboardTransmitter::ClipboardTransmitter(Sender sender, QObject* parent)
    : QObject(parent), sender_(std::move(sender)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ClipboardTransmitter::step);
}

void ClipboardTransmitter::start(const std::string& text, const term::PacingSettings& settings) {
    cancel();
    plan_ = term::transmitPlan(text, settings);
    next_ = 0;
    step();
}

void ClipboardTransmitter::cancel() {
    timer_.stop();
    plan_.clear();
    next_ = 0;
}

void ClipboardTransmitter::step() {
    while (next_ < plan_.size()) {
        const term::PacingStep s = plan_[next_++];
        if (!s.bytes.empty())
            sender_(std::span(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size()));
        // The last step's delay is skipped, so done() follows its bytes at once. An empty plan
        // emits done() straight from start().
        if (s.delayMs > 0 && next_ < plan_.size()) {
            timer_.start(s.delayMs);
            return;
        }
    }
    plan_.clear();
    next_ = 0;
    emit done();
}

}  // namespace orv::gui
