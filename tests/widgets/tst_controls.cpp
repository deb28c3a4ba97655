// Tests of the simple controls and the forms: radio-button rules, the align layout at the
// main window's design sizes, splitters under real mouse events, the status bar, the
// progress bar, buttons and the keyboard rules.
#include "platform/application.h"
#include "controls/button.h"
#include "controls/colour_map.h"
#include "controls/form.h"
#include "controls/label.h"
#include "controls/panel.h"
#include "controls/progress_bar.h"
#include "controls/radio_button.h"
#include "controls/splitter.h"
#include "controls/status_bar.h"
#include "../quiet_platform.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

// A form built like the main window's lower part: a client view above the bottom panel,
// its splitter and the status bar, and in the bottom panel the folder-tree column, the
// file-list column and the command panel with their splitters. Stand-ins take the place of
// the view, the tree, the list and the drive box.
struct TMainLikeForm {
    // The only widget held by value. The others are heap children of this form or of its panels,
    // so destroying the form deletes them through Qt's parent ownership, and the raw pointers
    // below must not be deleted by hand.
    TForm form;
    QWidget* view;
    TStatusBar* statusBar;
    TPanel* panel1;
    TSplitter* splitter1;
    QWidget* tree;
    TSplitter* splitter2;
    TPanel* panel4;
    QWidget* list;
    TPanel* panel5;
    QWidget* drive;
    TSplitter* splitter3;
    TPanel* panel2;
    TProgressBar* progress;
    TButton* button3;

    // Makes a plain QWidget, which has no alignment member of its own, so the free function
    // SetAlign attaches the alignment. The object name matters: the data-driven tests find their
    // widget by that string.
    static QWidget* StandIn(QWidget* parent, const char* name, QRect bounds, TAlign align)
    {
        auto* widget = new QWidget(parent);
        widget->setObjectName(QLatin1String(name));
        widget->setGeometry(bounds);
        widget->setFocusPolicy(Qt::StrongFocus);
        SetAlign(widget, align);
        return widget;
    }

    // The counterpart of StandIn for the real controls, going through their own SetBounds and
    // SetAlign. T needs a constructor taking the parent widget.
    template <class T>
    static T* Make(QWidget* parent, const char* name, QRect bounds, TAlign align)
    {
        auto* control = new T(parent);
        control->setObjectName(QLatin1String(name));
        control->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
        control->SetAlign(align);
        return control;
    }

    // Builds the tree from the outside in, parents before children. The bounds are relative to
    // each parent's inner area without its margin, and the layout then shifts the aligned
    // controls: the view is given at 0,0 and ends up at 10,10.
    TMainLikeForm()
    {
        // This colour shows through the command panel too, and splitterPatternResizesOnRelease
        // compares pixels with the same value. Change both together.
        form.SetColor(0x00B19130);
        form.SetBorderWidth(10);
        // Less the margin of 10 on every side this leaves 588 x 419. The heights below fill it
        // exactly: view 267, splitter 5, panel 128 and status bar 19 add up to 419.
        form.SetClientSize(608, 439);
        view = StandIn(&form, "view", {0, 0, 588, 267}, TAlign::alClient);
        statusBar = Make<TStatusBar>(&form, "statusBar", {0, 400, 588, 19}, TAlign::alBottom);
        statusBar->AddPanel().SetWidth(438);
        statusBar->AddPanel().SetWidth(50);
        panel1 = Make<TPanel>(&form, "panel1", {0, 272, 588, 128}, TAlign::alBottom);
        panel1->SetBevelInner(TBevelCut::bvLowered);
        panel1->SetBorderStyle(TBorderStyle::bsSingle);
        splitter1 = Make<TSplitter>(&form, "splitter1", {0, 267, 588, 5}, TAlign::alBottom);
        splitter1->SetResizeStyle(TResizeStyle::rsPattern);

        // The five columns fill the panel's inner width exactly: 201 + 3 + 126 + 3 + 247 = 580,
        // which is 588 less 4 pixels on each side.
        tree = StandIn(panel1, "tree", {2, 2, 201, 120}, TAlign::alLeft);
        splitter2 = Make<TSplitter>(panel1, "splitter2", {203, 2, 3, 120}, TAlign::alLeft);
        // The one splitter that resizes while the mouse moves. The other two draw a pattern bar
        // and resize on release, so the tests choose their splitter by this difference.
        splitter2->SetResizeStyle(TResizeStyle::rsUpdate);
        panel4 = Make<TPanel>(panel1, "panel4", {206, 2, 126, 120}, TAlign::alLeft);
        // The column keeps its outer bevel of one pixel, so 124 x 118 is left inside its 126 x
        // 120, shared by the list (94 high) and panel5 (24 high).
        list = StandIn(panel4, "list", {1, 1, 124, 94}, TAlign::alClient);
        panel5 = Make<TPanel>(panel4, "panel5", {1, 95, 124, 24}, TAlign::alBottom);
        panel5->SetBevelOuter(TBevelCut::bvNone);
        drive = StandIn(panel5, "drive", {2, 3, 123, 19}, TAlign::alNone);
        splitter3 = Make<TSplitter>(panel1, "splitter3", {332, 2, 3, 120}, TAlign::alLeft);
        splitter3->SetResizeStyle(TResizeStyle::rsPattern);
        panel2 = Make<TPanel>(panel1, "panel2", {335, 2, 247, 120}, TAlign::alClient);
        // Without a bevel the children start at 0,0, so the progress bar gets the full 247 pixels
        // and ends at 105 + 15 = 120, the panel's height.
        panel2->SetBevelOuter(TBevelCut::bvNone);
        progress = Make<TProgressBar>(panel2, "progress", {0, 105, 247, 15}, TAlign::alBottom);
        button3 = Make<TButton>(panel2, "button3", {0, 0, 75, 25}, TAlign::alNone);
        button3->SetCaption(QStringLiteral("About"));
    }

    // The mouse and key helpers need a window that is really on screen, so tests that send input
    // call this first and stop if it returns false.
    bool ShowAndWait()
    {
        form.Show();
        return QTest::qWaitForWindowExposed(&form);
    }

