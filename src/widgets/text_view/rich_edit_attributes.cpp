// The attribute objects of the text view: each change goes to the view, which decides where.
#include "text_view/rich_edit_attributes.h"

// Turns each setter call into one change request for the view. A setter fills a single field of a
// fresh TTextAttributes and names that field by its tag; Change adds the target and passes both
// on. No attribute value is stored here.
void TRichEditAttributes::Change(TAttributeField field, const TTextAttributes& value)
{
    m_view.ChangeAttributes(m_target, TAttributeChange{field, value});
}

// Reached from SetColor once its inline test finds a real change to make; for the default
// attributes there is no such test, so an equal colour is still passed on.
void TRichEditAttributes::ChangeColor(TColor color)
{
    TTextAttributes value;
    value.Color = color;
    Change(TAttributeField::Color, value);
}

void TRichEditAttributes::SetName(const QString& name)
{
    TTextAttributes value;
    value.Name = name;
    Change(TAttributeField::Name, value);
}

void TRichEditAttributes::SetCharset(TFontCharset charset)
{
    TTextAttributes value;
    value.Charset = charset;
    Change(TAttributeField::Charset, value);
}

void TRichEditAttributes::SetSize(int points)
{
    TTextAttributes value;
    value.Size = points;
    Change(TAttributeField::Size, value);
}

void TRichEditAttributes::SetStyle(TFontStyles style)
{
    TTextAttributes value;
    value.Style = style;
    Change(TAttributeField::Style, value);
}

void TRichEditAttributes::SetPitch(TFontPitch pitch)
{
    TTextAttributes value;
    value.Pitch = pitch;
    Change(TAttributeField::Pitch, value);
}

void TRichEditAttributes::Assign(const TFont& font)
{
    // The All tag makes every field count, so the value has to be the font's complete set.
    Change(TAttributeField::All, font.Attributes());
}
