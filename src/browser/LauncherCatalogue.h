#pragma once

#include "safes/OpenSafeList.h"

#include <QByteArray>
#include <QString>

namespace korvane {

// What the viewer launchers need of the catalogue: the open safes, a safe's
// e-mail address and the fingerprint update of a re-encrypted picture. The
// main program passes the data module's; tests pass their own.
class TLauncherCatalogue
{
public:
    virtual ~TLauncherCatalogue() = default;
    virtual const TOpenSafeList *OpenSafes() const = 0;
    // The safe's e-mail address as its row holds it; empty without a row.
    virtual QString SafeEmail(int safeId) = 0;
    virtual void UpdateItemHash(int itemId, const QByteArray &fingerprint) = 0;
};

// The data module's catalogue and open safes.
class TDMLauncherCatalogue final : public TLauncherCatalogue
{
public:
    const TOpenSafeList *OpenSafes() const override;
    QString SafeEmail(int safeId) override;
    void UpdateItemHash(int itemId, const QByteArray &fingerprint) override;
};

} // namespace korvane