    // QWidget::windowHandle is null until the native window exists, so use this only after
    // ShowAndWait.
    QWindow* Window() { return form.windowHandle(); }
    // Gives window coordinates, valid only until the next layout change. A test that drags a
    // splitter twice has to ask again once the splitter has moved.
    QPoint CentreOf(QWidget* control) { return control->mapTo(&form, control->rect().center()); }
};

// Sends movement only, with no press or release, so a test can check the state in the middle of a
// drag. Both points are in window coordinates.
void MoveMouse(QWindow* window, QPoint from, QPoint to)
{
    // Through a point halfway, as a hand moves.
    QTest::mouseMove(window, (from + to) / 2);
    QTest::mouseMove(window, to);
}

// A complete drag from press to release. Events go to the window and not to a widget, so Qt finds
// the receiver by position just as it does for a real mouse.
void Drag(QWindow* window, QPoint from, QPoint to)
{
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    MoveMouse(window, from, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
}

}  // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row,
// with init before and cleanup after every row. Each test builds its own form on the stack, so no
// widget state passes from one row to the next.
class TestControls : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void radioButtonChecked_data();
    void radioButtonChecked();

    void alignLayout_data();
    void alignLayout();

    void splitterDragSizes_data();
    void splitterDragSizes();
    void splitterDragsCollapsedOpen();
    void splitterUpdateResizesLive();
    void splitterPatternResizesOnRelease();
    void splitterEscEndsDrag_data();
    void splitterEscEndsDrag();
    void splitterCursors();

    void statusBarCutsTextAtPanelEdge();
    void progressBarStepIt_data();
    void progressBarStepIt();
    void progressBarPaintsAtOnce();

    void buttonDisabledTakesNoInput();
    void buttonCaptionHasNoAccelerator();
    void defaultButtonTakesEnter();
    void arrowKeysMoveFocus_data();
    void arrowKeysMoveFocus();
    void tabOrderEntersRadioGroupAtCheckedButton();

    void labelWordWrapFollowsText();
    void formScreenCentreFirstShowOnly();
    void dialogFormHasFixedSize();
    void formTakesDroppedFileOnlyWithHandler();

private:
    // Created anew for every row, because it remembers the main form: the first form created takes
    // that role, as dialogFormHasFixedSize checks.
    std::unique_ptr<TApplication> m_app;
};

// Runs before any form exists, so the forms of a test find the application object in place.
void TestControls::init()
{
    QuietOffscreenNotices();
    m_app = std::make_unique<TApplication>();
    m_app->SetTitle(QStringLiteral("Ondrivel V1.0"));
}

// The test function has returned by now, also after a failed check, so its local forms are already
// destroyed when the application object goes.
void TestControls::cleanup()
{
    m_app.reset();
}

// --- Radio buttons ---------------------------------------------------------------------

enum TRadioAction {
    // The data rows carry these values as int and the test casts them back. The Set values and
    // ApplyDefaults go through the property; the Click and Space values send input events to the
    // window.
    SetFirstTrue,
    SetFirstFalse,
    SetSecondTrue,
    ApplyDefaults,
    ClickFirst,
    ClickSecond,
    SpaceOnSecond
};

void TestControls::radioButtonChecked_data()
{
    QTest::addColumn<bool>("first");  // RadioButton1 checked at the start
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("firstAfter");
    QTest::addColumn<bool>("secondAfter");
    QTest::addColumn<int>("firstClicks");
    QTest::addColumn<int>("secondClicks");
    // The click counts cover the action alone. Here the second button becomes checked and fires
    // once, while the first is unchecked by that and fires nothing.
    QTest::newRow("check the unchecked one") << true << int(SetSecondTrue) << false << true << 0 << 1;
    QTest::newRow("check the checked one: nothing") << true << int(SetFirstTrue) << true << false << 0 << 0;
    QTest::newRow("uncheck: fires nothing") << true << int(SetFirstFalse) << false << false << 0 << 0;
    // In both defaults rows exactly one click is expected, on the first button, whichever button
    // was checked at the start.
    QTest::newRow("defaults sequence in Tablature Mode") << true << int(ApplyDefaults) << true << false << 1 << 0;
    QTest::newRow("defaults sequence in Text Viewer Mode") << false << int(ApplyDefaults) << true << false << 1 << 0;
    QTest::newRow("user clicks the checked one") << true << int(ClickFirst) << true << false << 0 << 0;
    QTest::newRow("user clicks the other one") << true << int(ClickSecond) << false << true << 0 << 1;
    QTest::newRow("user clicks back") << false << int(ClickFirst) << true << false << 1 << 0;
    QTest::newRow("Space on the focused other one") << true << int(SpaceOnSecond) << false << true << 0 << 1;
}

