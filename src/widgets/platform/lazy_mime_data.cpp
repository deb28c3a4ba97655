// Lazily produced clipboard text, and a view's offers on the clipboard and primary selection.
#include "platform/lazy_mime_data.h"

#include <QGuiApplication>

#include <new>

namespace {

bool IsPlainText(const QString& mimeType)
{
    return mimeType == u"text/plain" || mimeType == u"text/plain;charset=utf-8";
}

}  // namespace

TLazyMimeData::TLazyMimeData(TProducer producer) : m_producer(std::move(producer)) {}

TLazyMimeData::TLazyMimeData(QByteArray utf8) : m_kept(std::move(utf8)), m_isKept(true) {}

bool TLazyMimeData::hasFormat(const QString& mimeType) const
{
    return IsPlainText(mimeType);
}

QStringList TLazyMimeData::formats() const
{
    return {QStringLiteral("text/plain"), QStringLiteral("text/plain;charset=utf-8")};
}

// Runs the producer one last time and keeps its text as UTF-8. False means memory ran out: the
// producer is still in place and would read the source as it is at a later request, so the caller
// has to withdraw the offer.
bool TLazyMimeData::Freeze()
{
    if (m_isKept)
        return true;
    try {
        m_kept = (m_producer ? m_producer() : QString()).toUtf8();
        ++m_productions;
    } catch (const std::bad_alloc&) {
        m_kept = QByteArray();
        return false;
    }
    m_isKept = true;
    // Lets go of whatever the producer captured; from here on retrieveData reads only m_kept.
    m_producer = nullptr;
    return true;
}

QVariant TLazyMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (!IsPlainText(mimeType))
        return {};
    try {
        if (m_isKept) {
            // The window system asks for bytes: the kept ones, shared. Only a paste within
            // the program asks for a string.
            if (type.id() == QMetaType::QByteArray)
                return m_kept;
            return QString::fromUtf8(m_kept);
        }
        // Nothing is cached before Freeze: two requests run the producer twice and add 2 to
        // m_productions.
        QString text = m_producer ? m_producer() : QString();
        ++m_productions;
        // The X clipboard asks for bytes; the conversion to UTF-8 fails the same way.
        if (type.id() == QMetaType::QByteArray)
            return text.toUtf8();
        return text;
    } catch (const std::bad_alloc&) {
        // An invalid variant stands for "no data", so the exception does not unwind into Qt's
        // clipboard code.
        return {};
    }
}

void TLazyClipboard::Offer(QClipboard::Mode mode, TLazyMimeData::TProducer producer)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Checked before the allocation, since only setMimeData takes ownership of the new object.
    if (mode == QClipboard::Selection && !clipboard->supportsSelection())
        return;
    auto* data = new TLazyMimeData(std::move(producer));
    (mode == QClipboard::Selection ? m_selection : m_clipboard) = data;
    clipboard->setMimeData(data, mode);
}

void TLazyClipboard::Offer(QClipboard::Mode mode, QByteArray utf8)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (mode == QClipboard::Selection && !clipboard->supportsSelection())
        return;
    auto* data = new TLazyMimeData(std::move(utf8));
    (mode == QClipboard::Selection ? m_selection : m_clipboard) = data;
    clipboard->setMimeData(data, mode);
}

// Call this before the source changes, while the producer can still read the old text. The
// clipboard's offer is frozen and stays available; the primary selection's is withdrawn.
void TLazyClipboard::SourceChanging()
{
    if (QGuiApplication::instance() == nullptr)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Content that has since replaced this offer is left alone. If freezing fails, an empty
    // clipboard is better than one that would later hand out the changed text.
    if (m_clipboard && clipboard->mimeData(QClipboard::Clipboard) == m_clipboard && !m_clipboard->Freeze())
        clipboard->clear(QClipboard::Clipboard);
    // Frozen data stays with the clipboard; forgetting it here means the next call does not touch
    // it.
    m_clipboard.clear();
    if (m_selection && clipboard->mimeData(QClipboard::Selection) == m_selection)
        clipboard->clear(QClipboard::Selection);
    m_selection.clear();
}

const TLazyMimeData* TLazyClipboard::Offered(QClipboard::Mode mode) const
{
    return mode == QClipboard::Selection ? m_selection.data() : m_clipboard.data();
}
