#pragma once
// Sends a text to the host as if typed, following the pacing plan (character and line delays,
// stripped line feeds). Waits are timer steps, so the window never blocks; a new text or cancel()
// drops what is left.

#include <QObject>
#include <QTimer>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "term/TransmitPacing.h"

namespace orv::gui {

class ClipboardTransmitter : public QObject {
    Q_OBJECT
  public:
    using Sender = std::function<void(std::span<const uint8_t>)>;
    explicit ClipboardTransmitter(Sender sender, QObject* parent = nullptr);

    // Starts sending text; the first step goes out at once.
    void start(const std::string& text, const term::PacingSettings& settings);
    void cancel();
    bool active() const { return next_ < plan_.size(); }

  signals:
    void done();

  private:
    void step();
    Sender sender_;
    QTimer timer_;
    std::vector<term::PacingStep> plan_;
    std::size_t next_ = 0;
};

}  // namespace orv::gui