void TestControls::radioButtonChecked()
{
    QFETCH(bool, first);
    QFETCH(int, action);
    QFETCH(bool, firstAfter);
    QFETCH(bool, secondAfter);
    QFETCH(int, firstClicks);
    QFETCH(int, secondClicks);

    TForm form;
    form.SetClientSize(200, 100);
    // These controls are local variables declared after the form, so they are destroyed before it
    // and leave its child list. Declared the other way round, the form would try to delete objects
    // on the stack.
    TPanel panel3(&form);
    panel3.SetBounds(8, 8, 105, 33);
    TRadioButton radio1(&panel3);
    radio1.SetBounds(0, 0, 105, 17);
    radio1.SetCaption(QStringLiteral("Tablature Mode"));
    TRadioButton radio2(&panel3);
    radio2.SetBounds(0, 16, 105, 17);
    radio2.SetCaption(QStringLiteral("Text Viewer Mode"));
    (first ? radio1 : radio2).SetChecked(true);

    // The starting check was made before the handlers are attached, so it is not counted.
    int clicks1 = 0;
    int clicks2 = 0;
    // Collects what the handlers see at the moment they run: the sender is right, its button is
    // already checked and the other already unchecked. It is tested at the end and stays true if
    // no handler ran.
    bool othersUncheckedFirst = true;
    radio1.OnClick = [&](QObject* sender) {
        ++clicks1;
        othersUncheckedFirst = othersUncheckedFirst && sender == &radio1 && radio1.Checked() && !radio2.Checked();
    };
    radio2.OnClick = [&](QObject* sender) {
        ++clicks2;
        othersUncheckedFirst = othersUncheckedFirst && sender == &radio2 && radio2.Checked() && !radio1.Checked();
    };
    form.Show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The point 6,8 is in the button's own coordinates, near its left edge and halfway down its 17
    // pixels, and is then mapped to the window.
    const auto clickAt = [&](TRadioButton& radio) {
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, radio.mapTo(&form, QPoint(6, 8)));
    };
    switch (TRadioAction(action)) {
    case SetFirstTrue:
        radio1.SetChecked(true);
        break;
    case SetFirstFalse:
        radio1.SetChecked(false);
        break;
    case SetSecondTrue:
        radio2.SetChecked(true);
        break;
    case ApplyDefaults:
        // With the first button checked, this line unchecks it silently and the next one checks it
        // again and fires. With the second checked, this line changes nothing and the next one
        // moves the check over and fires. The third call finds the second button unchecked either
        // way.
        radio1.SetChecked(false);
        radio1.SetChecked(true);
        radio2.SetChecked(false);
        break;
    case ClickFirst:
        clickAt(radio1);
        break;
    case ClickSecond:
        clickAt(radio2);
        break;
    case SpaceOnSecond:
        // The focus reason matters: focus gained by the keyboard checks a radio button, focus
        // gained as if by the mouse must not. The next line confirms that no click has come yet,
        // so the one counted later belongs to Space.
        radio2.setFocus(Qt::MouseFocusReason);
        QCOMPARE(clicks2, 0);
        QTest::keyClick(form.windowHandle(), Qt::Key_Space);
        break;
    }
    QCOMPARE(radio1.Checked(), firstAfter);
    QCOMPARE(radio2.Checked(), secondAfter);
    QCOMPARE(clicks1, firstClicks);
    QCOMPARE(clicks2, secondClicks);
    QVERIFY(othersUncheckedFirst);
}

// --- Align layout ----------------------------------------------------------------------

void TestControls::alignLayout_data()
{
    // Rectangles in the parent's coordinates. Inside the form the 10-pixel margin comes
    // first; inside the bottom panel its sunken edge and two bevels (4 pixels).
    QTest::addColumn<QString>("control");
    // The widths and heights here equal those given in the TMainLikeForm constructor; only the
    // offsets of the parent's margin are added. A change there has to be carried over to these
    // rows.
    QTest::addColumn<QRect>("design");
    QTest::addColumn<QRect>("resized");  // after 100 wider and 50 taller
    // The client control takes what the others leave: 439 - 20 - 19 - 128 - 5 = 267 high, and 489
    // - 20 - 19 - 128 - 5 = 317 after the resize.
    QTest::newRow("view") << "view" << QRect(10, 10, 588, 267) << QRect(10, 10, 688, 317);
    QTest::newRow("splitter1") << "splitter1" << QRect(10, 277, 588, 5) << QRect(10, 327, 688, 5);
    QTest::newRow("panel1") << "panel1" << QRect(10, 282, 588, 128) << QRect(10, 332, 688, 128);
    QTest::newRow("status bar") << "statusBar" << QRect(10, 410, 588, 19) << QRect(10, 460, 688, 19);
    // The left-aligned controls keep their width when the form grows, and their height too, since
    // the bottom panel stays 128 high.
    QTest::newRow("tree") << "tree" << QRect(4, 4, 201, 120) << QRect(4, 4, 201, 120);
    QTest::newRow("splitter2") << "splitter2" << QRect(205, 4, 3, 120) << QRect(205, 4, 3, 120);
    QTest::newRow("panel4") << "panel4" << QRect(208, 4, 126, 120) << QRect(208, 4, 126, 120);
    QTest::newRow("splitter3") << "splitter3" << QRect(334, 4, 3, 120) << QRect(334, 4, 3, 120);
    // Takes all the extra width of the panel: 688 - 8 - 201 - 3 - 126 - 3 = 347.
    QTest::newRow("panel2") << "panel2" << QRect(337, 4, 247, 120) << QRect(337, 4, 347, 120);
    QTest::newRow("list") << "list" << QRect(1, 1, 124, 94) << QRect(1, 1, 124, 94);
    QTest::newRow("panel5") << "panel5" << QRect(1, 95, 124, 24) << QRect(1, 95, 124, 24);
    // An unaligned control keeps its given bounds exactly, without any margin added, and does not
    // follow its parent's size.
    QTest::newRow("drive box, not aligned") << "drive" << QRect(2, 3, 123, 19) << QRect(2, 3, 123, 19);
    QTest::newRow("progress bar") << "progress" << QRect(0, 105, 247, 15) << QRect(0, 105, 347, 15);
    QTest::newRow("button, not aligned") << "button3" << QRect(0, 0, 75, 25) << QRect(0, 0, 75, 25);
}

void TestControls::alignLayout()
{
    QFETCH(QString, control);
    QFETCH(QRect, design);
    QFETCH(QRect, resized);
    TMainLikeForm f;
    // Looks the widget up by object name, at any depth. A misspelt name in a row gives null and
    // fails on the next line.
    QWidget* widget = f.form.findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    // Placed already while the window is hidden, and unchanged by showing it.
    QCOMPARE(widget->geometry(), design);
    QVERIFY(f.ShowAndWait());
    QCOMPARE(widget->geometry(), design);
    f.form.SetClientSize(708, 489);
    // The new size may arrive only through the event loop, so this keeps processing events until
    // the width is there. The geometry is compared after that.
    QTRY_COMPARE(f.form.ClientWidth(), 708);
    QCOMPARE(widget->geometry(), resized);
}

// --- Splitters -------------------------------------------------------------------------

