// outline_look: how the folder tree draws itself: rows of 13 pixels holding a picture and a
// text, dotted tree lines joining each node to its parent, and no expand buttons.
#pragma once

#include <QProxyStyle>
#include <QRect>
#include <QStyledItemDelegate>

class QModelIndex;
class QPainter;

// The geometry of one row, from the left edge of the node's own indentation.
namespace OutlineRow {
constexpr int kHeight = 13;       // the rows' height
constexpr int kPictureLeft = 2;   // the picture's left edge
constexpr int kPictureSize = 14;  // pictures are 14 × 14; the first and last rows are blank
constexpr int kTextGap = 3;       // between the picture and the text's highlight
constexpr int kTextPadding = 2;   // inside the highlight, either side of the text
// Each level is indented so that the lines of its nodes stand under the parent's picture.
constexpr int kIndentation = 2 * (kPictureLeft + kPictureSize / 2);
}  // namespace OutlineRow

// Paints a node's row: the picture (the node's icon), then the text, highlighted while the
// node is selected. TextRect is where the text and its highlight go, the place for a
// focus mark too.
class TOutlineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QRect TextRect(const QStyleOptionViewItem& option, const QString& text);
};

// The tree lines of one row, drawn into the row's indentation (rect): a line from the
// parent's picture down to the node and across to its picture, and the lines of the
// ancestors that have further siblings below. The top node has no indentation and no line.
void DrawOutlineLines(QPainter* painter, const QRect& rect, const QModelIndex& node, const QColor& colour);

// The style of the tree: the platform's, without the expand buttons' hit area (so a press
// anywhere on a row selects it) and without the selection drawn across the indentation.
class TOutlineStyle : public QProxyStyle {
public:
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};
