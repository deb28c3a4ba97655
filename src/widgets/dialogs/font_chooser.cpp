// TFontChooser: the modal font chooser window, built from Qt's standard widgets.
#include "dialogs/font_chooser.h"

#include "platform/application.h"
#include "controls/colour_map.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSampleWidth = 240;
constexpr int kSampleHeight = 64;

QIcon Swatch(const QColor& colour)
{
    // Made at the screens' pixel density, so a scaled desktop shows a sharp outline rather
    // than a blurred enlargement; at density 1 the same pixels as ever.
    const qreal ratio = qGuiApp->devicePixelRatio();
    const QSize size(22, 14);
    // At ratio 2 the pixmap holds 44 by 28 real pixels, yet once it knows its ratio the painter
    // below still works in the 22 by 14 logical units. The ratio must therefore be set before the
    // painter is opened.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    QPainter painter(&pixmap);
    // The whole area is painted black and the colour is laid over it one unit in from each side,
    // 20 by 12, which leaves a black outline. Without it a swatch in the list's own background
    // colour would not show.
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::black);
    painter.fillRect(QRect(QPoint(1, 1), size - QSize(2, 2)), colour);
    return QIcon(pixmap);
}

// Relative luminance of a screen colour (sRGB), 0 for black to 1 for white.
double Luminance(const QColor& colour)
{
    // Each channel is stored gamma-encoded and has to be made linear before it is weighted: a
    // straight line near black, a power curve above it. The three weights add up to 1, so white
    // gives exactly 1.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b)
{
    // Taking the larger luminance as the numerator makes the order of the arguments irrelevant.
    // The 0.05 keeps the division defined for black: white on black is 1.05 / 0.05 = 21, and equal
    // colours give 1.
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void Warn(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Font"), text, QMessageBox::Ok, parent);
    // The text can contain a face name just as the user typed it. As plain text, a name with angle
    // brackets is shown literally instead of being taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

}  // namespace

// The order of the steps matters. The controls must exist before faces are added to the box, and
// the font is shown before any signal is connected, so filling the controls sets off no reactions;
// ShowFont draws the first sample itself.
TFontChooser::TFontChooser(const TFont& font, bool effects, TSizeRange sizes, QWidget* parent,
                           const QStringList& listedFaces)
    : QDialog(parent), m_sizes(sizes), m_font(font)
{
    setObjectName(QStringLiteral("fontDialog"));
    setWindowTitle(QStringLiteral("Font"));
    setModal(true);
    CreateControls(effects);
    for (const QString& face : listedFaces) {
        // Blank names, installed faces and names already in the box are passed over, so a face
        // given twice in listedFaces, even in different case, gets one row.
        if (!face.trimmed().isEmpty() && InstalledFamily(face).isEmpty() && !IsListedFace(face.trimmed()))
            ListSubstitutedFace(face.trimmed());
    }
    LayOut();
    ShowFont(font);
    ConnectControls();
}

// Without effects the strikeout, underline and colour pointers stay null, and the other methods
// test them to learn which form of the window they serve.
void TFontChooser::CreateControls(bool effects)
{
    m_faceBox = new QComboBox(this);
    m_faceBox->setObjectName(QStringLiteral("faceBox"));
    m_faceBox->setEditable(true);
    // With the default policy, pressing Enter would add the typed text as a new row, and
    // IsListedFace would then accept a face that does not exist.
    m_faceBox->setInsertPolicy(QComboBox::NoInsert);
    m_faceBox->addItems(ListedFamilies());
    m_faceBox->setMaxVisibleItems(16);
    // An editable combo box brings its own completer, and there is none before setEditable(true),
    // so this has to come after it.
    m_faceBox->completer()->setCaseSensitivity(Qt::CaseInsensitive);

    m_styleList = new QListWidget(this);
    m_styleList->setObjectName(QStringLiteral("styleList"));
    m_styleList->setAccessibleName(QStringLiteral("Font style"));
    // The four rows are created once and FillStyles only rewrites their text and font. The current
    // row therefore survives a change of face.
    for (int row = 0; row < 4; ++row)
        m_styleList->addItem(QString());

    m_sizeBox = new QComboBox(this);
    m_sizeBox->setObjectName(QStringLiteral("sizeBox"));
    m_sizeBox->setEditable(true);
    m_sizeBox->setInsertPolicy(QComboBox::NoInsert);
    // Completing "1" to "10" as one types would pick sizes nobody asked for.
    m_sizeBox->setCompleter(nullptr);
    // The validator limits only the number of digits, not the value. With a range of 8 to 72 it
    // allows two digits, so 99 or an empty box can still be typed; SizeInBox checks the range and
    // accept refuses what lies outside it.
    const int digits = int(QString::number(m_sizes.High).size());
    m_sizeBox->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*\\d{0,%1}\\s*").arg(digits)), m_sizeBox));

    m_scriptBox = new QComboBox(this);
    m_scriptBox->setObjectName(QStringLiteral("scriptBox"));

    m_sample = new QLabel(this);
    m_sample->setObjectName(QStringLiteral("sample"));
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setFrameShape(QFrame::StyledPanel);
    m_sample->setFrameShadow(QFrame::Sunken);
    // The label has to fill its own background, because UpdateSample changes the palette's Window
    // colour to keep the text readable.
    m_sample->setAutoFillBackground(true);
    // A fixed frame: a large size is clipped inside it instead of growing the window.
    m_sample->setFixedSize(kSampleWidth, kSampleHeight);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttons"));
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));

    CreateLabels();
    if (effects)
        CreateEffects();
}

