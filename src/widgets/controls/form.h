// TForm: the top-level window the program's windows derive from.
#pragma once

#include "controls/align_layout.h"
#include "platform/notify_event.h"
#include "colour.h"
#include "controls/font.h"

#include <QByteArray>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

enum class TPosition : std::uint8_t { poDesigned, poDefault, poScreenCenter };
enum class TFormBorderStyle : std::uint8_t { bsSizeable, bsDialog };

// A file dropped on a form: the form, and the path's exact bytes (also when they are not
// valid UTF-8).
using TDropFileEvent = std::function<void(QObject* sender, const QByteArray& path)>;

// A form is a top-level window whose aligned children are placed by a TAlignLayout inside
// its border width; the margin shows the form's colour. Left, Top, Width and Height are the
// outer bounds of the window in screen coordinates, frame included; ClientWidth and
// ClientHeight the area inside the frame, margin included.
//
// The first form created while an application object exists becomes the application's main
// form. Closing the main form in any way (Close, the close box, Alt+F4) ends the message
// loop; closing any other form only hides it.
class TForm : public QWidget {
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    TColor Color() const { return m_color; }
    void SetColor(TColor color);

    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);

    // The form's font is the font of every control that names none of its own.
    const TFont& Font() const { return m_font; }
    void SetFont(const TFont& font);

    QIcon Icon() const { return windowIcon(); }
    void SetIcon(const QIcon& icon) { setWindowIcon(icon); }

    int Left() const { return frameGeometry().x(); }
    int Top() const { return frameGeometry().y(); }
    int Width() const { return frameGeometry().width(); }
    int Height() const { return frameGeometry().height(); }
    void SetLeft(int left) { move(left, Top()); }
    void SetTop(int top) { move(Left(), top); }
    void SetWidth(int width);
    void SetHeight(int height);
    void SetBounds(int left, int top, int width, int height);

    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    void SetClientSize(int width, int height);

    // poScreenCenter centres the form on the screen the first time it is shown; later shows
    // put it back where it was last.
    TPosition Position() const { return m_position; }
    void SetPosition(TPosition position) { m_position = position; }

    // bsDialog: fixed size, a close box only, no minimise or maximise box. Set it before the
    // form is first shown.
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);

    // Full screen: the window covers its screen without a frame; leaving it puts back the
    // state it had before (normal or maximised).
    bool FullScreen() const { return isFullScreen(); }
    void SetFullScreen(bool fullScreen);

    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible) { visible ? Show() : Hide(); }
    // Shows and activates the form; a form already shown is brought to the front.
    void Show();
    void Hide() { hide(); }
    void Close() { close(); }

    // The keyboard order of the form's controls. The first control that can take the focus
    // gets it when the form is first shown and nothing has it yet.
    void SetTabOrder(std::initializer_list<QWidget*> order);

    // A key that runs a handler (through the dispatch, the form as sender) wherever the
    // program has the keyboard, unless a modal box is up. The keys are written as in a menu,
    // in English ("Ctrl+F", "F3").
    void AddShortCut(const QString& keys, TNotifyEvent handler);

    // While set, a form takes a drag of exactly one local file (from a file manager) and the
    // drop runs the handler through the dispatch; any other drag is refused.
    TDropFileEvent OnDropFile;

    TAlignLayout* AlignLayout() const { return m_layout; }
    // Places the aligned controls now (they are also placed on every size change).
    void Realign() { m_layout->Realign(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CentreOnScreen();
    void FocusFirstControl();
    bool ClickDefaultButton();

    TAlignLayout* m_layout;
    TColor m_color = clBtnFace;
    int m_borderWidth = 0;
    TFont m_font;
    TPosition m_position = TPosition::poDefault;
    TFormBorderStyle m_borderStyle = TFormBorderStyle::bsSizeable;
    std::vector<QPointer<QWidget>> m_tabOrder;
    bool m_shownBefore = false;
};
