/*
 * Helpers for storage container tests. They describe an entry tree as a bracketed string or as
 * per-entry records, open a ZTStorage over memory or file IO held through ZTRef, and capture what
 * a writer produced. The write helpers keep the storage in a scope, or return with it, so it is
 * released before the bytes are read.
 */
#pragma once

#include "ZTRef.h"
#include "ZTStorage.h"
#include "ZTStorageEntry.h"
#include "ZTStorageFileIO.h"
#include "ZTStorageMemoryIO.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The names and nesting of a (small) entry tree, e.g. "root[a[b],c]".
inline std::string treeShape(const ZTStorageEntry *entry)
{
    std::string shape = entry->name();
    if (entry->childCount() == 0)
        return shape;
    shape += '[';
    for (int i = 0; i < entry->childCount(); ++i) {
        if (i)
            shape += ',';
        shape += treeShape(entry->childAt(i));
    }
    return shape + ']';
}

// Every entry in pre-order as "depth name size offset", for comparing trees.
inline std::vector<std::string> treeRecords(const ZTStorageEntry *root)
{
    std::vector<std::string> records;
    // An explicit stack replaces recursion. Children are pushed last-first, so they pop in order
    // and give pre-order: root[a[b],c] yields 0 root, 1 a, 2 b, 1 c.
    std::vector<std::pair<const ZTStorageEntry *, int>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [entry, depth] = stack.back();
        stack.pop_back();
        records.push_back(std::to_string(depth) + " " + entry->name() + " " + std::to_string(entry->dataSize()) + " "
                          + std::to_string(entry->dataOffset()));
        for (int i = entry->childCount() - 1; i >= 0; --i)
            stack.push_back({entry->childAt(i), depth + 1});
    }
    return records;
}

inline ZTRef<ZTStorage> openStorage(ZTStorageIO *io)
{
    // The new io is adopted into holder before the storage is built on it; holder goes out of
    // scope when this returns.
    ZTRef<ZTStorageIO> holder = ZTRef<ZTStorageIO>::adopt(io);
    return ZTRef<ZTStorage>::adopt(new ZTStorage(io));
}

inline ZTRef<ZTStorage> readMemory(const std::string &bytes)
{
    return openStorage(new ZTStorageMemoryIO(bytes.data(), static_cast<int64_t>(bytes.size())));
}

inline ZTRef<ZTStorage> openFile(const QString &path, bool writing)
{
    return openStorage(new ZTStorageFileIO(path.toUtf8().constData(), writing));
}

// The bytes a memory writer holds once write has run and the storage is gone.
inline std::string writtenInMemory(const std::function<void(ZTStorage *)> &write)
{
    // io is declared outside the inner scope, so it outlives the storage and its bytes can be read
    // afterwards.
    ZTRef<ZTStorageMemoryIO> io = ZTRef<ZTStorageMemoryIO>::adopt(new ZTStorageMemoryIO);
    {
        // The storage is released at the end of this scope, before the bytes are copied out.
        ZTRef<ZTStorage> storage = ZTRef<ZTStorage>::adopt(new ZTStorage(io.get()));
        write(storage.get());
    }
    return std::string(io->bytes().begin(), io->bytes().end());
}

// Writes a container at path with write, finishing it by dropping the storage.
inline void writeContainerFile(const QString &path, const std::function<void(ZTStorage *)> &write)
{
    // The storage is released when this function returns, which finishes the file.
    ZTRef<ZTStorage> storage = openFile(path, true);
    write(storage.get());
}

inline void writeFileBytes(const QString &path, const std::string &bytes)
{
    QFile file(path);
    // A short write counts as a failure. ADD_FAILURE reports it without stopping the test.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

inline std::string readFileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty string, the same result as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}
