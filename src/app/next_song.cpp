// The next song: a walk over the file list's entries to the next file.
#include "next_song.h"

#include "Unit1.h"
#include "browse/file_list_box.h"
#include "files/dir_listing.h"

#include <filesystem>
#include <system_error>

namespace {

// The path with "." and ".." steps and doubled slashes taken out, as bytes; a relative path
// is taken from folder.
QByteArray NormalPath(const QByteArray& path, const QByteArray& folder)
{
    std::filesystem::path full(path.toStdString());
    // An absolute path ignores the folder. With the folder "/songs", "../tabs/./a.txt" becomes
    // "/tabs/a.txt".
    if (full.is_relative())
        full = std::filesystem::path(folder.toStdString()) / full;
    // The normalising works on the text alone: the file need not exist, and symbolic links are not
    // followed, so two routes to one file through a link compare as different.
    return QByteArray::fromStdString(full.lexically_normal().string());
}

QByteArray CurrentFolderBytes()
{
    std::error_code error;
    // The error_code form reports a failure without throwing; the result is then empty.
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? QByteArray() : QByteArray::fromStdString(folder.string());
}

}  // namespace

// The current folder is taken once, here, so that a relative path still resolves against it if the
// program's current folder changes later.
TNextSong::TNextSong(TForm1& form, std::function<QByteArray()> shownFile)
    : Next(&form, QStringLiteral("Next File"), {QStringLiteral("Alt+Down")}, TActionScope::Window),
      Previous(&form, QStringLiteral("Previous File"), {QStringLiteral("Alt+Up")}, TActionScope::Window),
      m_form(form),
      m_shownFile(std::move(shownFile)),
      m_startFolder(CurrentFolderBytes())
{
    Next.OnExecute = [this](QObject*) { Step(1); };
    Previous.OnExecute = [this](QObject*) { Step(-1); };
}

int TNextSong::RowOfShownFile() const
{
    const QByteArray shown = m_shownFile();
    if (shown.isEmpty())
        return -1;
    const TFileListBox* list = m_form.FileListBox1;
    const QByteArray target = NormalPath(shown, m_startFolder);
    for (int row = 0; row < list->ItemCount(); ++row) {
        // List entries are bare names, so each is joined to the list's folder before both sides
        // are compared in normal form.
        if (!list->ItemIsFolder(row) && NormalPath(JoinPath(list->Directory(), list->ItemBytes(row)), {}) == target)
            return row;
    }
    return -1;
}

void TNextSong::Step(int direction)
{
    TFileListBox* list = m_form.FileListBox1;
    // A selected row wins over the shown file, even if the two differ.
    int from = list->ItemIndex();
    if (from < 0)
        from = RowOfShownFile();
    if (from < 0 && direction < 0)
        return;
    // With nothing found, from is -1 and Next begins at row 0. From row 3 with a folder at row 2,
    // Previous passes over it and takes row 1 if that is a file.
    for (int row = from + direction; row >= 0 && row < list->ItemCount(); row += direction) {
        if (list->ItemIsFolder(row))
            continue;
        // The selection moves first because the click handler reads the file name from the list.
        list->SetItemIndex(row);
        if (list->OnClick)
            list->OnClick(list);
        return;
    }
}
