#pragma once

#include "platform/DateTime.h"
#include "platform/image/IptcData.h"
#include "shared/ExifHandler.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <memory>

namespace korvane {

// An IPTC date text CCYYMMDD as a date; an empty text gives 0. A text too
// short, not numeric or not a real date throws EConvertError.
TDateTime IptcDateToDateTime(const QString &text);
// An IPTC time text HHMMSS (a time-zone part after it is ignored) as a time
// of day; an empty text gives 0; a bad text throws EConvertError.
TDateTime IptcTimeToDateTime(const QString &text);
bool TryIptcDateToDateTime(const QString &text, TDateTime &value);
bool TryIptcTimeToDateTime(const QString &text, TDateTime &value);
// The same texts as a calendar date or a time of day, without the trip
// through the local time zone that a TDateTime takes (for display).
bool TryIptcDate(const QString &text, QDate &date);
bool TryIptcTime(const QString &text, QTime &time);

// Typed access to one IPTC record. The handler owns a block it is given with
// SetBlock; Lend lets it read a block that stays its caller's. Without a
// block every reader answers its empty value and the writers do nothing.
class TIPTCHandler
{
public:
    TIPTCHandler();
    ~TIPTCHandler();
    TIPTCHandler(const TIPTCHandler &) = delete;
    TIPTCHandler &operator=(const TIPTCHandler &) = delete;

    void SetBlock(std::unique_ptr<TIptcData> block);
    void Lend(TIptcData *block);
    TIptcData *Block() const { return m_block; }

