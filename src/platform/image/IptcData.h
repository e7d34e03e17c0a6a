#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace korvane {

// The IPTC datasets the image library answers. Texts hold one dataset; lists
// are repeatable datasets read by index; dates are "CCYYMMDD" texts and times
// "HHMMSS" texts with an optional time-zone part.
enum class TIptcField {
    // texts
    ObjectType,
    ObjectName,
    EditStatus,
    EditorialUpdate,
    Urgency,
    Category,
    FixtureIdentifier,
    SpecialInstructions,
    ActionAdvised,
    OriginatingProgram,
    ProgramVersion,
    ObjectCycle,
    City,
    SubLocation,
    Province_State,
    Country_Primary_LocationCode,
    Country_Primary_LocationName,
    OriginalTransmissionReference,
    Headline,
    Credit,
    Source,
    CopyrightNotice,
    Caption_Abstract,
    Writer_Editor,
    ImageType,
    ImageOrientation,
    LanguageIdentifier,
    History,
    // lists
    ExtendedRecord,
    ObjectAttribute,
    SubjectReference,
    SupplementalCategory,
    Keyword,
    LocationCode,
    LocationName,
    ReferenceService,
    ReferenceDate,
    ReferenceNumber,
    ByLine,
    ByLineTitle,
    Contact,
    Writer_Editor2,
    // dates and times
    DateCreated,
    DigitalCreationDate,
    ExpirationDate,
    ReleaseDate,
    TimeCreated,
    DigitalCreationTime,
    ExpirationTime,
    ReleaseTime,
};

enum class TIptcValueKind { Text, List, Date, Time };

// One IPTC record of an image file. Text is kept as the file has it; reading
// decodes it, writing stores UTF-8 and marks the record with the coded
// character set ESC % G. A record without that mark is read as UTF-8 when its
// bytes are valid UTF-8, else as Windows-1252 (the Latin-1 superset older
// programs wrote). The first change to an unmarked record converts its texts
// to UTF-8 and adds the mark, so a record never mixes encodings.
class TIptcData
{
public:
    TIptcData();
    ~TIptcData();
    TIptcData(const TIptcData &other);
    TIptcData &operator=(const TIptcData &other);

    bool IsEmpty() const;
    bool IsUtf8Marked() const;

    // Texts, dates and times: the first dataset of the field.
    bool GetText(TIptcField field, QString &value) const;
    // Lists: the number of datasets and one of them by index.
    bool GetCount(TIptcField field, qint16 &count) const;
    bool GetItem(TIptcField field, int index, QString &value) const;
    // Every field's texts at once, indexed by TIptcField, in one pass over the
    // record: a text, date or time field's first entry is what GetText gives
    // and a list's entries are what GetItem gives (fields with no dataset
    // stay empty). For reading many fields; each getter walks the record.
    std::vector<QStringList> AllTexts() const;
    // Every dataset as name + separator + value, joined by the entry separator.
    QString AsString(const QString &separator, const QString &entrySeparator) const;

    // An empty text removes the dataset.
    bool PutText(TIptcField field, const QString &value);
    // index < count replaces that entry, index == count appends one.
    bool PutItem(TIptcField field, int index, const QString &value);
    bool RemoveItem(TIptcField field, int index);

    static TIptcValueKind KindOf(TIptcField field);
    static const char *NameOf(TIptcField field);

    struct TImpl;
    TImpl &Impl() { return *m_impl; }
    const TImpl &Impl() const { return *m_impl; }

private:
    bool MakeUtf8();

    std::unique_ptr<TImpl> m_impl;
};

} // namespace korvane
