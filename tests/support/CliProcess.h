#pragma once
// Runs the built orvanta-cli (ORVANTA_CLI_PATH of the test target) the way a user runs it, with
// $ORVANTA_HOME and $ORVANTA_SETTINGS removed so that no data folder or settings file of the
// user's can be touched.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace orv::test {

// Gives a process the clean environment; for tests that drive the process themselves.
inline void prepareCliProcess(QProcess& p) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("ORVANTA_HOME");
    env.remove("ORVANTA_SETTINGS");
    p.setProcessEnvironment(env);
}

struct CliOutput {
    int code = -1;  // the exit code; -1 when it did not finish in time, -2 when it crashed
    QByteArray out, err;
};

// Starts orvanta-cli with args, writes input to its standard input and closes it, and waits.
inline CliOutput runOrvantaCli(const QStringList& args, const QByteArray& input = {},
                               int timeoutMs = 30000) {
    QProcess p;
    prepareCliProcess(p);
    p.start(ORVANTA_CLI_PATH, args);
    p.waitForStarted();
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, p.readAllStandardOutput(), p.readAllStandardError()};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

}  // namespace orv::test
