// TImage: a picture on a form.
#pragma once

#include "controls/control.h"

#include <QPixmap>
#include <QWidget>

// Shows Picture at the control's top-left corner at its own size, or with Stretch scaled to
// the control's area. The parent's colour shows where the picture leaves room.
class TImage : public TControl<QWidget> {
public:
    explicit TImage(QWidget* parent = nullptr);

    const QPixmap& Picture() const { return m_picture; }
    void SetPicture(const QPixmap& picture);
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool stretch);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    bool m_stretch = false;
};
