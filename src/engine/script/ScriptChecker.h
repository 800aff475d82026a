#pragma once
// The syntax check of the firewall script ("Check Syntax"): reads the script from its first line
// without sending or waiting and shows its verdict through the message sink.

#include <filesystem>

#include "script/ScriptMessage.h"

namespace orv::script {

// 0 when an EXIT is reached with every line before it sound ("Script check complete"), -1 after
// the message that names the first fault. Lines after the first EXIT are not checked. `columns` is
// the width of the terminal the script runs on: a WAITSTRING text longer than that is refused,
// since the match is made within one terminal line.
int CheckScript(const std::filesystem::path& scriptFile, ScriptMessageSink& messages,
                int columns = 80);

}  // namespace orv::script
