#pragma once

#include "platform/DateTime.h"

#include <QString>

namespace korvane {

// Version block, computer and system information of the running program; the
// main program's data module holds one. The version texts are read once at
// creation; the rest is computed when asked.
class TExeInfo
{
public:
    TExeInfo();
    virtual ~TExeInfo() = default;

    QString CompanyName() const { return m_companyName; }
    QString FileDescription() const { return m_fileDescription; }
    QString FileVersion() const { return m_fileVersion; }
    QString InternalName() const { return m_internalName; }
    QString LegalCopyright() const { return m_legalCopyright; }
    QString LegalTradeMarks() const { return m_legalTradeMarks; }
    QString OriginalFileName() const { return m_originalFileName; }
    QString ProductName() const { return m_productName; }
    QString ProductVersion() const { return m_productVersion; }
    QString Comments() const { return m_comments; }
    QString ComputerName() const { return m_computerName; }
    TDateTime FileDate() const { return m_fileDate; }

    QString OSName() const { return GetOSName(); }
    // The temporary folder with a trailing "/"; empty when there is none.
    QString TempDir() const;
    // The component's own version, "1.2.0.0" (highest byte first).
    QString Version() const;

    virtual unsigned GetComponentVersion() const { return 0x01020000; }
    virtual QString GetOSName() const;

    // PRETTY_NAME (else NAME) of an os-release text; "Unknown" without either.
    static QString OSNameFromOsRelease(const QString &text);

protected:
    virtual void ReadVersionInfo();
    virtual QString GetComputerName() const;

private:
    void LoadVersionInfo();

    QString m_companyName;
    QString m_fileDescription;
    QString m_fileVersion;
    QString m_internalName;
    QString m_legalCopyright;
    QString m_legalTradeMarks;
    QString m_originalFileName;
    QString m_productName;
    QString m_productVersion;
    QString m_comments;
    QString m_computerName;
    TDateTime m_fileDate = 0.0;
};

} // namespace korvane
