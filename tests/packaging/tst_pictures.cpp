// The windows' pictures as the program finds them among its compiled-in resources: present,
// of the size and depth the windows expect, and showing the spectacles motif on white.
#include <QColor>
#include <QImage>
#include <QtTest>

namespace {

// The motif's parts, told apart by colour: the blue lettering, the dark spectacle frames
// (the window icon's transparent corners read as transparent black, which is neither).
bool IsLetteringBlue(QColor c)
{
    return c.blue() > 180 && c.blue() - c.red() > 80 && c.blue() - c.green() > 60;
}

bool IsFrameDark(QColor c)
{
    return c.alpha() == 255 && c.red() < 70 && c.green() < 70 && c.blue() < 70;
}

// How many pixels of rows [top, bottom) are of the kind asked for.
int CountIn(const QImage& image, int top, int bottom, bool (*kind)(QColor))
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            count += kind(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

}  // namespace

class TestPictures : public QObject {
    Q_OBJECT

private slots:
    void motif_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("maxColours");  // 0: any number (true colour)
        QTest::addColumn<bool>("opaque");
        QTest::newRow("window icon") << QStringLiteral(":/ondrivel/ondrivel32.png") << 32 << 16 << false;
        QTest::newRow("About box picture") << QStringLiteral(":/ondrivel/about64.png") << 64 << 0 << true;
    }

    void motif()
    {
        QFETCH(QString, resource);
        QFETCH(int, size);
        QFETCH(int, maxColours);
        QFETCH(bool, opaque);

        const QImage image(resource);
        QVERIFY2(!image.isNull(), qPrintable(resource + QStringLiteral(" is not compiled in")));
        QCOMPARE(image.size(), QSize(size, size));
        if (maxColours > 0) {
            QCOMPARE(image.format(), QImage::Format_Indexed8);
            QVERIFY(image.colorCount() <= maxColours);
        }
        QCOMPARE(!image.hasAlphaChannel(), opaque);

        // White behind the motif, in the band between lettering and spectacles (the palette
        // of the window icon may round white down by a step).
        const QColor background = image.pixelColor(size / 2, size * 5 / 16);
        QVERIFY2(background.red() >= 250 && background.green() >= 250 && background.blue() >= 250,
                 qPrintable(background.name()));
        // Lettering in the top and bottom quarter, the spectacles' frames in the middle half.
        QVERIFY(CountIn(image, 0, size / 4, IsLetteringBlue) > size / 2);
        QVERIFY(CountIn(image, size * 3 / 4, size, IsLetteringBlue) > size / 2);
        QCOMPARE(CountIn(image, size / 4, size * 3 / 4, IsLetteringBlue), 0);
        QVERIFY(CountIn(image, size / 4, size * 3 / 4, IsFrameDark) > size);
        QCOMPARE(CountIn(image, 0, size / 4, IsFrameDark), 0);
    }

    // The window icon's other sizes; 16 pixels, too small for lettering, is drawn without
    // it: dark frames in the middle half, no lettering anywhere.
    void iconSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("lettering");
        QTest::newRow("16") << 16 << false;
        QTest::newRow("48") << 48 << true;
        QTest::newRow("64") << 64 << true;
        QTest::newRow("128") << 128 << true;
    }

    void iconSizes()
    {
        QFETCH(int, size);
        QFETCH(bool, lettering);
        const QImage image(QStringLiteral(":/ondrivel/ondrivel%1.png").arg(size));
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(CountIn(image, 0, size, IsLetteringBlue) > size / 2, lettering);
        QVERIFY(CountIn(image, size / 4, size * 3 / 4, IsFrameDark) > size);
        QCOMPARE(CountIn(image, 0, size / 4, IsFrameDark), 0);
        QCOMPARE(CountIn(image, size * 3 / 4, size, IsFrameDark), 0);
    }
};

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