void TFontChooser::CreateLabels()
{
    // A label passes its Alt key on to its buddy. The letters F, Y, S and R here and K, U and C in
    // CreateEffects are all different; a new label needs a letter not yet taken, or the key
    // becomes ambiguous.
    m_faceLabel = new QLabel(QStringLiteral("&Font:"), this);
    m_faceLabel->setBuddy(m_faceBox);
    m_styleLabel = new QLabel(QStringLiteral("Font st&yle:"), this);
    m_styleLabel->setBuddy(m_styleList);
    m_sizeLabel = new QLabel(QStringLiteral("&Size:"), this);
    m_sizeLabel->setBuddy(m_sizeBox);
    m_scriptLabel = new QLabel(QStringLiteral("Sc&ript:"), this);
    m_scriptLabel->setBuddy(m_scriptBox);
}

// The three effect controls are created together or not at all, so a non-null m_colourBox also
// vouches for the two check boxes in LayOut, ShowFont, ConnectControls and UpdateSample.
void TFontChooser::CreateEffects()
{
    m_strikeoutBox = new QCheckBox(QStringLiteral("Stri&keout"), this);
    m_strikeoutBox->setObjectName(QStringLiteral("strikeoutBox"));
    m_underlineBox = new QCheckBox(QStringLiteral("&Underline"), this);
    m_underlineBox->setObjectName(QStringLiteral("underlineBox"));
    m_colourBox = new QComboBox(this);
    m_colourBox->setObjectName(QStringLiteral("colourBox"));
    m_colourBox->setIconSize(QSize(22, 14));
    m_colourLabel = new QLabel(QStringLiteral("&Colour:"), this);
    m_colourLabel->setBuddy(m_colourBox);
}

void TFontChooser::LayOut()
{
    auto* grid = new QGridLayout;
    grid->addWidget(m_faceLabel, 0, 0);
    grid->addWidget(m_styleLabel, 0, 1);
    grid->addWidget(m_sizeLabel, 0, 2);
    grid->addWidget(m_faceBox, 1, 0);
    // The list spans grid rows 1 to 3, beside the face box, the script label and the script box.
    grid->addWidget(m_styleList, 1, 1, 3, 1);
    grid->addWidget(m_sizeBox, 1, 2);
    grid->addWidget(m_scriptLabel, 2, 0, Qt::AlignBottom);
    grid->addWidget(m_scriptBox, 3, 0, Qt::AlignTop);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnMinimumWidth(0, 220);
    grid->setColumnMinimumWidth(2, 64);
    // Four rows and no scrolling: the list is exactly as tall as its styles.
    m_styleList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_styleList->setFixedHeight(4 * m_styleList->sizeHintForRow(0) + 2 * m_styleList->frameWidth() + 2);

    auto* lower = new QHBoxLayout;
    if (m_colourBox != nullptr) {
        auto* effects = new QGroupBox(QStringLiteral("Effects"), this);
        effects->setObjectName(QStringLiteral("effects"));
        auto* effectsLayout = new QVBoxLayout(effects);
        // The controls were created as children of the window; adding them to this layout makes
        // the group box their parent.
        effectsLayout->addWidget(m_strikeoutBox);
        effectsLayout->addWidget(m_underlineBox);
        effectsLayout->addWidget(m_colourLabel);
        effectsLayout->addWidget(m_colourBox);
        effectsLayout->addStretch();
        lower->addWidget(effects);
    }
    auto* sampleGroup = new QGroupBox(QStringLiteral("Sample"), this);
    auto* sampleLayout = new QVBoxLayout(sampleGroup);
    sampleLayout->addWidget(m_sample, 0, Qt::AlignCenter);
    lower->addWidget(sampleGroup, 1);

    // The grid and the lower row are created without a parent; adding them to this layout, which
    // belongs to the window, hands over their ownership.
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(lower);
    outer->addWidget(m_buttons);
    // The desktop's font dialogs have a fixed size.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    SetTabOrder();
}

