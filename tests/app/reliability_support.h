// Helpers of the reliability tests: a temp tree with the program started on it, files made
// from raw bytes and raw names, the process's memory figures, deep trees past PATH_MAX, and
// running the test binary as a child process.
#pragma once

#include "../temp_tree.h"
#include "decoding.h"
#include "files/display_name.h"
#include "browse/file_list_box.h"
#include "program_fixture.h"
#include "controls/status_bar.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace reliability {

// Writes a file at a path given as raw bytes (any name the file system takes).
inline bool WriteBytes(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (wrote <= 0)
            break;
        done += wrote;
    }
    ::close(fd);
    return done == bytes.size();
}

// Appends the same block count times; for files of hundreds of megabytes.
inline bool WriteRepeated(const QByteArray& path, const QByteArray& block, qint64 count)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (qint64 i = 0; ok && i < count; ++i)
        ok = ::write(fd, block.constData(), std::size_t(block.size())) == block.size();
    ::close(fd);
    return ok;
}

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM", "VmSize"), or -1.
inline qint64 StatusKb(const char* key)
{
    FILE* file = std::fopen("/proc/self/status", "re");
    if (!file)
        return -1;
    char line[256];
    qint64 value = -1;
    const std::size_t length = std::strlen(key);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, key, length) == 0 && line[length] == ':') {
            value = std::atoll(line + length + 1);
            break;
        }
    }
    std::fclose(file);
    return value;
}

// Makes VmHWM start again from the present VmRSS (Linux 4.0 and later).
inline bool ResetPeakMemory()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return ok;
}

// Makes a chain of depth folders, each named by name(level), under the folder open as fd,
// going down with openat so that no full path is ever used; returns the depth reached.
template <typename TNamer>
int MakeChain(int fd, int depth, TNamer name)
{
    int made = 0;
    int current = ::dup(fd);
    while (made < depth && current >= 0) {
        const QByteArray next = name(made);
        if (::mkdirat(current, next.constData(), 0755) != 0)
            break;
        const int child = ::openat(current, next.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        current = child;
        ++made;
    }
    if (current >= 0)
        ::close(current);
    return made;
}

// What a child run of this test binary did.
struct TChildRun {
    bool started = false;
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// Runs the test binary again with only the child test function selected. The environment
// variable ONDRIVEL_RELIABILITY_CHILD makes main run the child tests instead of the usual
// ones. prefix, when not empty, is a program (and its arguments) the binary is run through.
inline TChildRun RunChild(const QString& function, const QStringList& prefix, const QProcessEnvironment& extra,
                          const QString& folder)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ONDRIVEL_RELIABILITY_CHILD"), QStringLiteral("1"));
    for (const QString& key : extra.keys())
        environment.insert(key, extra.value(key));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments = prefix;
    arguments << QCoreApplication::applicationFilePath() << function;
    process.start(arguments.takeFirst(), arguments);
    TChildRun run;
    run.started = process.waitForStarted(30000);
    // A bound for a child that hangs; CTest's timeout is the last resort.
    run.finished = run.started && process.waitForFinished(240000);
    if (!run.finished)
        process.kill();
    run.exitCode = run.finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

inline TRichEdit* View()
{
    return Form1->RichEdit1;
}

inline QString StatusText()
{
    return Form1->StatusBar1->Panels(0).Text();
}

// Clicks an entry of the file list as a person would: scrolled into sight, pressed and
// released on its row.
inline void ClickEntry(TFileListBox* list, const QByteArray& bytes)
{
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        if (list->ItemBytes(row) != bytes)
            continue;
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        return;
    }
    QFAIL(qPrintable(QStringLiteral("no entry %1 in the list").arg(DisplayName(bytes))));
}

// A test object with a temp tree of its own and the program started anew by each test;
// the process's current folder is put back after every test.
class TFolderFixture : public QObject {
protected:
    TFolderFixture() : m_startFolder(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~TFolderFixture() override
    {
        if (m_startFolder >= 0)
            ::close(m_startFolder);
    }

    QByteArray PathOf(const QByteArray& name) const { return m_tree.Path() + '/' + name; }

    QByteArray Make(const QByteArray& name, const QByteArray& bytes)
    {
        const QByteArray path = PathOf(name);
        if (!WriteBytes(path, bytes))
            qFatal("cannot write %s", path.constData());
        return path;
    }

    void Start(const std::vector<QByteArray>& arguments = {})
    {
        m_program.reset();
        m_program = std::make_unique<TProgram>(arguments);
    }

    // For each test's cleanup.
    bool Finish()
    {
        m_program.reset();
        return m_startFolder < 0 || ::fchdir(m_startFolder) == 0;
    }

    TTempTree m_tree;

private:
    std::unique_ptr<TProgram> m_program;
    int m_startFolder = -1;
};

}  // namespace reliability
