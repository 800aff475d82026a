/*
 * Builds each user message from its text, whether to beep and which icon, for the checker and the
 * run to pass to a sink. Numbered messages take the number the caller passes.
 */
#include "script/ScriptMessage.h"

namespace orv::script {

// The only message with the error icon, and it does not beep.
ScriptMessage ScriptMessage::fileOpenError() {
    return {"File open error", false, MessageIcon::Error};
}

ScriptMessage ScriptMessage::noExitFound() { return {"No exit found", true, MessageIcon::None}; }

// Whether to beep is left to the caller; the run passes false.
ScriptMessage ScriptMessage::illegalLine(int lineNumber, bool beep) {
    return {"Illegal line number " + std::to_string(lineNumber) + " in script file", beep,
            MessageIcon::None};
}

ScriptMessage ScriptMessage::missingQuote(int lineNumber) {
    return {"Missing quote in line number " + std::to_string(lineNumber), true, MessageIcon::None};
}

ScriptMessage ScriptMessage::lineTooLong(int lineNumber) {
    return {"Line number " + std::to_string(lineNumber) + " is longer than 255 characters", true,
            MessageIcon::None};
}

ScriptMessage ScriptMessage::waitStringTooLong(int lineNumber, int columns) {
    return {"Wait string in line number " + std::to_string(lineNumber) +
                " is longer than a terminal line (" + std::to_string(columns) + " columns)",
            true, MessageIcon::Exclamation};
}

ScriptMessage ScriptMessage::checkComplete() {
    return {"Script check complete", true, MessageIcon::None};
}

ScriptMessage ScriptMessage::invalidTimeout() {
    return {"Invalid timeout value specified", true, MessageIcon::Exclamation};
}

ScriptMessage ScriptMessage::noMatchingString() {
    return {"No matching string found within timeout period", true, MessageIcon::Exclamation};
}

}  // namespace orv::script