void TFontChooser::SetTabOrder()
{
    // Null entries are the effect controls that were not created. The face box comes first and is
    // always there, so previous is not null when the loop ends and the buttons are chained on.
    QWidget* order[] = {m_faceBox,      m_styleList,    m_sizeBox,  m_scriptBox,
                        m_strikeoutBox, m_underlineBox, m_colourBox};
    QWidget* previous = nullptr;
    for (QWidget* widget : order) {
        if (widget == nullptr)
            continue;
        if (previous != nullptr)
            setTabOrder(previous, widget);
        previous = widget;
    }
    setTabOrder(previous, m_buttons->button(QDialogButtonBox::Ok));
    setTabOrder(m_buttons->button(QDialogButtonBox::Ok), m_buttons->button(QDialogButtonBox::Cancel));
}

void TFontChooser::ShowFont(const TFont& font)
{
    m_initialFace = font.Name();
    m_initialCharset = font.Charset();
    // An empty result means the face is not installed. m_family, in contrast, holds the family
    // that is actually drawn, and the Fill methods and the sample work from it, so it must be set
    // before they run.
    const QString installed = InstalledFamily(font.Name());
    m_family = ResolvedFamily(font.Name());
    // A face that is not installed is listed all the same, by the name the font gives, and
    // selected: the styles, sizes and sample are those of the face drawn in its place.
    if (installed.isEmpty() && !font.Name().trimmed().isEmpty() && !IsListedFace(font.Name().trimmed()))
        ListSubstitutedFace(font.Name().trimmed());
    m_faceBox->setCurrentIndex(
        m_faceBox->findText(installed.isEmpty() ? font.Name().trimmed() : installed, Qt::MatchFixedString));
    // Selecting the row puts that row's text in the edit field, so the text is set afterwards. An
    // installed face appears in its installed spelling, another one exactly as the font names it.
    m_faceBox->setEditText(installed.isEmpty() ? font.Name() : installed);

    FillStyles();
    const TFontStyles style = font.Style();
    // The row number encodes the style: 2 for bold plus 1 for italic, so row 0 is neither, 1
    // italic, 2 bold and 3 both. UpdateSample and Choice decode it the same way.
    m_styleList->setCurrentRow((style.Contains(TFontStyle::fsBold) ? 2 : 0)
                               + (style.Contains(TFontStyle::fsItalic) ? 1 : 0));

    FillSizes();
    // A positive height is the cell height, which TFont reports as a negative size; height
    // 0 is the system's default size.
    m_fontSize = std::abs(font.Size());
    if (m_fontSize == 0)
        m_fontSize = QApplication::font().pointSize();
    // Only the displayed size is clamped; m_fontSize keeps the font's own. A 6 point font with
    // limits of 8 to 72 shows 8, and Choice then reports the size as changed even if the user
    // leaves the box alone.
    const int size = std::clamp(m_fontSize, m_sizes.Low, m_sizes.High);
    m_sizeBox->setCurrentIndex(m_sizeBox->findText(QString::number(size)));
    // A size that is not in the list gives index -1, which clears the field, so the number is
    // written in explicitly.
    m_sizeBox->setEditText(QString::number(size));

    FillScripts();
    // Read back from the box rather than taken from the font: a font with DEFAULT_CHARSET opens on
    // the face's first script, and comparing with the font's own value would report a script
    // change nobody made.
    m_shownCharset = SelectedCharset();
    if (m_colourBox != nullptr) {
        m_underlineBox->setChecked(style.Contains(TFontStyle::fsUnderline));
        m_strikeoutBox->setChecked(style.Contains(TFontStyle::fsStrikeOut));
        FillColours(font.Color());
    }
    UpdateSample();
}

