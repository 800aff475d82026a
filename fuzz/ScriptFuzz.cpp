// Feeds arbitrary bytes as the firewall script to the checker and to a run. The run's screen text,
// password and clock are taken from the same bytes, so sends, waits and matches are all reached.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "book/SessionEntry.h"
#include "script/ScriptChecker.h"
#include "script/ScriptRun.h"

namespace {

struct NullSender : orv::script::ScriptSender {
    void sendTyped(std::span<const uint8_t>) override {}
};

struct Answering : orv::script::ScriptRunEvents {
    orv::script::ScriptRun* run = nullptr;
    std::string password;
    int64_t now = 0;
    void passwordRequested() override { run->passwordEntered(password, now); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                              ("orvanta-script-fuzz-" + std::to_string(getpid()));
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }

    orv::script::RecordingMessageSink messages;
    orv::script::CheckScript(path, messages);

    orv::book::SessionEntry entry;
    orv::book::setText(entry.host_address, "host.example");
    NullSender sender;
    Answering events;
    events.password.assign(reinterpret_cast<const char*>(data), size < 300 ? size : 300);
    orv::script::ScriptRun run(path, entry, sender, messages, &events);
    events.run = &run;
    run.start(events.now);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i < size && run.active(); ++i) {
        run.lineWritten(text.substr(0, i % 133));
        if (auto due = run.nextDeadline())
            events.now = std::max(events.now, *due);
        else
            events.now += 1000;
        run.tick(events.now);
    }
    return 0;
}
