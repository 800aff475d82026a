#pragma once
// Session capture: the text the host sends, as the terminal acts on it, copied into the entry's
// log file (entry name + ".log" in the capture folder). The dispatcher hands over the bytes it
// takes as text or as single control characters; escape sequences never arrive here. Tabs are
// expanded to spaces up to the next multiple of 8 columns, and the bytes are appended to the
// log in blocks of at least 512.
//
// Starting over an existing log is a question to the user (overwrite or append); the capture
// waits in the Asking state for the answer and holds what arrives meanwhile, so the log starts
// with the session. A log that cannot be written any more stops the capture with a report
// instead of losing bytes silently.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "book/SessionEntry.h"
#include "output/CaptureSink.h"
#include "term/Hooks.h"

namespace orv::term {
class ScreenModel;
}

namespace orv::output {

inline constexpr const char* kCaptureExistsText =
    "File exists. Do you want to overwrite logfile (yes) or append to an existing one(no) ?";
inline constexpr const char* kCaptureOpenErrorText = "File open error";

class SessionCapture : public term::CaptureHook {
  public:
    enum class State { Off, Asking, On };
    static constexpr std::size_t kBlock = 512;      // a block is written from this fill on
    static constexpr std::size_t kCapacity = 1024;  // held at most while the log cannot be written
    static constexpr std::size_t kHoldWhileAsking = 1 << 20;

    // The entry is the working entry (entry name, capture folder, strip_high_bit,
    // capture_enabled); the data folder stands in for an empty capture folder.
    SessionCapture(book::SessionEntry& entry, CaptureSink& sink, std::filesystem::path dataFolder);

    // The screen whose cursor column decides how far a tab reaches (none: column 0).
    void setScreen(const term::ScreenModel* screen) { screen_ = screen; }
    // Called with a report when capture stops because the log cannot be written, or when
    // bytes could not be logged; the text is meant for the status bar.
    void setFailureHandler(std::function<void(const std::string&)> handler) {
        onFailure_ = std::move(handler);
    }

    // The log of an entry: capture_dir (or the data folder when empty) / entry_name + ".log".
    static std::filesystem::path logPath(const book::SessionEntry& entry,
                                         const std::filesystem::path& dataFolder);

    // Switches capture on. An existing log makes it ask (State::Asking: answer() decides);
    // a log that cannot be created shows kCaptureOpenErrorText and leaves capture off
    // (the result is Off then). Already on: nothing changes. capture_enabled follows.
    State start();
    // The answer to kCaptureExistsText: overwrite (Yes) or append (No). Off when the log could
    // not be created. Ignored unless asking.
    State answer(bool overwrite);
    // The user switches capture off: the held bytes are written, capture_enabled becomes 0.
    void stop();
    // The session ended: the held bytes are written; capture_enabled keeps the state, so the
    // next connect starts capturing again. While asking, they are written once answered.
    void finish();

    State state() const { return state_; }
    // The menu check mark: on, or asking whether to overwrite (for a session still running).
    bool on() const { return state_ == State::On || (state_ == State::Asking && !ending_); }
    const std::filesystem::path& path() const { return path_; }
    // Bytes captured but not yet in the log.
    std::size_t held() const { return buffer_.size(); }

    // CaptureHook
    bool captureOn() const override { return state_ != State::Off && !ending_; }
    void captureByte(uint8_t b) override;

  private:
    State open(bool overwrite);  // creates (overwrite) or keeps the log; then on
    void put(uint8_t b);
    void flushIfDue();
    bool flush();
    // Gives the log up and reports it; switchOff also clears capture_enabled (not at session end).
    void fail(std::size_t lost, bool switchOff);
    void setEnabled(bool on) { entry_.capture_enabled = on ? 1 : 0; }

    book::SessionEntry& entry_;
    CaptureSink& sink_;
    std::filesystem::path dataFolder_;
    const term::ScreenModel* screen_ = nullptr;
    std::function<void(const std::string&)> onFailure_;
    State state_ = State::Off;
    std::filesystem::path path_;
    std::vector<uint8_t> buffer_;
    std::size_t droppedWhileAsking_ = 0;
    bool ending_ = false;  // the session ended while asking: finish once answered
};

}  // namespace orv::output
