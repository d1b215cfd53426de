#pragma once

#include "support/editor_fixture.h"

#include <QByteArray>
#include <QTemporaryDir>

namespace tc::test {

// An editor fixture whose data directory (and so its project store) is a fresh temporary folder.
class StoreFixture : public EditorFixture {
protected:
    StoreFixture() : m_previous(qgetenv("TINCTORA_DATA_DIR"))
    {
        qputenv("TINCTORA_DATA_DIR", dataDir.path().toLocal8Bit());
    }
    ~StoreFixture() override
    {
        if (m_previous.isEmpty())
            qunsetenv("TINCTORA_DATA_DIR");
        else
            qputenv("TINCTORA_DATA_DIR", m_previous);
    }

    QTemporaryDir dataDir;

private:
    QByteArray m_previous;
};

} // namespace tc::test