void TestControls::splitterDragSizes_data()
{
    QTest::addColumn<QString>("splitter");
    QTest::addColumn<int>("delta");  // mouse movement: down or right positive
    QTest::addColumn<int>("size");   // the resized control's size after release
    // The bottom panel starts 128 high; the area inside the margin is 419 high, of which
    // the status bar takes 19 and the splitter 5: the panel can grow to 365 (view 30).
    QTest::newRow("bottom panel down to 31") << "splitter1" << 97 << 31;
    // One pixel decides: 128 - 97 = 31 stays as it is, while 128 - 98 = 30 is not above the
    // minimum of 30 and becomes 0.
    QTest::newRow("bottom panel down to 30 collapses") << "splitter1" << 98 << 0;
    QTest::newRow("bottom panel far down collapses") << "splitter1" << 300 << 0;
    QTest::newRow("bottom panel up to the limit") << "splitter1" << -237 << 365;
    // The limit itself is 419 - 19 - 5 - 30 = 365, reached at 237 pixels up. Any movement beyond
    // that must change nothing more.
    QTest::newRow("bottom panel up past the limit") << "splitter1" << -238 << 365;
    QTest::newRow("bottom panel far up") << "splitter1" << -1000 << 365;
    // The tree starts 201 wide; inside the panel 580 wide the splitters take 3 each and the
    // file column 126, so the tree can grow to 418 (command panel 30).
    QTest::newRow("tree wider") << "splitter2" << 40 << 241;
    QTest::newRow("tree to the limit") << "splitter2" << 1000 << 418;
    // The same one-pixel edge as for the bottom panel: 201 - 170 = 31 stays, 201 - 171 = 30
    // collapses.
    QTest::newRow("tree to 31") << "splitter2" << -170 << 31;
    QTest::newRow("tree to 30 collapses") << "splitter2" << -171 << 0;
    QTest::newRow("file column narrower") << "splitter3" << -50 << 76;
    // Here the tree's 201 pixels are the fixed part: 580 - 201 - 3 - 3 - 30 = 343.
    QTest::newRow("file column to the limit") << "splitter3" << 1000 << 343;
    // 126 - 100 = 26 is below the minimum, so the column closes completely and does not stop at
    // 30.
    QTest::newRow("file column collapses") << "splitter3" << -100 << 0;
}

void TestControls::splitterDragSizes()
{
    QFETCH(QString, splitter);
    QFETCH(int, delta);
    QFETCH(int, size);
    TMainLikeForm f;
    QVERIFY(f.ShowAndWait());
    auto* bar = f.form.findChild<TSplitter*>(splitter);
    // The splitter works out by itself which neighbour it resizes: the bottom panel, the tree or
    // the file column. The test asks for it and never names it.
    QWidget* resized = bar->ResizedControl();
    QVERIFY(resized != nullptr);
    // Only splitter1 is aligned to the bottom. It moves vertically and takes its room from the
    // view; the other two move sideways and take theirs from panel2.
    const bool vertical = bar->Align() == TAlign::alBottom;
    const QRect clientBefore = vertical ? f.view->geometry() : f.panel2->geometry();
    const int sizeBefore = vertical ? resized->height() : resized->width();
    const QPoint from = f.CentreOf(bar);
    Drag(f.Window(), from, from + (vertical ? QPoint(0, delta) : QPoint(delta, 0)));
    QCOMPARE(vertical ? resized->height() : resized->width(), size);
    // The client control on the other side takes up the difference.
    const QRect clientAfter = vertical ? f.view->geometry() : f.panel2->geometry();
    const int clientChange = vertical ? clientAfter.height() - clientBefore.height()
                                      : clientAfter.width() - clientBefore.width();
    // Shrinking one side must grow the other by the same amount. For the row with 97 down the
    // panel goes from 128 to 31 and the view from 267 to 364, which is 97 more.
    QCOMPARE(clientChange, sizeBefore - size);
    QVERIFY((vertical ? clientAfter.height() : clientAfter.width()) >= 30);
    // The release must leave no drag state behind, and no pattern bar, whichever resize style the
    // splitter has.
    QVERIFY(!bar->Dragging());
    QCOMPARE(bar->PatternBar(), nullptr);
}

void TestControls::splitterDragsCollapsedOpen()
{
    TMainLikeForm f;
    QVERIFY(f.ShowAndWait());
    QPoint from = f.CentreOf(f.splitter1);
    // 200 is more than the panel's 128 pixels, so the size asked for is negative and has to end at
    // 0.
    Drag(f.Window(), from, from + QPoint(0, 200));
    QCOMPARE(f.panel1->height(), 0);
    // The splitter stays in place, right above the status bar.
    QCOMPARE(f.splitter1->geometry(), QRect(10, 405, 588, 5));
    // A control of height 0 must still be found as the splitter's neighbour, otherwise nothing
    // could pull it open again.
    QCOMPARE(f.splitter1->ResizedControl(), f.panel1);
    from = f.CentreOf(f.splitter1);
    Drag(f.Window(), from, from - QPoint(0, 20));
    // The splitter has not moved, so the next drag may start from the same point.
    QCOMPARE(f.panel1->height(), 0);  // 20 pixels open would be too little: stays shut
    Drag(f.Window(), from, from - QPoint(0, 60));
    QCOMPARE(f.panel1->height(), 60);
    // The status bar begins at 410, so with 60 pixels open the splitter's top is 410 - 60 - 5 =
    // 345.
    QCOMPARE(f.splitter1->geometry(), QRect(10, 345, 588, 5));
    QCOMPARE(f.view->height(), 419 - 19 - 5 - 60);

    // The same on the left: the tree collapses and opens again.
    from = f.CentreOf(f.splitter2);
    Drag(f.Window(), from, from - QPoint(250, 0));
    QCOMPARE(f.tree->width(), 0);
    QCOMPARE(f.splitter2->x(), 4);
    // The splitter now sits at the panel's left edge, so its centre has to be taken anew.
    from = f.CentreOf(f.splitter2);
    Drag(f.Window(), from, from + QPoint(100, 0));
    QCOMPARE(f.tree->width(), 100);
}

