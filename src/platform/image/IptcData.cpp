#include "platform/image/IptcData.h"

#include "platform/image/ImageMetadataPrivate.h"

#include <QStringList>

#include <vector>

namespace korvane {

namespace {

using K = TIptcValueKind;
using F = TIptcField;

struct TFieldInfo
{
    TIptcField Field;
    const char *Name;
    const char *Key; // nullptr: no dataset carries it
    TIptcValueKind Kind;
};

// In the order of TIptcField.
const TFieldInfo k_Fields[] = {
    {F::ObjectType, "ObjectType", "Iptc.Application2.ObjectType", K::Text},
    {F::ObjectName, "ObjectName", "Iptc.Application2.ObjectName", K::Text},
    {F::EditStatus, "EditStatus", "Iptc.Application2.EditStatus", K::Text},
    {F::EditorialUpdate, "EditorialUpdate", "Iptc.Application2.EditorialUpdate", K::Text},
    {F::Urgency, "Urgency", "Iptc.Application2.Urgency", K::Text},
    {F::Category, "Category", "Iptc.Application2.Category", K::Text},
    {F::FixtureIdentifier, "FixtureIdentifier", "Iptc.Application2.FixtureId", K::Text},
    {F::SpecialInstructions, "SpecialInstructions", "Iptc.Application2.SpecialInstructions", K::Text},
    {F::ActionAdvised, "ActionAdvised", "Iptc.Application2.ActionAdvised", K::Text},
    {F::OriginatingProgram, "OriginatingProgram", "Iptc.Application2.Program", K::Text},
    {F::ProgramVersion, "ProgramVersion", "Iptc.Application2.ProgramVersion", K::Text},
    {F::ObjectCycle, "ObjectCycle", "Iptc.Application2.ObjectCycle", K::Text},
    {F::City, "City", "Iptc.Application2.City", K::Text},
    {F::SubLocation, "SubLocation", "Iptc.Application2.SubLocation", K::Text},
    {F::Province_State, "Province_State", "Iptc.Application2.ProvinceState", K::Text},
    {F::Country_Primary_LocationCode, "Country_Primary_LocationCode", "Iptc.Application2.CountryCode", K::Text},
    {F::Country_Primary_LocationName, "Country_Primary_LocationName", "Iptc.Application2.CountryName", K::Text},
    {F::OriginalTransmissionReference, "OriginalTransmissionReference", "Iptc.Application2.TransmissionReference", K::Text},
    {F::Headline, "Headline", "Iptc.Application2.Headline", K::Text},
    {F::Credit, "Credit", "Iptc.Application2.Credit", K::Text},
    {F::Source, "Source", "Iptc.Application2.Source", K::Text},
    {F::CopyrightNotice, "CopyrightNotice", "Iptc.Application2.Copyright", K::Text},
    {F::Caption_Abstract, "Caption_Abstract", "Iptc.Application2.Caption", K::Text},
    {F::Writer_Editor, "Writer_Editor", "Iptc.Application2.Writer", K::Text},
    {F::ImageType, "ImageType", "Iptc.Application2.ImageType", K::Text},
    {F::ImageOrientation, "ImageOrientation", "Iptc.Application2.ImageOrientation", K::Text},
    {F::LanguageIdentifier, "LanguageIdentifier", "Iptc.Application2.Language", K::Text},
    // No dataset of the application record holds a history.
    {F::History, "History", nullptr, K::Text},

    // Extended records are not read.
    {F::ExtendedRecord, "ExtendedRecord", nullptr, K::List},
    {F::ObjectAttribute, "ObjectAttribute", "Iptc.Application2.ObjectAttribute", K::List},
    {F::SubjectReference, "SubjectReference", "Iptc.Application2.Subject", K::List},
    {F::SupplementalCategory, "SupplementalCategory", "Iptc.Application2.SuppCategory", K::List},
    {F::Keyword, "Keyword", "Iptc.Application2.Keywords", K::List},
    {F::LocationCode, "LocationCode", "Iptc.Application2.LocationCode", K::List},
    {F::LocationName, "LocationName", "Iptc.Application2.LocationName", K::List},
    {F::ReferenceService, "ReferenceService", "Iptc.Application2.ReferenceService", K::List},
    {F::ReferenceDate, "ReferenceDate", "Iptc.Application2.ReferenceDate", K::List},
    {F::ReferenceNumber, "ReferenceNumber", "Iptc.Application2.ReferenceNumber", K::List},
    {F::ByLine, "ByLine", "Iptc.Application2.Byline", K::List},
    {F::ByLineTitle, "ByLineTitle", "Iptc.Application2.BylineTitle", K::List},
    {F::Contact, "Contact", "Iptc.Application2.Contact", K::List},
    {F::Writer_Editor2, "Writer_Editor2", "Iptc.Application2.Writer", K::List},

    {F::DateCreated, "DateCreated", "Iptc.Application2.DateCreated", K::Date},
    {F::DigitalCreationDate, "DigitalCreationDate", "Iptc.Application2.DigitizationDate", K::Date},
    {F::ExpirationDate, "ExpirationDate", "Iptc.Application2.ExpirationDate", K::Date},
    {F::ReleaseDate, "ReleaseDate", "Iptc.Application2.ReleaseDate", K::Date},
    {F::TimeCreated, "TimeCreated", "Iptc.Application2.TimeCreated", K::Time},
    {F::DigitalCreationTime, "DigitalCreationTime", "Iptc.Application2.DigitizationTime", K::Time},
    {F::ExpirationTime, "ExpirationTime", "Iptc.Application2.ExpirationTime", K::Time},
    {F::ReleaseTime, "ReleaseTime", "Iptc.Application2.ReleaseTime", K::Time},
};

static_assert(sizeof(k_Fields) / sizeof(k_Fields[0]) == static_cast<size_t>(TIptcField::ReleaseTime) + 1);

const TFieldInfo &Info(TIptcField field)
{
    return k_Fields[static_cast<size_t>(field)];
}

const char k_CharsetKey[] = "Iptc.Envelope.CharacterSet";
const char k_Utf8Marker[] = "\x1b%G";

bool SameDataset(const Exiv2::Iptcdatum &datum, const Exiv2::IptcKey &key)
{
    return datum.record() == key.record() && datum.tag() == key.tag();
}

std::vector<Exiv2::IptcData::iterator> Matches(Exiv2::IptcData &data, const char *key)
{
    std::vector<Exiv2::IptcData::iterator> result;
    const Exiv2::IptcKey k(key);
    for (auto it = data.begin(); it != data.end(); ++it)
        if (SameDataset(*it, k))
            result.push_back(it);
    return result;
}

bool Utf8Marked(const Exiv2::IptcData &data)
{
    const auto it = data.findKey(Exiv2::IptcKey(k_CharsetKey));
    return it != data.end() && it->toString() == k_Utf8Marker;
}

// The dataset's bytes as stored: dates stay "CCYYMMDD" and times
// "HHMMSS+HHMM" (Exiv2 would print them in ISO form).
std::string RawBytes(const Exiv2::Iptcdatum &datum)
{
    const Exiv2::TypeId type = datum.typeId();
    if (type == Exiv2::date || type == Exiv2::time) {
        std::vector<Exiv2::byte> buffer(static_cast<size_t>(datum.size()) + 1);
        const long n = datum.value().copy(buffer.data(), Exiv2::bigEndian);
        return std::string(reinterpret_cast<const char *>(buffer.data()), static_cast<size_t>(n));
    }
    return datum.toString();
}

QString Decode(const std::string &bytes, bool utf8)
{
    if (utf8) {
        std::string trimmed = bytes;
        while (!trimmed.empty() && trimmed.back() == '\0')
            trimmed.pop_back();
        return QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
    }
    return MetadataLibrary::DecodeText(bytes);
}

std::string Utf8Bytes(const QString &text)
{
    return text.toUtf8().toStdString();
}

} // namespace

TIptcData::TIptcData()
    : m_impl(std::make_unique<TImpl>())
{
}

TIptcData::~TIptcData() = default;

TIptcData::TIptcData(const TIptcData &other)
    : m_impl(std::make_unique<TImpl>(*other.m_impl))
{
}

TIptcData &TIptcData::operator=(const TIptcData &other)
{
    if (this != &other)
        *m_impl = *other.m_impl;
    return *this;
}

bool TIptcData::IsEmpty() const
{
    return m_impl->Data.empty();
}

bool TIptcData::IsUtf8Marked() const
{
    try {
        return Utf8Marked(m_impl->Data);
    } catch (...) {
        return false;
    }
}

TIptcValueKind TIptcData::KindOf(TIptcField field)
{
    return Info(field).Kind;
}

const char *TIptcData::NameOf(TIptcField field)
{
    return Info(field).Name;
}

bool TIptcData::GetText(TIptcField field, QString &value) const
{
    const TFieldInfo &info = Info(field);
    if (info.Kind == TIptcValueKind::List || !info.Key)
        return false;
    try {
        const auto found = Matches(m_impl->Data, info.Key);
        if (found.empty())
            return false;
        value = Decode(RawBytes(*found.front()), Utf8Marked(m_impl->Data));
        return true;
    } catch (...) {
        return false;
    }
}

bool TIptcData::GetCount(TIptcField field, qint16 &count) const
{
    const TFieldInfo &info = Info(field);
    if (info.Kind != TIptcValueKind::List)
        return false;
    if (!info.Key) {
        count = 0;
        return true;
    }
    try {
        const size_t n = Matches(m_impl->Data, info.Key).size();
        count = static_cast<qint16>(std::min<size_t>(n, 32767));
        return true;
    } catch (...) {
        return false;
    }
}

bool TIptcData::GetItem(TIptcField field, int index, QString &value) const
{
    const TFieldInfo &info = Info(field);
    if (info.Kind != TIptcValueKind::List || !info.Key || index < 0)
        return false;
    try {
        const auto found = Matches(m_impl->Data, info.Key);
        if (static_cast<size_t>(index) >= found.size())
            return false;
        value = Decode(RawBytes(*found[static_cast<size_t>(index)]), Utf8Marked(m_impl->Data));
        return true;
    } catch (...) {
        return false;
    }
}

QString TIptcData::AsString(const QString &separator, const QString &entrySeparator) const
{
    QStringList entries;
    try {
        const bool utf8 = Utf8Marked(m_impl->Data);
        for (const Exiv2::Iptcdatum &datum : m_impl->Data) {
            if (datum.record() != Exiv2::IptcDataSets::application2)
                continue;
            entries << QString::fromStdString(datum.tagName()) + separator + Decode(RawBytes(datum), utf8);
        }
    } catch (...) {
    }
    return entries.join(entrySeparator);
}

bool TIptcData::MakeUtf8()
{
    Exiv2::IptcData &data = m_impl->Data;
    if (Utf8Marked(data))
        return true;
    for (Exiv2::Iptcdatum &datum : data) {
        if (datum.record() != Exiv2::IptcDataSets::application2 || datum.typeId() != Exiv2::string)
            continue;
        datum.setValue(Utf8Bytes(MetadataLibrary::DecodeText(datum.toString())));
    }
    data[k_CharsetKey].setValue(std::string(k_Utf8Marker));
    return true;
}

bool TIptcData::PutText(TIptcField field, const QString &value)
{
    const TFieldInfo &info = Info(field);
    if (info.Kind == TIptcValueKind::List || !info.Key)
        return false;
    try {
        MakeUtf8();
        auto found = Matches(m_impl->Data, info.Key);
        if (value.isEmpty()) {
            if (!found.empty())
                m_impl->Data.erase(found.front());
            return true;
        }
        if (!found.empty()) {
            found.front()->setValue(Utf8Bytes(value));
        } else {
            Exiv2::StringValue text(Utf8Bytes(value));
            if (m_impl->Data.add(Exiv2::IptcKey(info.Key), &text) != 0)
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool TIptcData::PutItem(TIptcField field, int index, const QString &value)
{
    const TFieldInfo &info = Info(field);
    if (info.Kind != TIptcValueKind::List || !info.Key || index < 0)
        return false;
    try {
        MakeUtf8();
        auto found = Matches(m_impl->Data, info.Key);
        if (static_cast<size_t>(index) < found.size()) {
            found[static_cast<size_t>(index)]->setValue(Utf8Bytes(value));
            return true;
        }
        if (static_cast<size_t>(index) != found.size())
            return false;
        Exiv2::StringValue text(Utf8Bytes(value));
        return m_impl->Data.add(Exiv2::IptcKey(info.Key), &text) == 0;
    } catch (...) {
        return false;
    }
}

bool TIptcData::RemoveItem(TIptcField field, int index)
{
    const TFieldInfo &info = Info(field);
    if (info.Kind != TIptcValueKind::List || !info.Key || index < 0)
        return false;
    try {
        auto found = Matches(m_impl->Data, info.Key);
        if (static_cast<size_t>(index) >= found.size())
            return false;
        m_impl->Data.erase(found[static_cast<size_t>(index)]);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace korvane
