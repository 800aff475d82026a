#pragma once
// The syntax check of the firewall script ("Check Syntax"): reads the script from its first line
// without sending or waiting and shows its verdict through the message sink.

#include <filesystem>

#include "script/ScriptMessage.h"

namespace orv::script {

// 0 when an EXIT is reached with every line before it sound ("Script check complete"), -1 after
// the message that names the first fault. Lines after the first EXIT are not checked.
int CheckScript(const std::filesystem::path& scriptFile, ScriptMessageSink& messages);

}  // namespace orv::script