void TestControls::splitterUpdateResizesLive()
{
    TMainLikeForm f;
    QVERIFY(f.ShowAndWait());
    const QPoint from = f.CentreOf(f.splitter2);
    QTest::mousePress(f.Window(), Qt::LeftButton, {}, from);
    // Moves directly, without the halfway point, so that each position can be compared with one
    // exact width.
    QTest::mouseMove(f.Window(), from + QPoint(20, 0));
    QCOMPARE(f.tree->width(), 221);
    QTest::mouseMove(f.Window(), from + QPoint(40, 0));
    // The movement counts from the point of the press: 201 + 40 = 241. Added to the previous move
    // it would give 261.
    QCOMPARE(f.tree->width(), 241);
    QCOMPARE(f.panel4->width(), 126);
    // The file column keeps its width and is only pushed along, so the command panel gives up the
    // whole 40 pixels: 247 - 40 = 207.
    QCOMPARE(f.panel2->width(), 207);
    QCOMPARE(f.splitter2->PatternBar(), nullptr);
    QTest::mouseRelease(f.Window(), Qt::LeftButton, {}, from + QPoint(40, 0));
    QCOMPARE(f.tree->width(), 241);
}

void TestControls::splitterPatternResizesOnRelease()
{
    TMainLikeForm f;
    QVERIFY(f.ShowAndWait());
    const QPoint from = f.CentreOf(f.splitter3);
    QTest::mousePress(f.Window(), Qt::LeftButton, {}, from);
    MoveMouse(f.Window(), from, from + QPoint(50, 0));
    // The column still has its old width in mid-drag; only the bar has moved.
    QCOMPARE(f.panel4->width(), 126);
    QWidget* pattern = f.splitter3->PatternBar();
    QVERIFY(pattern != nullptr);
    QVERIFY(pattern->isVisible());
    // The bar has the size of the splitter and is shifted by the mouse movement alone, in the same
    // parent coordinates.
    QCOMPARE(pattern->geometry(), f.splitter3->geometry().translated(50, 0));

    // The bar inverts what lies under it in a checkered pattern: of two neighbouring
    // pixels one keeps the command panel's colour and the other shows its inverse.
    const QImage shot = f.form.grab().toImage();
    // Forty pixels down is clear of the other controls in the command panel: the button ends at 25
    // and the progress bar begins at 105. Nearer the top the bar would cover the button and the
    // background colour would not be found.
    const QPoint inBar = pattern->mapTo(&f.form, QPoint(0, 40));
    const QColor background = ColorToQColor(0x00B19130);
    const QColor inverse(255 - background.red(), 255 - background.green(), 255 - background.blue());
    const QColor a = shot.pixelColor(inBar);
    const QColor b = shot.pixelColor(inBar + QPoint(1, 0));
    // Either order of the two colours passes, because where the checkered pattern starts does not
    // matter here.
    QVERIFY2((a == background && b == inverse) || (a == inverse && b == background),
             qPrintable(a.name() + u' ' + b.name()));

    QTest::mouseRelease(f.Window(), Qt::LeftButton, {}, from + QPoint(50, 0));
    // Only now is the distance applied: 126 + 50 = 176 for the column and 247 - 50 = 197 for the
    // command panel.
    QCOMPARE(f.panel4->width(), 176);
    QCOMPARE(f.panel2->width(), 197);
    QCOMPARE(f.splitter3->PatternBar(), nullptr);
}

void TestControls::splitterEscEndsDrag_data()
{
    QTest::addColumn<QString>("splitter");
    QTest::addColumn<int>("sizeAfter");
    // The drag goes 30 pixels up, which a release would have turned into 158. Esc drops it, so the
    // panel keeps its 128.
    QTest::newRow("pattern: nothing changes") << "splitter1" << 128;
    // The tree has already followed the mouse to 201 + 30 = 231 when Esc comes, and that width is
    // kept.
    QTest::newRow("live: the resizing so far stays") << "splitter2" << 231;
}

void TestControls::splitterEscEndsDrag()
{
    QFETCH(QString, splitter);
    QFETCH(int, sizeAfter);
    TMainLikeForm f;
    QVERIFY(f.ShowAndWait());
    // The focus is placed away from the splitter, so Esc has to end the drag even though the
    // splitter is not the focused widget.
    f.view->setFocus();
    auto* bar = f.form.findChild<TSplitter*>(splitter);
    const bool vertical = bar->Align() == TAlign::alBottom;
    QWidget* resized = bar->ResizedControl();
    const QPoint from = f.CentreOf(bar);
    const QPoint step = vertical ? QPoint(0, -30) : QPoint(30, 0);
    QTest::mousePress(f.Window(), Qt::LeftButton, {}, from);
    MoveMouse(f.Window(), from, from + step);
    QTest::keyClick(f.Window(), Qt::Key_Escape);
    QVERIFY(!bar->Dragging());
    QCOMPARE(bar->PatternBar(), nullptr);
    // The button is still down and the mouse goes on to three times the distance. If the drag were
    // still alive, the size would change to 218 or 291.
    MoveMouse(f.Window(), from + step, from + step * 3);
    QTest::mouseRelease(f.Window(), Qt::LeftButton, {}, from + step * 3);
    QCOMPARE(vertical ? resized->height() : resized->width(), sizeAfter);
    // A keyboard grab left behind would keep keys from every other widget of the application.
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);
}

void TestControls::splitterCursors()
{
    TMainLikeForm f;
    // The cursor follows from the alignment alone, so no window has to be shown for this test.
    QCOMPARE(f.splitter1->cursor().shape(), Qt::SplitVCursor);
    QCOMPARE(f.splitter2->cursor().shape(), Qt::SplitHCursor);
    QCOMPARE(f.splitter3->cursor().shape(), Qt::SplitHCursor);
    // The aligned edge changes from left to top, so the cursor must turn with it. The member
    // function and the free function have to lead to the same result.
    SetAlign(f.splitter2, TAlign::alTop);  // through the free function as well
    QCOMPARE(f.splitter2->cursor().shape(), Qt::SplitVCursor);
}