    // Texts (AsString below makes 29)
    QString ObjectType() const { return Text(TIptcField::ObjectType); }
    QString ObjectName() const { return Text(TIptcField::ObjectName); }
    QString EditStatus() const { return Text(TIptcField::EditStatus); }
    QString EditorialUpdate() const { return Text(TIptcField::EditorialUpdate); }
    QString Urgency() const { return Text(TIptcField::Urgency); }
    QString Category() const { return Text(TIptcField::Category); }
    QString FixtureIdentifier() const { return Text(TIptcField::FixtureIdentifier); }
    QString SpecialInstructions() const { return Text(TIptcField::SpecialInstructions); }
    QString ActionAdvised() const { return Text(TIptcField::ActionAdvised); }
    QString OriginatingProgram() const { return Text(TIptcField::OriginatingProgram); }
    QString ProgramVersion() const { return Text(TIptcField::ProgramVersion); }
    QString ObjectCycle() const { return Text(TIptcField::ObjectCycle); }
    QString City() const { return Text(TIptcField::City); }
    QString SubLocation() const { return Text(TIptcField::SubLocation); }
    QString Province_State() const { return Text(TIptcField::Province_State); }
    QString Country_Primary_LocationCode() const { return Text(TIptcField::Country_Primary_LocationCode); }
    QString Country_Primary_LocationName() const { return Text(TIptcField::Country_Primary_LocationName); }
    QString OriginalTransmissionReference() const { return Text(TIptcField::OriginalTransmissionReference); }
    QString Headline() const { return Text(TIptcField::Headline); }
    QString Credit() const { return Text(TIptcField::Credit); }
    QString Source() const { return Text(TIptcField::Source); }
    QString CopyrightNotice() const { return Text(TIptcField::CopyrightNotice); }
    QString Caption_Abstract() const { return Text(TIptcField::Caption_Abstract); }
    QString Writer_Editor() const { return Text(TIptcField::Writer_Editor); }
    QString ImageType() const { return Text(TIptcField::ImageType); }
    QString ImageOrientation() const { return Text(TIptcField::ImageOrientation); }
    QString LanguageIdentifier() const { return Text(TIptcField::LanguageIdentifier); }
    QString History() const { return Text(TIptcField::History); }
    QString AsString() const;
    // Lists: a new list for the caller, and the number of entries
    QStringList ExtendedRecord() const;
    qint16 ExtendedRecord_Count() const { return Count(TIptcField::ExtendedRecord); }
    QStringList ObjectAttribute() const { return List(TIptcField::ObjectAttribute); }
    qint16 ObjectAttribute_Count() const { return Count(TIptcField::ObjectAttribute); }
    QStringList SubjectReference() const { return List(TIptcField::SubjectReference); }
    qint16 SubjectReference_Count() const { return Count(TIptcField::SubjectReference); }
    QStringList SupplementalCategory() const { return List(TIptcField::SupplementalCategory); }
    qint16 SupplementalCategory_Count() const { return Count(TIptcField::SupplementalCategory); }
    QStringList Keyword() const { return List(TIptcField::Keyword); }
    qint16 Keyword_Count() const { return Count(TIptcField::Keyword); }
    QStringList LocationCode() const { return List(TIptcField::LocationCode); }
    qint16 LocationCode_Count() const { return Count(TIptcField::LocationCode); }
    QStringList LocationName() const { return List(TIptcField::LocationName); }
    qint16 LocationName_Count() const { return Count(TIptcField::LocationName); }
    QStringList ReferenceService() const { return List(TIptcField::ReferenceService); }
    qint16 ReferenceService_Count() const { return Count(TIptcField::ReferenceService); }
    QStringList ReferenceDate() const;
    qint16 ReferenceDate_Count() const { return Count(TIptcField::ReferenceDate); }
    QStringList ReferenceNumber() const { return List(TIptcField::ReferenceNumber); }
    qint16 ReferenceNumber_Count() const { return Count(TIptcField::ReferenceNumber); }
    QStringList ByLine() const { return List(TIptcField::ByLine); }
    qint16 ByLine_Count() const { return Count(TIptcField::ByLine); }
    QStringList ByLineTitle() const { return List(TIptcField::ByLineTitle); }
    qint16 ByLineTitle_Count() const { return Count(TIptcField::ByLineTitle); }
    QStringList Contact() const { return List(TIptcField::Contact); }
    qint16 Contact_Count() const { return Count(TIptcField::Contact); }
    QStringList Writer_Editor2() const { return List(TIptcField::Writer_Editor2); }
    qint16 Writer_Editor2_Count() const { return Count(TIptcField::Writer_Editor2); }
    // Dates and times
    TDateTime DateCreated() const { return Date(TIptcField::DateCreated); }
    TDateTime DigitalCreationDate() const { return Date(TIptcField::DigitalCreationDate); }
    TDateTime ExpirationDate() const { return Date(TIptcField::ExpirationDate); }
    TDateTime ReleaseDate() const { return Date(TIptcField::ReleaseDate); }
    TDateTime TimeCreated() const { return Time(TIptcField::TimeCreated); }
    TDateTime DigitalCreationTime() const { return Time(TIptcField::DigitalCreationTime); }
    TDateTime ExpirationTime() const { return Time(TIptcField::ExpirationTime); }
    TDateTime ReleaseTime() const { return Time(TIptcField::ReleaseTime); }

    // Writers: an empty text removes the dataset; a list replaces every entry.
    void SetImageOrientation(const QString &value) { PutText(TIptcField::ImageOrientation, value); }
    void SetCaption_Abstract(const QString &value) { PutText(TIptcField::Caption_Abstract, value); }
    void SetCopyrightNotice(const QString &value) { PutText(TIptcField::CopyrightNotice, value); }
    void SetObjectName(const QString &value) { PutText(TIptcField::ObjectName, value); }
    void SetSubLocation(const QString &value) { PutText(TIptcField::SubLocation, value); }
    void SetByLine(const QStringList &value) { PutList(TIptcField::ByLine, value); }
    void SetKeyword(const QStringList &value) { PutList(TIptcField::Keyword, value); }

private:
    QString Text(TIptcField field) const;
    qint16 Count(TIptcField field) const;
    QStringList List(TIptcField field) const;
    TDateTime Date(TIptcField field) const;
    TDateTime Time(TIptcField field) const;
    void PutText(TIptcField field, const QString &value);
    void PutList(TIptcField field, const QStringList &value);

    TIptcData *m_block = nullptr;
    std::unique_ptr<TIptcData> m_owned;
};

} // namespace korvane