bool TFontChooser::IsListedFace(const QString& face) const
{
    // Only whole names count, in any case: with "Arial" listed, "arial" matches and "Ari" does
    // not.
    for (int row = 0; row < m_faceBox->count(); ++row)
        if (m_faceBox->itemText(row).compare(face, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TFontChooser::ListSubstitutedFace(const QString& face)
{
    // Finds the first row that does not sort before the face, which keeps a sorted list in order.
    // Nothing here looks for duplicates, so callers ask IsListedFace first.
    int row = 0;
    while (row < m_faceBox->count() && m_faceBox->itemText(row).compare(face, Qt::CaseInsensitive) < 0)
        ++row;
    m_faceBox->insertItem(row, face);
    m_faceBox->setItemData(row, QStringLiteral("Not installed: drawn in %1").arg(ResolvedFamily(face)),
                           Qt::ToolTipRole);
    QFont italic = m_faceBox->font();
    italic.setItalic(true);
    m_faceBox->setItemData(row, italic, Qt::FontRole);
}

void TFontChooser::Guarded(const std::function<void()>& reaction)
{
    // The lambda refers to the caller's reaction without copying it, so it is valid only until
    // this call returns.
    Fire([&reaction](QObject*) { reaction(); }, this);
}

void TFontChooser::ConnectControls()
{
    // This signal comes both from typing and from picking a row, so FaceEdited also runs for
    // half-typed names.
    connect(m_faceBox, &QComboBox::currentTextChanged, this, [this] { Guarded([this] { FaceEdited(); }); });
    connect(m_styleList, &QListWidget::currentRowChanged, this, [this] { Guarded([this] { UpdateSample(); }); });
    // A click on the empty part of the list must not leave it without a style.
    connect(m_styleList, &QListWidget::itemSelectionChanged, this, [this] {
        // Selecting the item again raises this same signal once more, but by then the selection is
        // not empty, so it stops there.
        if (m_styleList->selectedItems().isEmpty() && m_styleList->currentItem() != nullptr)
            m_styleList->currentItem()->setSelected(true);
    });
    connect(m_sizeBox, &QComboBox::currentTextChanged, this, [this] { Guarded([this] { UpdateSample(); }); });
    connect(m_scriptBox, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { UpdateSample(); }); });
    if (m_colourBox != nullptr) {
        connect(m_colourBox, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { UpdateSample(); }); });
        connect(m_underlineBox, &QCheckBox::toggled, this, [this] { Guarded([this] { UpdateSample(); }); });
        connect(m_strikeoutBox, &QCheckBox::toggled, this, [this] { Guarded([this] { UpdateSample(); }); });
    }
    connect(m_buttons, &QDialogButtonBox::accepted, this, &TFontChooser::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &TFontChooser::reject);
}

// The styles, scripts and sizes follow the face as it is typed or chosen.
void TFontChooser::FaceEdited()
{
    // Different texts can resolve to the same family, and the lists are refilled only when the
    // family really changes. The family is stored first because all three Fill methods read it.
    const QString family = ResolvedFamily(m_faceBox->currentText());
    if (family != m_family) {
        m_family = family;
        FillStyles();
        FillScripts();
        FillSizes();
    }
    UpdateSample();
}

void TFontChooser::FillStyles()
{
    // FaceStyles has to deliver regular, italic, bold and bold italic in that order, because the
    // style is later worked out from the row number alone and not from these Bold and Italic
    // fields.
    const std::array<TFaceStyle, 4> styles = FaceStyles(m_family);
    for (int row = 0; row < 4; ++row) {
        QListWidgetItem* item = m_styleList->item(row);
        item->setText(styles[std::size_t(row)].Name);
        QFont font(m_family);
        font.setBold(styles[std::size_t(row)].Bold);
        font.setItalic(styles[std::size_t(row)].Italic);
        item->setFont(font);
    }
}

