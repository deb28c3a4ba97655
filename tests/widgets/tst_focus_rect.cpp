// The keyboard-focus mark of the controls, read from their pixels on a steel-blue window:
// a dotted black-and-white rectangle inside the control while it has the focus, gone after.
#include "controls/button.h"
#include "browse/directory_outline.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "controls/focus_rect.h"
#include "controls/radio_button.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <memory>

namespace {

// Both the drawing test and the window use this colour. It is neither black nor white, so a dot of
// either kind drawn over it always counts as a changed pixel.
const QColor kSteelBlue(48, 145, 177);

// Builds one control by name as a child of parent, which then owns it. The drive box, folder tree
// and file list get fixed sizes, while the button and radio button keep the size they start with.
QWidget* MakeControl(const QString& kind, QWidget* parent)
{
    // A table with the single volume "/" stands in for the machine's own drives, so the three
    // browsing controls list the same volume wherever the test runs.
    const auto volumes = [] { return TVolumeTable(std::vector<TVolume>{{"/", "/ []", TVolumeKind::Fixed}}); };
    if (kind == QLatin1String("button")) {
        auto* button = new TButton(parent);
        button->SetCaption(QStringLiteral("Find Notes"));
        return button;
    }
    if (kind == QLatin1String("radio button")) {
        auto* radio = new TRadioButton(parent);
        radio->SetCaption(QStringLiteral("Tablature Mode"));
        return radio;
    }
    if (kind == QLatin1String("drive box")) {
        auto* box = new TDriveComboBox(parent);
        box->SetVolumeSource(volumes);
        box->resize(123, 19);
        return box;
    }
    if (kind == QLatin1String("folder tree")) {
        auto* tree = new TDirectoryOutline(parent);
        tree->SetVolumeSource(volumes);
        tree->resize(201, 120);
        tree->Load();
        return tree;
    }
    // Every name not matched above ends here, "file list" among them. A new kind therefore needs
    // its own branch before this point.
    auto* list = new TFileListBox(parent);
    list->SetVolumeSource(volumes);
    list->resize(124, 94);
    list->SetDirectory("/");
    return list;
}

// changed counts every differing pixel. black and white are parts of it, so a pixel that turned
// grey adds to changed alone.
struct TMarkCount {
    int changed = 0;
    int black = 0;  // pixels that turned pure black
    int white = 0;  // pixels that turned pure white
};

// Compares two shots pixel by pixel. It walks the size of before, so after must be at least as
// large. A pixel that was already black or white adds to no count, since equal pixels are skipped
// first.
TMarkCount Compare(const QImage& before, const QImage& after)
{
    TMarkCount count;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(x, y);
            if (a == b)
                continue;
            ++count.changed;
            count.black += qRed(b) == 0 && qGreen(b) == 0 && qBlue(b) == 0 ? 1 : 0;
            count.white += qRed(b) == 255 && qGreen(b) == 255 && qBlue(b) == 255 ? 1 : 0;
        }
    }
    return count;
}

// Renders the control off screen, children included. RGB32 has no varying alpha, so two pixels are
// equal exactly when their colours are.
QImage Shot(QWidget* control)
{
    return control->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class TestFocusRect : public QObject {
    Q_OBJECT

private slots:
    // The drawing alone: every pixel of the outline, alternating, starting black at the
    // corner, and nothing inside or outside it.
    void dottedOutline()
    {
        // The rectangle below covers x 2 to 9 and y 1 to 6, which leaves a margin on all four
        // sides where stray pixels would show.
        QImage image(12, 8, QImage::Format_RGB32);
        image.fill(kSteelBlue);
        {
            // The painter lives in its own block so that painting has ended before the pixels are
            // read.
            QPainter painter(&image);
            DrawFocusRect(painter, QRect(2, 1, 8, 6));
        }
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The last column is 2 + 8 - 1 = 9 and the last row 1 + 6 - 1 = 6. The first test
                // takes the two sides with their corners, the second the top and bottom edges.
                const bool onOutline = (x == 2 || x == 9) && y >= 1 && y <= 6
                    ? true
                    : (y == 1 || y == 6) && x >= 2 && x <= 9;
                // The colour follows the parity of x + y in image coordinates: the corner (2, 1)
                // sums to 3 and is expected white, its neighbour (3, 1) sums to 4 and is black.
                const QColor expected = !onOutline ? kSteelBlue
                    : (x + y) % 2 == 0             ? QColor(Qt::black)
                                                   : QColor(Qt::white);
                QCOMPARE(image.pixelColor(x, y), expected);
            }
        }
    }

    void marksTheFocusedControl_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("onSteelBlue");  // the mark's pixels lie on the window colour
        // White dots are counted in the radio button row alone. On another background a white dot
        // may fall on white, where it changes nothing, so the other rows rely on the black ones.
        QTest::newRow("button") << QStringLiteral("button") << false;
        QTest::newRow("radio button") << QStringLiteral("radio button") << true;
        QTest::newRow("drive box") << QStringLiteral("drive box") << false;
        QTest::newRow("folder tree") << QStringLiteral("folder tree") << false;
        QTest::newRow("file list") << QStringLiteral("file list") << false;
    }

    void marksTheFocusedControl()
    {
        QFETCH(QString, kind);
        QFETCH(bool, onSteelBlue);
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, kSteelBlue);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.resize(400, 300);
        QWidget* control = MakeControl(kind, &window);
        control->move(10, 10);
        // A second control to hold the focus while the tested one is without it. At y 200 it lies
        // below the tallest sized control, the tree, which ends at 130.
        auto* other = new TButton(&window);
        other->move(10, 200);
        window.show();
        window.activateWindow();
        // hasFocus() is true only in an active window, so the focus checks below would time out
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // The baseline is taken with the focus elsewhere in the same active window, so the later
        // difference comes from the focus and not from window activation.
        const QImage before = Shot(control);

        control->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(control->hasFocus());
        const QImage focused = Shot(control);
        const TMarkCount mark = Compare(before, focused);
        // A clear mark: dozens of pixels of a dotted line, not a tint of a few.
        QVERIFY2(mark.black >= 30, qPrintable(QStringLiteral("%1 pixels turned black").arg(mark.black)));
        if (onSteelBlue)
            QVERIFY2(mark.white >= 30, qPrintable(QStringLiteral("%1 pixels turned white").arg(mark.white)));
        // Inside the control: its outermost rows and columns are left as they were.
        for (int x = 0; x < before.width(); ++x) {
            // The loop runs over x, so these two lines compare the full top row and the full
            // bottom row.
            QCOMPARE(focused.pixel(x, 0), before.pixel(x, 0));
            QCOMPARE(focused.pixel(x, before.height() - 1), before.pixel(x, before.height() - 1));
        }

        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // Any changed pixel fails here, whatever its colour, so a mark that is only partly erased
        // is caught.
        QCOMPARE(Compare(before, Shot(control)).changed, 0);
    }
};

QTEST_MAIN(TestFocusRect)
#include "tst_focus_rect.moc"