// --- Status bar and progress bar --------------------------------------------------------

void TestControls::statusBarCutsTextAtPanelEdge()
{
    TMainLikeForm f;
    QVERIFY(f.ShowAndWait());
    // With 200 wide letters the text is far longer than the panel's 438 pixels, so it would run
    // into panel 1 if it were not cut.
    f.statusBar->Panels(0).SetText(QStringLiteral("/home/user/") + QString(200, u'W'));
    const QImage shot = f.statusBar->grab().toImage();
    const QColor background = f.statusBar->palette().color(QPalette::Window);
    // The last panel takes all the remaining width, 588 - 438 = 150, and not the 50 it was given.
    // Two pixels at the top leave 17 of the bar's 19.
    QCOMPARE(f.statusBar->PanelRect(1), QRect(438, 2, 150, 17));
    // Panel 0 shows text right up to its edge...
    bool textInPanel0 = false;
    // A single pixel that differs from the background is enough. The range stops at 434, short of
    // the panel's edge at 438, so the bevel cannot be taken for text.
    for (int x = 400; x < 434 && !textInPanel0; ++x)
        for (int y = 5; y < 16 && !textInPanel0; ++y)
            textInPanel0 = shot.pixelColor(x, y) != background;
    QVERIFY(textInPanel0);
    // ...and nothing of it inside panel 1 (its bevel and the size grip aside).
    const int gripLeft = 588 - 20;
    // Panel 1 has no text, so every pixel between its bevel and the grip must be plain background.
    // The message names the first one that is not.
    for (int x = 441; x < gripLeft; ++x)
        for (int y = 5; y < 16; ++y)
            QVERIFY2(shot.pixelColor(x, y) == background, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

void TestControls::progressBarStepIt_data()
{
    QTest::addColumn<int>("steps");
    // Since -1 means that no position is set, it cannot serve as a test position itself; the row
    // below Min uses -5.
    QTest::addColumn<int>("setBefore");  // position set before stepping (-1: none)
    QTest::addColumn<int>("position");
    QTest::newRow("starts at 0") << 0 << -1 << 0;
    QTest::newRow("one step") << 1 << -1 << 10;
    // Reaching Max exactly must not start over; only a step beyond it does, as in the next row,
    // where 100 + 10 gives 10.
    QTest::newRow("ten steps reach 100 exactly") << 10 << -1 << 100;
    QTest::newRow("an eleventh step starts over") << 11 << -1 << 10;
    QTest::newRow("position above Max is clamped") << 0 << 150 << 100;
    QTest::newRow("position below Min is clamped") << 0 << -5 << 0;
    // What goes beyond Max is carried over: 95 + 10 = 105 becomes 5, not 0.
    QTest::newRow("step from 95 carries over") << 1 << 95 << 5;
}

void TestControls::progressBarStepIt()
{
    QFETCH(int, steps);
    QFETCH(int, setBefore);
    QFETCH(int, position);
    TProgressBar bar;
    // The expected positions in the rows rest on these three defaults, so they are checked first.
    QCOMPARE(bar.Min(), 0);
    QCOMPARE(bar.Max(), 100);
    QCOMPARE(bar.Step(), 10);
    if (setBefore != -1)
        bar.SetPosition(setBefore);
    for (int i = 0; i < steps; ++i)
        bar.StepIt();
    QCOMPARE(bar.Position(), position);
}

void TestControls::progressBarPaintsAtOnce()
{
    TMainLikeForm f;
    QVERIFY(f.ShowAndWait());
    // Handles the paint events still pending from showing the window, so that they are not counted
    // later.
    QCoreApplication::processEvents();
    int paints = 0;
    // Counts paint events without holding them back: returning false lets them go on to the
    // progress bar. It overrides only a virtual function, so it needs no Q_OBJECT.
    struct TPaintCounter : QObject {
        int* count;
        explicit TPaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter(&paints);
    f.progress->installEventFilter(&counter);
    // No event loop runs between the changes, as in a long handler.
    f.progress->StepIt();
    // The count is already 1 with no event processed in between, so the control has painted within
    // the call. A paint merely scheduled for later would leave it at 0.
    QCOMPARE(paints, 1);
    f.progress->SetPosition(70);
    QCOMPARE(paints, 2);
    f.progress->SetPosition(70);  // no change, no paint
    QCOMPARE(paints, 2);
    f.progress->removeEventFilter(&counter);
}

// --- Buttons and the keyboard ----------------------------------------------------------

void TestControls::buttonDisabledTakesNoInput()
{
    TMainLikeForm f;
    int clicks = 0;
    f.button3->OnClick = [&](QObject* sender) {
        // On failure QCOMPARE returns from this handler only, not from the test. The test is still
        // marked as failed, and the click is not counted.
        QCOMPARE(sender, f.button3);
        ++clicks;
    };
    QVERIFY(f.ShowAndWait());
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    const QPoint centre = f.CentreOf(f.button3);
    // From here every way in is tried while the button is disabled: mouse, focus, both keys and a
    // call of Click from code. None may reach the handler.
    f.button3->SetEnabled(false);
    QVERIFY(!f.button3->Enabled());
    QTest::mouseClick(f.Window(), Qt::LeftButton, {}, centre);
    f.button3->setFocus();
    QVERIFY(!f.button3->hasFocus());
    QTest::keyClick(f.Window(), Qt::Key_Space);
    QTest::keyClick(f.Window(), Qt::Key_Return);
    f.button3->Click();
    QCOMPARE(clicks, 0);

    f.button3->SetEnabled(true);
    // This click also gives the button the focus, which Space and Return below depend on.
    QTest::mouseClick(f.Window(), Qt::LeftButton, {}, centre);
    QCOMPARE(clicks, 1);
    QVERIFY(f.button3->hasFocus());
    QTest::keyClick(f.Window(), Qt::Key_Space);
    QCOMPARE(clicks, 2);
    QTest::keyClick(f.Window(), Qt::Key_Return);
    QCOMPARE(clicks, 3);

    // Disabling the parent panel disables the button without changing its own setting.
    f.panel2->SetEnabled(false);
    // Enabled gives the button's own setting, while Qt's isEnabled also takes the parents into
    // account. With only the panel disabled the two differ.
    QVERIFY(f.button3->Enabled());
    QVERIFY(!f.button3->isEnabled());
    QTest::mouseClick(f.Window(), Qt::LeftButton, {}, centre);
    QCOMPARE(clicks, 3);
}

void TestControls::buttonCaptionHasNoAccelerator()
{
    TForm form;
    TButton button(&form);
    // In a Qt button's text the ampersand would make Alt+T a shortcut and vanish from the caption.
    // Here it must stay an ordinary character.
    button.SetCaption(QStringLiteral("Search &Text"));
    int clicks = 0;
    button.OnClick = [&](QObject*) { ++clicks; };
    form.Show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(button.Caption(), QStringLiteral("Search &Text"));
    QTest::keyClick(form.windowHandle(), Qt::Key_T, Qt::AltModifier);
    QCOMPARE(clicks, 0);
    const QFontMetrics metrics(button.font());
    QVERIFY(button.sizeHint().width() > metrics.horizontalAdvance(QStringLiteral("Search Text")));
}

void TestControls::defaultButtonTakesEnter()
{
    TForm form;
    form.SetClientSize(298, 213);
    // A plain widget that does nothing with Return itself, so the key goes on to the form, which
    // passes it to the default button.
    QWidget other(&form);
    other.setGeometry(10, 10, 50, 20);
    other.setFocusPolicy(Qt::StrongFocus);
    TButton ok(&form);
    ok.SetBounds(111, 180, 75, 25);
    ok.SetCaption(QStringLiteral("OK"));
    ok.SetDefault(true);
    int clicks = 0;
    ok.OnClick = [&](QObject*) { ++clicks; };
    form.Show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    other.setFocus();
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QCOMPARE(clicks, 1);
    QTest::keyClick(form.windowHandle(), Qt::Key_Escape);  // no cancel button
    QCOMPARE(clicks, 1);
    // A disabled default button must not be pressed by Return either, so the count stays at 1.
    ok.SetEnabled(false);
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QCOMPARE(clicks, 1);
}

void TestControls::arrowKeysMoveFocus_data()
{
    QTest::addColumn<QString>("start");
    // One letter per key press, and in the next column one name per press, separated by spaces.
    // Both must have the same number of entries, because the test reads them by the same index.
    QTest::addColumn<QString>("keys");      // R, L, U, D
    QTest::addColumn<QString>("expected");  // focus after each key
    QTest::newRow("right passes over the disabled button") << "b1"
                                                           << "R"
                                                           << "b3";
    QTest::newRow("right wraps around") << "b1"
                                        << "RR"
                                        << "b3 b1";
    QTest::newRow("left wraps around") << "b1"
                                       << "L"
                                       << "b3";
    QTest::newRow("down and up") << "b3"
                                 << "DU"
                                 << "b1 b3";
    QTest::newRow("stays in the panel") << "b3"
                                        << "RRR"
                                        << "b1 b3 b1";
    // The group has two buttons: down goes to r2, down again wraps to r1, and up wraps back to r2.
    // Every move also checks the button it reaches.
    QTest::newRow("radio buttons among themselves") << "r1"
                                                    << "DDU"
                                                    << "r2 r1 r2";
}

void TestControls::arrowKeysMoveFocus()
{
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    TForm form;
    form.SetClientSize(300, 120);
    TPanel panel(&form);
    panel.SetBounds(0, 0, 300, 60);
    // A button beside the panels and last in the tab order. The arrow keys must never reach it,
    // which shows that they stay within one parent.
    TButton outside(&form);
    outside.setObjectName(QStringLiteral("outside"));
    outside.SetBounds(0, 80, 75, 25);
    TButton b1(&panel), b2(&panel), b3(&panel);
    b1.setObjectName(QStringLiteral("b1"));
    b2.setObjectName(QStringLiteral("b2"));
    b3.setObjectName(QStringLiteral("b3"));
    b1.SetBounds(0, 0, 75, 25);
    b2.SetBounds(74, 0, 75, 25);
    b3.SetBounds(148, 0, 75, 25);
    // The disabled button lies between the other two, so each step from b1 to b3 has to pass over
    // it.
    b2.SetEnabled(false);
    TPanel group(&form);
    group.SetBounds(0, 60, 105, 33);
    TRadioButton r1(&group), r2(&group);
    r1.setObjectName(QStringLiteral("r1"));
    r2.setObjectName(QStringLiteral("r2"));
    r1.SetBounds(0, 0, 105, 17);
    r2.SetBounds(0, 16, 105, 17);
    // Checked before the handlers are attached, so radioClicks counts only the moves by key.
    r1.SetChecked(true);
    int radioClicks = 0;
    r1.OnClick = r2.OnClick = [&](QObject*) { ++radioClicks; };
    form.SetTabOrder({&b1, &b2, &b3, &r1, &r2, &outside});
    form.Show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Given as if by the mouse, so that setting up the start has no keyboard effect on a radio
    // button.
    form.findChild<QWidget*>(start)->setFocus(Qt::MouseFocusReason);
    const QStringList focus = expected.split(u' ');
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const Qt::Key key = keys[i] == u'R' ? Qt::Key_Right
            : keys[i] == u'L'               ? Qt::Key_Left
            : keys[i] == u'U'               ? Qt::Key_Up
                                            : Qt::Key_Down;
        QTest::keyClick(form.windowHandle(), key);
        QVERIFY(QApplication::focusWidget() != nullptr);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus[i]);
    }
    if (start == QLatin1String("r1")) {
        // A radio button that gets the focus by the keyboard becomes checked.
        QCOMPARE(r2.Checked(), true);
        QCOMPARE(r1.Checked(), false);
        // One click for each of the three arrow keys, since each moved the check to the other
        // button.
        QCOMPARE(radioClicks, 3);
    }
}

void TestControls::tabOrderEntersRadioGroupAtCheckedButton()
{
    TForm form;
    form.SetClientSize(300, 120);
    TButton b1(&form), b2(&form), b3(&form);
    b1.setObjectName(QStringLiteral("b1"));
    b2.setObjectName(QStringLiteral("b2"));
    b3.setObjectName(QStringLiteral("b3"));
    b1.SetBounds(0, 0, 75, 25);
    b2.SetBounds(80, 0, 75, 25);
    b3.SetBounds(160, 0, 75, 25);
    TPanel group(&form);
    group.SetBounds(0, 40, 105, 33);
    TRadioButton r1(&group), r2(&group);
    r1.setObjectName(QStringLiteral("r1"));
    r2.setObjectName(QStringLiteral("r2"));
    r2.SetBounds(0, 16, 105, 17);
    r2.SetChecked(true);
    // Created in another order than the keyboard order.
    form.SetTabOrder({&b3, &b1, &r1, &r2, &b2});
    form.Show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), &b3);  // the first control gets the focus
    const QStringList forward{"b1", "r2", "b2", "b3", "b1"};
    for (const QString& name : forward) {
        QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    QTest::keyClick(form.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("b3"));
    // With b1 disabled, Tab from b3 goes straight to the group, and again to the checked button,
    // not to the first one in the order.
    b1.SetEnabled(false);
    QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("r2"));
    QVERIFY(r2.Checked());
}

