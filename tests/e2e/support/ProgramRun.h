#pragma once
// Our programs as child processes, run to their end and judged by their exit status,
// their output and the files they write; and the files the tests hand them.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace q7e2e {

struct ProgramRun {
    int exitCode = -1; // -1: it did not start, did not end within a minute, or crashed
    std::string out;
    std::string err;
};

struct ProgramSetup {
    QByteArray input{};      // on stdin, which is then closed
    QString workDir{};       // empty: the test's own
    QStringList pathFirst{}; // folders put before PATH
};

// Runs `program` with a home and configuration folder of its own, so that nothing the
// user (or another test) left there changes what it opens, and in the C locale, so that
// numbers read "0.000" whatever the machine's locale.
ProgramRun RunProgram(const QString& program, const QStringList& args,
                      const ProgramSetup& setup = {});

// The runner of this build, and the files beside it (the bundled ROM images, the demo).
QString RunnerPath();
QString ToolFile(const QString& name);
// Without --rom the runner opens the first entry of the RomList.txt beside it, which
// the window rewrites with whatever image its settings were left on; the tests name the
// image they are written for (the bundled Dv-128-K1 unless `args` name one).
ProgramRun RunRunner(QStringList args, const ProgramSetup& setup = {});

std::vector<std::string> Lines(const std::string& text);
void WriteBytes(const QString& path, const std::vector<unsigned char>& bytes);
// The whole file; empty when it cannot be read.
QByteArray ReadAll(const QString& path);

} // namespace q7e2e