void TFontChooser::FillScripts()
{
    // Must be read before the box is cleared. The box is empty only on the first call, from
    // ShowFont, and then the font's own character set is the one to select.
    const TFontCharset selected = m_scriptBox->count() > 0 ? SelectedCharset() : m_initialCharset;
    m_scripts = ScriptsOfFamily(m_family);
    const auto has = [this](TFontCharset charset) {
        return std::any_of(m_scripts.begin(), m_scripts.end(),
                           [charset](const TScript& s) { return s.Charset == charset; });
    };
    // The default character set is no script of its own: the box starts on the face's
    // first script, and the font keeps DEFAULT_CHARSET unless the face or script changes.
    if (m_initialCharset != DEFAULT_CHARSET && !has(m_initialCharset))
        m_scripts.push_back(ScriptOfCharset(m_initialCharset));

    // Clearing and refilling would otherwise emit index changes and redraw the sample from a
    // half-filled box. Both callers update the sample themselves afterwards.
    const QSignalBlocker blocker(m_scriptBox);
    m_scriptBox->clear();
    // If the new face lacks the script selected so far, the box falls back to its first row.
    int index = 0;
    for (std::size_t i = 0; i < m_scripts.size(); ++i) {
        // Row i of the box is entry i of m_scripts; UpdateSample relies on this to find the sample
        // text.
        m_scriptBox->addItem(m_scripts[i].Name, int(m_scripts[i].Charset));
        if (m_scripts[i].Charset == selected)
            index = int(i);
    }
    m_scriptBox->setCurrentIndex(index);
}

void TFontChooser::FillSizes()
{
    // Clearing the box also empties its edit field, so the text is saved and put back. A size the
    // user typed thus survives a change of face, even one the new face does not list.
    const QString text = m_sizeBox->currentText();
    const QSignalBlocker blocker(m_sizeBox);
    m_sizeBox->clear();
    for (int size : SizesOfFamily(m_family, m_sizes.Low, m_sizes.High))
        m_sizeBox->addItem(QString::number(size));
    m_sizeBox->setCurrentIndex(m_sizeBox->findText(text.trimmed()));
    m_sizeBox->setEditText(text);
}

// Rows are appended without clearing, so this may run only once per window. A colour outside the
// standard ones gets a row of its own at the top, index 0, which moves the standard colours down
// by one; otherwise their rows equal their standard indexes.
void TFontChooser::FillColours(TColor current)
{
    const QPalette palette = QApplication::palette();
    if (!StandardColourIndex(current).has_value())
        m_colourBox->addItem(Swatch(ColorToQColor(current, palette)), OtherColourName(current),
                             QVariant::fromValue(uint(current)));
    for (const TNamedColour& colour : StandardColours())
        m_colourBox->addItem(Swatch(ColorToQColor(colour.Color, palette)), colour.Name,
                             QVariant::fromValue(uint(colour.Color)));
    const std::optional<int> standard = StandardColourIndex(current);
    m_initialColourIndex = standard.has_value() ? *standard : 0;
    m_colourBox->setCurrentIndex(m_initialColourIndex);
}

void TFontChooser::UpdateSample()
{
    // Drawn in the installed family the face stands for, never by a name the font system
    // would substitute anew for each script.
    TTextAttributes attributes;
    attributes.Name = m_family;
    bool valid = false;
    const int size = SizeInBox(&valid);
    // While the size box is empty or out of range, the sample falls back to the size shown at
    // opening instead of vanishing or jumping.
    attributes.Size = valid ? size : std::clamp(m_fontSize, m_sizes.Low, m_sizes.High);
    // With no current row the list reports -1, which is treated as row 0, regular.
    const int row = std::max(0, m_styleList->currentRow());
    if (row >= 2)
        attributes.Style.Include(TFontStyle::fsBold);
    if (row % 2 == 1)
        attributes.Style.Include(TFontStyle::fsItalic);
    QColor text = ColorToQColor(clWindowText);
    if (m_colourBox == nullptr) {
        // Without effects OK keeps the font's underline and strikeout: so does the sample.
        for (TFontStyle effect : {TFontStyle::fsUnderline, TFontStyle::fsStrikeOut})
            if (m_font.Style().Contains(effect))
                attributes.Style.Include(effect);
    } else {
        if (m_underlineBox->isChecked())
            attributes.Style.Include(TFontStyle::fsUnderline);
        if (m_strikeoutBox->isChecked())
            attributes.Style.Include(TFontStyle::fsStrikeOut);
        text = ColorToQColor(SelectedColour());
    }
    attributes.Pitch = m_font.Pitch();
    m_sample->setFont(AttributesToQFont(attributes));

    // Text in a colour close to the box's own (silver or white on white) is shown on the
    // palette's text colour instead, so that the sample never fades away.
    QPalette palette = m_sample->palette();
    const QColor base = QApplication::palette().color(QPalette::Base);
    const QColor dark = QApplication::palette().color(QPalette::Text);
    // Silver on a white base has a contrast of about 1.8, below the limit of 2.5, so it gets the
    // dark background; black on white, at 21, keeps the base colour.
    palette.setColor(QPalette::Window, Contrast(text, base) < 2.5 ? dark : base);
    palette.setColor(QPalette::WindowText, text);
    m_sample->setPalette(palette);

    const int index = m_scriptBox->currentIndex();
    m_sample->setText(index >= 0 && std::size_t(index) < m_scripts.size() ? m_scripts[std::size_t(index)].Sample
                                                                          : QStringLiteral("AaBbYyZz"));
}