// --- Labels and forms ------------------------------------------------------------------

void TestControls::labelWordWrapFollowsText()
{
    TForm form;
    TLabel label(&form);
    label.SetBounds(16, 88, 243, 39);
    // While wrapping is on the width stays as set and the height follows the text, so the 39 given
    // above does not last.
    label.SetWordWrap(true);
    label.SetCaption(QStringLiteral("  This program attempts to be an alternative text file viewer. "
                                    "It's target is to be easy and very relaxing while you use it. "
                                    "Thanks for reading this text."));
    QCOMPARE(label.Width(), 243);
    const int lineHeight = QFontMetrics(label.font()).lineSpacing();
    QVERIFY(label.Height() >= 2 * lineHeight);
    const int wrappedHeight = label.Height();
    label.SetCaption(QStringLiteral("Short & plain"));
    QCOMPARE(label.Width(), 243);
    // A shorter caption must shrink the label again; the height may not merely grow. The ampersand
    // is kept as text, as in the buttons.
    QVERIFY(label.Height() < wrappedHeight);
    QCOMPARE(label.Caption(), QStringLiteral("Short & plain"));
    // Turning wrapping off lets the width follow the text as well, with no new caption needed.
    label.SetWordWrap(false);
    QCOMPARE(label.Width(), label.sizeHint().width());
    QVERIFY(!label.autoFillBackground());
}

