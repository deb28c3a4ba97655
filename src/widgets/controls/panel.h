// TPanel: a container with bevels and an optional sunken edge that aligns its children.
#pragma once

#include "controls/control.h"

#include <QWidget>

#include <cstdint>

enum class TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised };
enum class TBorderStyle : std::uint8_t { bsNone, bsSingle };

// From the edge inwards a panel shows: the sunken 2-pixel edge (BorderStyle bsSingle), the
// outer bevel, BorderWidth pixels of the panel's colour, the inner bevel; its aligned
// children are placed inside all of that. A panel shows no text and takes no focus. It has
// the parent's colour until it is given one.
class TPanel : public TControl<QWidget> {
public:
    explicit TPanel(QWidget* parent = nullptr);

    void SetBevelOuter(TBevelCut bevel);
    void SetBevelInner(TBevelCut bevel);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle style);

    TAlignLayout* AlignLayout() const { return m_layout; }
    void Realign() { m_layout->Realign(); }

    // Width of the sunken edge of bsSingle, and of each bevel.
    static constexpr int EdgeWidth = 2;
    static constexpr int BevelWidth = 1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateMargins();

    TAlignLayout* m_layout;
    TBevelCut m_bevelOuter = TBevelCut::bvRaised;
    TBevelCut m_bevelInner = TBevelCut::bvNone;
    int m_borderWidth = 0;
    TBorderStyle m_borderStyle = TBorderStyle::bsNone;
};
