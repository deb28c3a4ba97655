// Shared by the program's tests: starting the program as main() does, answering the modal
// boxes it shows as a person would (modal_watcher.h), and reading the view's colours.
#pragma once

#include "Unit1.h"
#include "Unit2.h"
#include "platform/application.h"
#include "text_view/rich_edit.h"
#include "start_up.h"
#include "../modal_watcher.h"
#include "../quiet_platform.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

// Writes a file into the test's folder and gives its path as the loader takes it.
inline QByteArray WriteTestFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return QFile::encodeName(path);
}

// The colour of every character of the view: t staff-line teal, n note khaki, s silver,
// ? anything else. "e|-12-|" CR LF marked by Find Notes reads "tttnntttt".
inline QString ColourMask()
{
    const TDocument& document = Form1->RichEdit1->Document();
    QString mask;
    for (TCharPos pos = 0; pos < document.Length(); ++pos) {
        const TColor colour = document.AttributesAt(pos).Color;
        mask += colour == clTabLine ? u't' : colour == clNote ? u'n' : colour == clSilver ? u's' : u'?';
    }
    return mask;
}

// The program as main() builds it (the same start-up routine): arguments, title, the main
// window and the About box.
class TProgram {
public:
    explicit TProgram(const std::vector<QByteArray>& arguments = {})
    {
        QuietOffscreenNotices();
        m_storage.push_back(QByteArray("ondrivel"));
        for (const QByteArray& argument : arguments)
            m_storage.push_back(argument);
        for (QByteArray& argument : m_storage)
            m_argv.push_back(argument.data());
        m_argv.push_back(nullptr);
        StartProgram(*Application, int(m_storage.size()), m_argv.data());
    }
    ~TProgram() { EndProgram(); }
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

private:
    std::vector<QByteArray> m_storage;
    std::vector<char*> m_argv;
};

// The test's QApplication with the one TApplication object of the program.
#define ONDRIVEL_APP_TEST_MAIN(TestClass)                                                                         \
    int main(int argc, char* argv[])                                                                              \
    {                                                                                                             \
        QApplication app(argc, argv);                                                                             \
        TApplication application;                                                                                 \
        TestClass test;                                                                                           \
        return QTest::qExec(&test, argc, argv);                                                                   \
    }