void TestControls::formScreenCentreFirstShowOnly()
{
    TForm box;
    box.SetBorderStyle(TFormBorderStyle::bsDialog);
    box.SetPosition(TPosition::poScreenCenter);
    box.SetClientSize(298, 213);
    box.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The whole screen counts, not the area left free by task bars, and the expected position is
    // rounded down by integer division.
    const QRect screen = box.screen()->geometry();
    QCOMPARE(box.Left(), (screen.width() - box.Width()) / 2);
    QCOMPARE(box.Top(), (screen.height() - box.Height()) / 2);
    box.Hide();
    // A position set between two shows must win over the centring, which is done only at the first
    // show.
    box.SetLeft(20);
    box.SetTop(30);
    box.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.Left(), 20);
    QCOMPARE(box.Top(), 30);
    box.Show();  // shown already: stays
    QCOMPARE(box.Left(), 20);
}

void TestControls::dialogFormHasFixedSize()
{
    TForm box;
    box.SetBorderStyle(TFormBorderStyle::bsDialog);
    box.SetClientSize(298, 213);
    // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
    QCOMPARE(box.minimumSize(), QSize(298, 213));
    QCOMPARE(box.maximumSize(), QSize(298, 213));
    const Qt::WindowFlags flags = box.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // Closing a form that is not the main form only hides it.
    QCOMPARE(m_app->MainForm(), &box);  // the first form created
    // The main form has to be changed first: as the first form created, the box holds that role
    // itself and closing it would not be the case tested here.
    TForm mainForm;
    m_app->SetMainForm(&mainForm);
    box.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Closes through the native window, as the title bar's button does, so the form's handling of
    // the close event is tested too.
    box.windowHandle()->close();
    QVERIFY(!box.isVisible());
    QVERIFY(!m_app->Terminated());
}

// A drag of one local file is taken only while OnDropFile is set; the drop hands over the
// path's exact bytes, also when they are not valid UTF-8.
void TestControls::formTakesDroppedFileOnlyWithHandler()
{
    TForm form;
    QMimeData mime;
    // The byte E9 followed by a full stop is not valid UTF-8. A path turned into a QString on the
    // way could not give it back unchanged.
    mime.setUrls({QUrl(QStringLiteral("file:///tmp/caf%E9.txt"))});
    // Sends the enter and the drop directly to the form and returns whether the enter was
    // accepted. The drop is sent even after a refusal, so the first call also shows that a drop
    // without a handler does no harm.
    const auto drag = [&] {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &drop);
        return enter.isAccepted();
    };
    QVERIFY(!drag());

    QList<QByteArray> paths;
    QObject* sender = nullptr;
    form.OnDropFile = [&](QObject* from, const QByteArray& path) {
        sender = from;
        paths << path;
    };
    QVERIFY(drag());
    // Exactly one path with the raw byte in it: the handler ran once, and the drop made before it
    // was set left nothing behind.
    QCOMPARE(paths, QList<QByteArray>{QByteArray("/tmp/caf\xe9.txt")});
    QCOMPARE(sender, &form);
}

// Creates the QApplication before the tests run, which the widgets need. The include after it
// brings in the meta-object code, since the class with Q_OBJECT is declared in a source file and
// not in a header.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
