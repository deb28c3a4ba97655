// Text offered on the clipboard or the X primary selection and produced only when asked for.
#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QString>

#include <functional>

// TLazyMimeData offers plain text, in one of two ways. Lazily: the producer makes the text
// each time a program asks for it (a middle-click), so selecting 100 MB costs nothing until
// then; Freeze produces it once and keeps it, for when what the producer reads is about to
// go; a producer that runs out of memory gives no text, never an exception through the event
// loop, which is where Qt asks for the data. Or kept: the text made already, as UTF-8 bytes
// (a copy, made when the user copies), served to the window system as those very bytes,
// with no conversion and no copy.
class TLazyMimeData : public QMimeData {
public:
    using TProducer = std::function<QString()>;

    explicit TLazyMimeData(TProducer producer);
    explicit TLazyMimeData(QByteArray utf8);

    bool hasFormat(const QString& mimeType) const override;
    QStringList formats() const override;

    // Produces the text now and keeps it; the producer is not called again. False, with no
    // text kept, when memory ran out.
    bool Freeze();
    // How many times the producer has made the text.
    int Productions() const { return m_productions; }
    // The text kept (made already, or frozen), as UTF-8; null while it is made when asked.
    const QByteArray& Kept() const { return m_kept; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    TProducer m_producer;
    QByteArray m_kept;
    bool m_isKept = false;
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
    // text, or with text made already. The primary selection is offered only where the
    // platform has one.
    void Offer(QClipboard::Mode mode, TLazyMimeData::TProducer producer);
    void Offer(QClipboard::Mode mode, QByteArray utf8);
    // The text the producers read is about to change or go. A copy must survive that: its
    // text is produced now and kept (dropped from the clipboard when memory runs out). The
    // primary selection names a selection that no longer exists: it is released.
    void SourceChanging();

    const TLazyMimeData* Offered(QClipboard::Mode mode) const;

private:
    QPointer<TLazyMimeData> m_clipboard;
    QPointer<TLazyMimeData> m_selection;
};
