/*
 * Checks a script line by line before it runs, stopping at the first problem with one message and
 * -1, or at EXIT with a completion message and 0.
 */
#include "script/ScriptChecker.h"

#include "script/QuotedArgument.h"
#include "script/ScriptLine.h"
#include "script/ScriptReader.h"

namespace orv::script {

int CheckScript(const std::filesystem::path& scriptFile, ScriptMessageSink& messages, int columns) {
    ScriptReader reader(scriptFile);
    for (;;) {
        const ScriptReader::Result read = reader.readLine();
        // Any read that yields no line ends the check without EXIT; an open failure is reported
        // before the no-EXIT message.
        if (read.status != ScriptReader::Status::Line) {
            if (read.status == ScriptReader::Status::OpenError)
                messages.show(ScriptMessage::fileOpenError());
            messages.show(ScriptMessage::noExitFound());
            return -1;
        }
        const std::string& line = read.text;
        const int number = reader.lineNumber();
        // Ignored lines are skipped before the length test, so an overlong ignored line passes.
        if (isIgnoredLine(line)) continue;
        if (read.tooLong) {
            messages.show(ScriptMessage::lineTooLong(number));
            return -1;
        }
        switch (commandOf(line)) {
            case Command::Exit:
                messages.show(ScriptMessage::checkComplete());
                return 0;
            case Command::Timeout: {
                const auto seconds = timeoutValue(line);
                if (!seconds) {
                    messages.show(ScriptMessage::illegalLine(number, true));
                    return -1;
                }
                // A TIMEOUT value must lie in 1..60 seconds: 0 or 61 fails, while 60 passes.
                if (*seconds < 1 || *seconds > 60) {
                    messages.show(ScriptMessage::invalidTimeout());
                    return -1;
                }
                break;
            }
            case Command::WaitString:
            case Command::Send: {
                const auto text = decodeQuotedArgument(line);
                if (!text) {
                    messages.show(ScriptMessage::missingQuote(number));
                    return -1;
                }
                // Only WAITSTRING is limited to the screen width: with 80 columns an 81-character
                // decoded text fails, while SEND text of any length passes.
                if (commandOf(line) == Command::WaitString &&
                    text->size() > static_cast<std::size_t>(columns)) {
                    messages.show(ScriptMessage::waitStringTooLong(number, columns));
                    return -1;
                }
                break;
            }
            case Command::Unknown:
                messages.show(ScriptMessage::illegalLine(number, true));
                return -1;
        }
    }
}

}  // namespace orv::script