int TFontChooser::SizeInBox(bool* valid) const
{
    // Text that is not a number gives 0, while a number outside the range is returned as it is
    // with valid set to false. Callers that need a usable size must look at valid.
    bool isNumber = false;
    const int size = m_sizeBox->currentText().trimmed().toInt(&isNumber);
    *valid = isNumber && size >= m_sizes.Low && size <= m_sizes.High;
    return size;
}

TFontCharset TFontChooser::SelectedCharset() const
{
    // With no current row the data is invalid and the font's own character set is returned.
    const QVariant data = m_scriptBox->currentData();
    return data.isValid() ? TFontCharset(data.toInt()) : m_initialCharset;
}

TColor TFontChooser::SelectedColour() const
{
    // Without effects there is no colour box, and the font's own colour is the answer.
    const QVariant data = m_colourBox != nullptr ? m_colourBox->currentData() : QVariant();
    return data.isValid() ? TColor(data.toUInt()) : m_font.Color();
}

void TFontChooser::accept()
{
    // The checks run in the order face empty, face unknown, size out of range, and the first
    // failure ends the attempt: it warns, moves the focus to the box concerned and leaves the
    // window open. Only when all pass does QDialog::accept close it.
    Guarded([this] {
        const QString face = m_faceBox->currentText().trimmed();
        if (face.isEmpty()) {
            Warn(this, QStringLiteral("Type a font name or choose one from the list."));
            m_faceBox->setFocus();
            return;
        }
        if (!IsListedFace(face)) {
            Warn(this,
                 QStringLiteral("There is no font named \"%1\".\nChoose a font from the list of fonts.").arg(face));
            m_faceBox->setFocus();
            m_faceBox->lineEdit()->selectAll();
            return;
        }
        bool valid = false;
        SizeInBox(&valid);
        if (!valid) {
            Warn(this, QStringLiteral("Size must be between %1 and %2 points.").arg(m_sizes.Low).arg(m_sizes.High));
            m_sizeBox->setFocus();
            m_sizeBox->lineEdit()->selectAll();
            return;
        }
        QDialog::accept();
    });
}

// TFontDialog::Execute calls this before it looks at whether the window was accepted, so it must
// cope with contents that accept would have refused, such as an empty face or size.
TFontChoice TFontChooser::Choice() const
{
    TFontChoice choice;
    const QString typed = m_faceBox->currentText().trimmed();
    choice.FaceChanged = typed.compare(m_initialFace.trimmed(), Qt::CaseInsensitive) != 0;
    const QString installed = InstalledFamily(typed);
    // An unchanged face keeps the font's exact name, even if it was retyped in another case. A
    // changed one takes the installed spelling, or the typed name if the face is listed but not
    // installed.
    choice.Face = !choice.FaceChanged ? m_initialFace : installed.isEmpty() ? typed : installed;
    bool valid = false;
    choice.Size = SizeInBox(&valid);
    // A font of height 0 shows the application font's size, say 10, and m_fontSize is then 10 too.
    // Left at 10, the size counts as unchanged and WriteChoice does not touch the height.
    choice.SizeChanged = choice.Size != m_fontSize;
    const int row = std::max(0, m_styleList->currentRow());
    choice.Bold = row >= 2;
    choice.Italic = row % 2 == 1;
    const TFontStyles style = m_font.Style();
    choice.Underline = m_underlineBox != nullptr ? m_underlineBox->isChecked()
                                                 : style.Contains(TFontStyle::fsUnderline);
    choice.StrikeOut = m_strikeoutBox != nullptr ? m_strikeoutBox->isChecked()
                                                 : style.Contains(TFontStyle::fsStrikeOut);
    choice.Charset = SelectedCharset();
    choice.ScriptChanged = choice.Charset != m_shownCharset;
    choice.Color = SelectedColour();
    // Rows are compared, not colours, so moving away and back to the first row counts as no
    // change.
    choice.ColorChanged = m_colourBox != nullptr && m_colourBox->currentIndex() != m_initialColourIndex;
    return choice;
}
