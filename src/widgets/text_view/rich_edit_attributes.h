// The attribute objects of the text view: its selection attributes and default attributes.
#pragma once

#include "controls/font.h"
#include "text_view/rich_edit_model.h"
#include "text_attributes.h"

// The attributes of the selection (SelAttributes) or the default attributes (DefAttributes)
// of a view. A setter changes that one attribute and leaves the others; the view decides
// where the change goes (see TRichEdit). Setting the insertion colour to what it is already
// does nothing at all.
class TRichEditAttributes {
public:
    TRichEditAttributes(TRichEditModel& view, TAttributeTarget target) : m_view(view), m_target(target) {}
    TRichEditAttributes(const TRichEditAttributes&) = delete;
    TRichEditAttributes& operator=(const TRichEditAttributes&) = delete;

    TColor Color() const { return Current().Color; }
    void SetColor(TColor color)
    {
        // Inline: a load sets the insertion colour before every line, mostly as it is.
        if (m_target == TAttributeTarget::Selection) {
            const TRichEditSelection& selection = m_view.Selection();
            if (selection.Empty() && selection.Insertion().Color == color)
                return;
        }
        ChangeColor(color);
    }
    QString Name() const { return Current().Name; }
    void SetName(const QString& name);
    TFontCharset Charset() const { return Current().Charset; }
    void SetCharset(TFontCharset charset);
    int Size() const { return Current().Size; }
    void SetSize(int points);
    TFontStyles Style() const { return Current().Style; }
    void SetStyle(TFontStyles style);
    TFontPitch Pitch() const { return Current().Pitch; }
    void SetPitch(TFontPitch pitch);
    // Colour, face, character set, style, size and pitch of the font, all at once (setting
    // them one after another gives the same result, as every attribute is replaced).
    void Assign(const TFont& font);

private:
    const TTextAttributes& Current() const { return m_view.ReadAttributes(m_target); }
    void Change(TAttributeField field, const TTextAttributes& value);  // the view applies it
    void ChangeColor(TColor color);

    TRichEditModel& m_view;
    TAttributeTarget m_target;
};
