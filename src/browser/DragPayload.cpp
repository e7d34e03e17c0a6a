/*
 * Turns dragged items into texts and bytes for the clipboard format, and turns dropped bytes back
 * into entries. Outgoing data runs through DragTextsFor and EncodeDragPayload, incoming data
 * through DecodeDragPayload and ParseDropEntries. The incoming side accepts arbitrary bytes and
 * limits both the number and the length of the texts.
 */
#include "browser/DragPayload.h"

namespace korvane {

QStringList DragTextsFor(const TItemStructArr &items, TNavKind navKind)
{
    QStringList texts;
    if (navKind == TNavKind::Search)
        return texts;
    for (const TItemStruct &item : items) {
        TFileNameStruct entry;
        entry.FullPath = item.FullPath;
        entry.Id = item.Id;
        entry.RefId = navKind == TNavKind::Category ? item.VirtualId : item.FolderId;
        texts.append(EncodeDragText(entry));
    }
    return texts;
}

QByteArray EncodeDragPayload(const QStringList &texts)
{
    QByteArray bytes;
    for (const QString &text : texts) {
        bytes.append(text.toUtf8());
        bytes.append('\0');
    }
    return bytes;
}

QStringList DecodeDragPayload(const QByteArray &bytes)
{
    QStringList texts;
    qsizetype start = 0;
    while (start < bytes.size() && texts.size() < k_MaxDropEntries) {
        qsizetype end = bytes.indexOf('\0', start);
        // The last piece counts even without its closing NUL.
        if (end < 0)
            end = bytes.size();
        if (end > start) {
            QString text = QString::fromUtf8(bytes.constData() + start, end - start);
            if (text.size() > k_MaxDropTextLength) {
                // Never half a surrogate pair at the cut.
                const bool split = text.at(k_MaxDropTextLength - 1).isHighSurrogate();
                text.truncate(split ? k_MaxDropTextLength - 1 : k_MaxDropTextLength);
            }
            texts.append(text);
        }
        // Steps over the NUL. Two in a row make an empty piece, which is skipped and does not
        // count towards the limit.
        start = end + 1;
    }
    return texts;
}

TDropEntries ParseDropEntries(const QStringList &texts)
{
    TDropEntries entries;
    entries.reserve(texts.size());
    for (const QString &text : texts) {
        TDropEntry entry;
        entry.Decoded = DecodeDragText(text, entry.Item);
        if (!entry.Decoded) {
            // Starts from a fresh struct, so nothing from the failed decoding remains in the
            // entry.
            entry.Item = TFileNameStruct();
            entry.Item.FullPath = text;
            entry.Item.FullPath.remove(QChar(0));
        }
        // A plain name that is empty once its NULs are gone is dropped, so the result can be
        // shorter than texts.
        if (!entry.Item.FullPath.isEmpty() || entry.Decoded)
            entries.append(entry);
    }
    return entries;
}

} // namespace korvane
