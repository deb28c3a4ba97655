// The folder tree's look: the row delegate, the tree lines and the style without expand buttons.
#include "browse/outline_look.h"

#include <QPainter>

#include <algorithm>
#include <vector>

using namespace OutlineRow;

namespace {

QPalette::ColorGroup GroupOf(const QStyleOptionViewItem& option)
{
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

// From the index's own row, which the view has at hand: asking a parent item for the row of
// a child searches its children, and a folder may hold thousands.
bool HasNextSibling(const QModelIndex& node)
{
    const QModelIndex parent = node.parent();
    return parent.isValid() && node.row() + 1 < node.model()->rowCount(parent);
}

// A dotted line one pixel wide; the pattern is fixed to the device, so the dots of
// neighbouring rows join up.
void DottedLine(QPainter* painter, const QRect& line, const QColor& colour)
{
    if (line.isEmpty())
        return;
    painter->fillRect(line, QBrush(colour, Qt::Dense4Pattern));
}

}  // namespace

QRect TOutlineDelegate::TextRect(const QStyleOptionViewItem& option, const QString& text)
{
    const int width = option.fontMetrics.horizontalAdvance(text) + 2 * kTextPadding;
    return QRect(option.rect.left() + kPictureLeft + kPictureSize + kTextGap, option.rect.top(), width,
                 option.rect.height());
}

void TOutlineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    painter->save();
    // The pictures are a pixel taller than the row; their last row is blank.
    painter->setClipRect(item.rect);
    item.icon.paint(painter, QRect(item.rect.left() + kPictureLeft, item.rect.top(), kPictureSize, kPictureSize));
    const QRect text = TextRect(item, item.text);
    const QPalette::ColorGroup group = GroupOf(item);
    const bool selected = (item.state & QStyle::State_Selected) != 0;
    if (selected)
        painter->fillRect(text, item.palette.brush(group, QPalette::Highlight));
    painter->setFont(item.font);
    painter->setPen(item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(text.adjusted(kTextPadding, 0, -kTextPadding, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
    painter->restore();
}

QSize TOutlineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    item.rect = QRect(0, 0, 0, kHeight);
    return QSize(TextRect(item, item.text).right() + 2, kHeight);
}

void DrawOutlineLines(QPainter* painter, const QRect& rect, const QModelIndex& node, const QColor& colour)
{
    if (!node.isValid() || !node.parent().isValid())
        return;
    // The node's ancestors from the top node down, then the node itself.
    std::vector<QModelIndex> chain;
    for (QModelIndex n = node; n.isValid(); n = n.parent())
        chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
    const int depth = int(chain.size()) - 1;
    const int middle = rect.top() + rect.height() / 2;
    const auto lineX = [&](int level) { return rect.left() + level * kIndentation + kIndentation / 2; };
    // The lines of the ancestors: level i goes on down while chain[i + 1] has siblings below.
    for (int level = 0; level + 1 < depth; ++level) {
        if (HasNextSibling(chain[std::size_t(level) + 1]))
            DottedLine(painter, QRect(lineX(level), rect.top(), 1, rect.height()), colour);
    }
    // The node's own: down from its parent's picture to the middle of the row (on below
    // when a sibling follows), then across to its picture.
    const int x = lineX(depth - 1);
    const int bottom = HasNextSibling(node) ? rect.bottom() : middle;
    DottedLine(painter, QRect(QPoint(x, rect.top()), QPoint(x, bottom)), colour);
    const int pictureLeft = rect.left() + depth * kIndentation + kPictureLeft;
    DottedLine(painter, QRect(QPoint(x + 1, middle), QPoint(pictureLeft - 1, middle)), colour);
}

QRect TOutlineStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (element == SE_TreeViewDisclosureItem)
        return {};
    return QProxyStyle::subElementRect(element, option, widget);
}

int TOutlineStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const
{
    if (hint == SH_ItemView_ShowDecorationSelected)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
