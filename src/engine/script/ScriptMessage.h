#pragma once
// The messages the script checker and the script run show to the user, and the small interface
// through which they leave the engine (the GUI shows a message box, the CLI prints, tests record).

#include <string>
#include <string_view>
#include <vector>

namespace orv::script {

enum class MessageIcon { None, Error, Exclamation };

struct ScriptMessage {
    static constexpr std::string_view caption = "Message";
    std::string text;
    bool beep = false;
    MessageIcon icon = MessageIcon::None;

    bool operator==(const ScriptMessage&) const = default;

    static ScriptMessage fileOpenError();
    static ScriptMessage noExitFound();
    // The checker beeps before this message; the run does not.
    static ScriptMessage illegalLine(int lineNumber, bool beep);
    static ScriptMessage missingQuote(int lineNumber);
    // A line beyond the reader's limit: its end was never read, so it is refused as a whole.
    static ScriptMessage lineTooLong(int lineNumber);
    // A WAITSTRING text that can't fit on one terminal line, so it could never be matched.
    static ScriptMessage waitStringTooLong(int lineNumber, int columns);
    static ScriptMessage checkComplete();
    static ScriptMessage invalidTimeout();
    static ScriptMessage noMatchingString();
};

class ScriptMessageSink {
  public:
    virtual ~ScriptMessageSink() = default;
    virtual void show(const ScriptMessage& message) = 0;
};

// Keeps every message shown; for tests and for front ends that report after the fact.
class RecordingMessageSink : public ScriptMessageSink {
  public:
    void show(const ScriptMessage& message) override { messages.push_back(message); }
    std::vector<ScriptMessage> messages;
};

}  // namespace orv::script
