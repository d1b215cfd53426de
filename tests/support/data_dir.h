#pragma once

#include <QByteArray>
#include <QTemporaryDir>

namespace tc::test {

// Points the program's data folder at a fresh temporary one for the object's life, so a test's
// window starts with an empty store and recent list and leaves nothing behind.
struct DataDir {
    DataDir() : previous(qgetenv("TINCTORA_DATA_DIR")) { qputenv("TINCTORA_DATA_DIR", dir.path().toLocal8Bit()); }
    ~DataDir() { qputenv("TINCTORA_DATA_DIR", previous); }
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;

    QTemporaryDir dir;
    QByteArray previous;
};

} // namespace tc::test
