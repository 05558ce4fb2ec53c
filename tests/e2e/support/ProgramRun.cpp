/*
 * Runs child programs to their end under a controlled environment, and prepares and reads the
 * files around them. RunRunner fills in a default ROM image and hands over to RunProgram, which
 * blocks until the program ends or a time limit passes. ToolFile finds files relative to the
 * runner's own folder.
 */
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

namespace q7e2e {

ProgramRun RunProgram(const QString& program, const QStringList& args, const ProgramSetup& setup) {
    // Declared before the process, so the folder is removed after the process object is gone.
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    env.insert("LANG", "C");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    if (!setup.pathFirst.isEmpty())
        env.insert("PATH", setup.pathFirst.join(':') + ":" + env.value("PATH"));
    p.setProcessEnvironment(env);
    if (!setup.workDir.isEmpty())
        p.setWorkingDirectory(setup.workDir);
    p.start(program, args);
    ProgramRun r;
    if (!p.waitForStarted(10000))
        return r;
    p.write(setup.input);
    // Closing stdin gives the program an end of file; one that reads to the end would otherwise
    // wait until the limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // After a crash exitCode() means nothing, so -1 is reported instead.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

QString RunnerPath() {
    return QString::fromUtf8(Q7_RUNNER_PATH);
}

QString ToolFile(const QString& name) {
    return QFileInfo(RunnerPath()).absoluteDir().filePath(name);
}

ProgramRun RunRunner(QStringList args, const ProgramSetup& setup) {
    if (!args.contains("--rom"))
        args << "--rom" << ToolFile("Disp/H/Dv-128-K1.Q7Rom");
    return RunProgram(RunnerPath(), args, setup);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // A final line feed adds no empty line: "a\n" gives one entry, "a\n\nb" gives three.
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

void WriteBytes(const QString& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path.toStdString(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace q7e2e
