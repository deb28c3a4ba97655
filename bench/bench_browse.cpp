// Benchmark of the file list: filling it with a folder of 100,000 files.
#include "browse/file_list_box.h"
#include "offscreen_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kFileCount = 100'000;

// A folder with kFileCount empty files of mixed case and length, and an empty folder beside
// it; both are removed at exit.
class TBenchFolders {
public:
    TBenchFolders()
    {
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/ondrivel-bench-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return;
        m_root = pattern;
        ::mkdir(Big().constData(), 0755);
        ::mkdir(Empty().constData(), 0755);
        const int dirFd = ::open(Big().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < kFileCount && dirFd >= 0; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "%s Track %06d.txt", i % 3 ? "song" : "Riff", (i * 7919) % kFileCount);
            const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        if (dirFd >= 0)
            ::close(dirFd);
    }
    ~TBenchFolders()
    {
        if (m_root.isEmpty())
            return;
        if (DIR* dir = ::opendir(Big().constData())) {
            while (const dirent* entry = ::readdir(dir)) {
                if (entry->d_name[0] != '.')
                    ::unlinkat(::dirfd(dir), entry->d_name, 0);
            }
            ::closedir(dir);
        }
        ::rmdir(Big().constData());
        ::rmdir(Empty().constData());
        ::rmdir(m_root.constData());
    }
    TBenchFolders(const TBenchFolders&) = delete;
    TBenchFolders& operator=(const TBenchFolders&) = delete;

    bool IsValid() const { return !m_root.isEmpty(); }
    QByteArray Big() const { return m_root + "/big"; }
    QByteArray Empty() const { return m_root + "/empty"; }

private:
    QByteArray m_root;
};

const TBenchFolders& Folders()
{
    static const TBenchFolders folders;
    return folders;
}

// From an empty folder to the big one: read, sort, reset the model, lay out and paint the
// list once, as a user sees it.
void BM_FillFileList(benchmark::State& state)
{
    const TBenchFolders& folders = Folders();
    if (!folders.IsValid()) {
        state.SkipWithError("cannot make the benchmark folder");
        return;
    }
    TFileListBox list;
    list.resize(300, 400);
    list.show();
    for (auto _ : state) {
        state.PauseTiming();
        list.SetDirectory(folders.Empty());
        QApplication::processEvents();
        state.ResumeTiming();
        list.SetDirectory(folders.Big());
        list.doItemsLayout();
        list.repaint();
        benchmark::DoNotOptimize(list.model()->rowCount());
    }
    if (list.Items().size() != kFileCount + 2)
        state.SkipWithError("the list does not hold every file");
    state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_FillFileList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
