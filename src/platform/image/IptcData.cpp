/*
 * Reads and edits the IPTC datasets of an image through Exiv2, addressing them by field instead of
 * by key. A table gives each field its name, dataset key and kind; the accessors check the kind
 * there, collect the matching datasets and convert between stored bytes and QString. Reading
 * depends on the character set marker: marked data is taken as UTF-8, other data goes through the
 * metadata library's decoding. Putting a text or item therefore first converts the texts already
 * present and sets the marker, so that old and new share one encoding. Exceptions on these paths
 * end as false or as a partial result.
 */
#include "platform/image/IptcData.h"

#include "platform/image/ImageMetadataPrivate.h"

#include <QStringList>

#include <array>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace korvane {

namespace {

using K = TIptcValueKind;
using F = TIptcField;

// One row per field. The kind decides which accessors answer: lists go through the count and item
// methods, while texts, dates and times go through GetText and PutText.
struct TFieldInfo
{
    // Pointers first: no padding between the 4-byte members.
    const char *Name;
    // Two fields may name the same key, as Writer_Editor and Writer_Editor2 do; one reads it as a
    // single text, the other as a list.
    const char *Key; // nullptr: no dataset carries it
    TIptcField Field;
    TIptcValueKind Kind;
};

// In the order of TIptcField.
const TFieldInfo k_Fields[] = {
    {"ObjectType", "Iptc.Application2.ObjectType", F::ObjectType, K::Text},
    {"ObjectName", "Iptc.Application2.ObjectName", F::ObjectName, K::Text},
    {"EditStatus", "Iptc.Application2.EditStatus", F::EditStatus, K::Text},
    {"EditorialUpdate", "Iptc.Application2.EditorialUpdate", F::EditorialUpdate, K::Text},
    {"Urgency", "Iptc.Application2.Urgency", F::Urgency, K::Text},
    {"Category", "Iptc.Application2.Category", F::Category, K::Text},
    {"FixtureIdentifier", "Iptc.Application2.FixtureId", F::FixtureIdentifier, K::Text},
    {"SpecialInstructions", "Iptc.Application2.SpecialInstructions", F::SpecialInstructions, K::Text},
    {"ActionAdvised", "Iptc.Application2.ActionAdvised", F::ActionAdvised, K::Text},
    {"OriginatingProgram", "Iptc.Application2.Program", F::OriginatingProgram, K::Text},
    {"ProgramVersion", "Iptc.Application2.ProgramVersion", F::ProgramVersion, K::Text},
    {"ObjectCycle", "Iptc.Application2.ObjectCycle", F::ObjectCycle, K::Text},
    {"City", "Iptc.Application2.City", F::City, K::Text},
    {"SubLocation", "Iptc.Application2.SubLocation", F::SubLocation, K::Text},
    {"Province_State", "Iptc.Application2.ProvinceState", F::Province_State, K::Text},
    {"Country_Primary_LocationCode", "Iptc.Application2.CountryCode", F::Country_Primary_LocationCode, K::Text},
    {"Country_Primary_LocationName", "Iptc.Application2.CountryName", F::Country_Primary_LocationName, K::Text},
    {"OriginalTransmissionReference", "Iptc.Application2.TransmissionReference", F::OriginalTransmissionReference,
     K::Text},
    {"Headline", "Iptc.Application2.Headline", F::Headline, K::Text},
    {"Credit", "Iptc.Application2.Credit", F::Credit, K::Text},
    {"Source", "Iptc.Application2.Source", F::Source, K::Text},
    {"CopyrightNotice", "Iptc.Application2.Copyright", F::CopyrightNotice, K::Text},
    {"Caption_Abstract", "Iptc.Application2.Caption", F::Caption_Abstract, K::Text},
    {"Writer_Editor", "Iptc.Application2.Writer", F::Writer_Editor, K::Text},
    {"ImageType", "Iptc.Application2.ImageType", F::ImageType, K::Text},
    {"ImageOrientation", "Iptc.Application2.ImageOrientation", F::ImageOrientation, K::Text},
    {"LanguageIdentifier", "Iptc.Application2.Language", F::LanguageIdentifier, K::Text},
    // No dataset of the application record holds a history.
    {"History", nullptr, F::History, K::Text},

    // Extended records are not read.
    {"ExtendedRecord", nullptr, F::ExtendedRecord, K::List},
    {"ObjectAttribute", "Iptc.Application2.ObjectAttribute", F::ObjectAttribute, K::List},
    {"SubjectReference", "Iptc.Application2.Subject", F::SubjectReference, K::List},
    {"SupplementalCategory", "Iptc.Application2.SuppCategory", F::SupplementalCategory, K::List},
    {"Keyword", "Iptc.Application2.Keywords", F::Keyword, K::List},
    {"LocationCode", "Iptc.Application2.LocationCode", F::LocationCode, K::List},
    {"LocationName", "Iptc.Application2.LocationName", F::LocationName, K::List},
    {"ReferenceService", "Iptc.Application2.ReferenceService", F::ReferenceService, K::List},
    {"ReferenceDate", "Iptc.Application2.ReferenceDate", F::ReferenceDate, K::List},
    {"ReferenceNumber", "Iptc.Application2.ReferenceNumber", F::ReferenceNumber, K::List},
    {"ByLine", "Iptc.Application2.Byline", F::ByLine, K::List},
    {"ByLineTitle", "Iptc.Application2.BylineTitle", F::ByLineTitle, K::List},
    {"Contact", "Iptc.Application2.Contact", F::Contact, K::List},
    {"Writer_Editor2", "Iptc.Application2.Writer", F::Writer_Editor2, K::List},

    {"DateCreated", "Iptc.Application2.DateCreated", F::DateCreated, K::Date},
    {"DigitalCreationDate", "Iptc.Application2.DigitizationDate", F::DigitalCreationDate, K::Date},
    {"ExpirationDate", "Iptc.Application2.ExpirationDate", F::ExpirationDate, K::Date},
    {"ReleaseDate", "Iptc.Application2.ReleaseDate", F::ReleaseDate, K::Date},
    {"TimeCreated", "Iptc.Application2.TimeCreated", F::TimeCreated, K::Time},
    {"DigitalCreationTime", "Iptc.Application2.DigitizationTime", F::DigitalCreationTime, K::Time},
    {"ExpirationTime", "Iptc.Application2.ExpirationTime", F::ExpirationTime, K::Time},
    {"ReleaseTime", "Iptc.Application2.ReleaseTime", F::ReleaseTime, K::Time},
};

// Info uses the enum value as an index, so a field without a row would shift or overrun the table.
// This catches a wrong count, not two rows in the wrong order, so a new row must go at its enum
// position.
static_assert(sizeof(k_Fields) / sizeof(k_Fields[0]) == static_cast<size_t>(TIptcField::ReleaseTime) + 1);

const TFieldInfo &Info(TIptcField field)
{
    return k_Fields[static_cast<size_t>(field)];
}

const char k_CharsetKey[] = "Iptc.Envelope.CharacterSet";
// The escape sequence ESC % G, which announces UTF-8.
const char k_Utf8Marker[] = "\x1b%G";

struct TDataset
{
    uint16_t Record = 0;
    uint16_t Tag = 0;
};

// The record and tag of a key. Parsing a key text walks Exiv2's dataset
// tables, and the information lists ask some fifty keys per file, so each
// key (a constant of this file) is parsed once.
TDataset DatasetOf(const char *key)
{
    static std::mutex guard;
    // Keyed by the pointer, not by the characters, so a key must be a constant that lives as long
    // as the program; a temporary's address could later belong to another text.
    static std::unordered_map<const char *, TDataset> parsed;
    {
        const std::lock_guard<std::mutex> lock(guard);
        const auto it = parsed.find(key);
        if (it != parsed.end())
            return it->second;
    }
    // Parsed without holding the lock. Two threads may both parse a new key, but they get equal
    // results and emplace keeps the first. A key that Exiv2 rejects throws and is not remembered.
    const Exiv2::IptcKey k(key);
    const TDataset dataset{k.record(), k.tag()};
    const std::lock_guard<std::mutex> lock(guard);
    parsed.emplace(key, dataset);
    return dataset;
}

// Gives the matches in the order they are stored, and list indexes count in this order. Adding or
// erasing a dataset may invalidate the iterators, so callers collect them after such a change and
// use them at once.
std::vector<Exiv2::IptcData::iterator> Matches(Exiv2::IptcData &data, const char *key)
{
    std::vector<Exiv2::IptcData::iterator> result;
    const TDataset k = DatasetOf(key);
    for (auto it = data.begin(); it != data.end(); ++it)
        if (it->record() == k.Record && it->tag() == k.Tag)
            result.push_back(it);
    return result;
}

bool Utf8Marked(Exiv2::IptcData &data)
{
    const auto found = Matches(data, k_CharsetKey);
    // With several character set datasets the first one decides.
    return !found.empty() && found.front()->toString() == k_Utf8Marker;
}

// The dataset's bytes as stored: dates stay "CCYYMMDD" and times
// "HHMMSS+HHMM" (Exiv2 would print them in ISO form).
std::string RawBytes(const Exiv2::Iptcdatum &datum)
{
    const Exiv2::TypeId type = datum.typeId();
    if (type == Exiv2::date || type == Exiv2::time) {
        // A date takes 8 bytes and a time 11; the buffer has one to spare, and the string is cut
        // to the count that copy returns.
        std::vector<Exiv2::byte> buffer(static_cast<size_t>(datum.size()) + 1);
        const long n = datum.value().copy(buffer.data(), Exiv2::bigEndian);
        return std::string(reinterpret_cast<const char *>(buffer.data()), static_cast<size_t>(n));
    }
    // A text's bytes as they are, without the stream that toString prints through.
    if (type == Exiv2::string)
        if (const auto *text = dynamic_cast<const Exiv2::StringValueBase *>(&datum.value()))
            return text->value_;
    return datum.toString();
}

QString Decode(const std::string &bytes, bool utf8)
{
    if (utf8) {
        // Zero bytes at the end are padding and would otherwise become characters of the QString:
        // "Rome" followed by two zeros gives four characters. Zeros inside the text stay.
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

TIptcData::TIptcData() : m_impl(std::make_unique<TImpl>()) {}

// Defined here, where TImpl is a complete type, as unique_ptr needs in order to delete it.
TIptcData::~TIptcData() = default;

// Copies the data itself, so that editing one object does not change the other.
TIptcData::TIptcData(const TIptcData &other) : m_impl(std::make_unique<TImpl>(*other.m_impl)) {}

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

// A repeated dataset yields its first entry only. Dates and times come back in their stored form,
// such as "20240131". On false the caller's value is left as it was.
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
    // A list field without a key counts as an empty list, not as an error, although GetItem
    // answers false for it.
    if (!info.Key) {
        count = 0;
        return true;
    }
    try {
        const size_t n = Matches(m_impl->Data, info.Key).size();
        // Capped at the largest qint16; a plain cast of 32768 would turn negative.
        count = static_cast<qint16>(std::min<size_t>(n, 32767));
        return true;
    } catch (...) {
        return false;
    }
}

bool TIptcData::GetItem(TIptcField field, int index, QString &value) const
{
    const TFieldInfo &info = Info(field);
    // Negative indexes are refused before the cast to size_t, which would turn them into huge
    // numbers.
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

// Gathers all fields in one pass over the datasets, where separate getters would search them once
// per field. The result has one list per field, in table order, so the enum value is its index; a
// field with no dataset has an empty list. Text fields may hold several entries here, unlike in
// GetText.
std::vector<QStringList> TIptcData::AllTexts() const
{
    constexpr size_t k_Count = sizeof(k_Fields) / sizeof(k_Fields[0]);
    std::vector<QStringList> texts(k_Count);
    try {
        // Resolved before the pass, so that the inner loop compares numbers only. Rows without a
        // key keep zeros here and are skipped by their null key.
        std::array<TDataset, k_Count> datasets{};
        for (size_t i = 0; i < k_Count; ++i)
            if (k_Fields[i].Key)
                datasets[i] = DatasetOf(k_Fields[i].Key);
        const bool utf8 = Utf8Marked(m_impl->Data);
        for (const Exiv2::Iptcdatum &datum : m_impl->Data) {
            const uint16_t record = datum.record();
            const uint16_t tag = datum.tag();
            QString text;
            bool decoded = false;
            // The search goes on after a match because fields can share a dataset: a writer entry
            // lands in both Writer_Editor and Writer_Editor2. The text is decoded at the first
            // match and reused for later ones.
            for (size_t i = 0; i < k_Count; ++i) {
                if (!k_Fields[i].Key || datasets[i].Record != record || datasets[i].Tag != tag)
                    continue;
                if (!decoded) {
                    try {
                        text = Decode(RawBytes(datum), utf8);
                    } catch (...) {
                        // Leaves the field loop only; the next dataset is still read.
                        break; // a dataset that cannot be read is left out
                    }
                    decoded = true;
                }
                texts[i] << text;
            }
        }
    } catch (...) {
    }
    return texts;
}

// Each dataset makes its own entry, so repeated keywords appear one by one. With ": " and "; " as
// separators, a city and a keyword read "City: Rome; Keywords: sea". An exception ends the
// collecting, and the entries gathered so far are returned.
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

// Does nothing when the marker is already there, so texts are not converted a second time.
// Exceptions pass through to the caller; PutText and PutItem catch them.
bool TIptcData::MakeUtf8()
{
    Exiv2::IptcData &data = m_impl->Data;
    if (Utf8Marked(data))
        return true;
    for (Exiv2::Iptcdatum &datum : data) {
        // Dates and times are not of string type and have no encoding to change; records other
        // than the application record are left alone.
        if (datum.record() != Exiv2::IptcDataSets::application2 || datum.typeId() != Exiv2::string)
            continue;
        datum.setValue(Utf8Bytes(MetadataLibrary::DecodeText(datum.toString())));
    }
    // Set after the loop, because from here on Decode takes every text as UTF-8 and one left in
    // its old encoding would come out garbled. The index operator adds the dataset if it is
    // absent.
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
        // Collected after MakeUtf8, which may have added the marker dataset and so moved the
        // others.
        auto found = Matches(m_impl->Data, info.Key);
        // An empty value removes the first matching dataset and succeeds even if there is none.
        // Further datasets under the same key stay, and GetText would then find the next one.
        if (value.isEmpty()) {
            if (!found.empty())
                m_impl->Data.erase(found.front());
            return true;
        }
        if (!found.empty()) {
            found.front()->setValue(Utf8Bytes(value));
        } else {
            Exiv2::StringValue text(Utf8Bytes(value));
            // Exiv2 stores a clone of the value, so a local object is enough. It answers non-zero
            // when the dataset may occur only once and is already present.
            if (m_impl->Data.add(Exiv2::IptcKey(info.Key), &text) != 0)
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Replaces an existing item or appends one right behind the last. With three keywords, indexes 0
// to 2 replace, 3 appends and 4 is refused, so the list has no gaps. An empty value is stored as
// an empty item; only RemoveItem takes an item away.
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

// Later items move down by one: after removing index 1 of three, the former item 2 is item 1. A
// caller removing several should go from the highest index down. No text is written, so the
// encoding stays as it is.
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
