// Text offered on the clipboard or the X primary selection and produced only when asked for.
#pragma once

#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

// TLazyMimeData offers plain text without holding it: the producer makes the text each time
// a program asks for it (a paste, a middle-click), so selecting or copying 100 MB costs
// nothing until then. Freeze produces it once and keeps it, for when what the producer reads
// is about to go. A producer that runs out of memory gives no text, never an exception
// through the event loop, which is where Qt asks for the data.
class TLazyMimeData : public QMimeData {
public:
    using TProducer = std::function<QString()>;

    explicit TLazyMimeData(TProducer producer);

    bool hasFormat(const QString& mimeType) const override;
    QStringList formats() const override;

    // Produces the text now and keeps it; the producer is not called again. False, with no
    // text kept, when memory ran out.
    bool Freeze();
    // How many times the producer has made the text.
    int Productions() const { return m_productions; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    TProducer m_producer;
    std::optional<QString> m_frozen;
    mutable int m_productions = 0;
};

// The offers of one view: the last text it put on the clipboard (a copy) and on the primary
// selection (what the user selected). Qt owns an offer from the moment it is made and
// deletes it when another program or offer replaces it, which the guards notice.
class TLazyClipboard {
public:
    TLazyClipboard() = default;
    TLazyClipboard(const TLazyClipboard&) = delete;
    TLazyClipboard& operator=(const TLazyClipboard&) = delete;
    ~TLazyClipboard() { SourceChanging(); }

    // Replaces what the mode offers (QClipboard::Clipboard or Selection) with the producer's
    // text. The primary selection is offered only where the platform has one.
    void Offer(QClipboard::Mode mode, TLazyMimeData::TProducer producer);
    // The text the producers read is about to change or go. A copy must survive that: its
    // text is produced now and kept (dropped from the clipboard when memory runs out). The
    // primary selection names a selection that no longer exists: it is released.
    void SourceChanging();

    const TLazyMimeData* Offered(QClipboard::Mode mode) const;

private:
    QPointer<TLazyMimeData> m_clipboard;
    QPointer<TLazyMimeData> m_selection;
};
