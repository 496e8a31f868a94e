#include "FcfgDump.h"

#include "ZTRef.h"
#include "ZTStorage.h"
#include "ZTStorageEntry.h"
#include "ZTStorageFileIO.h"

#include <QString>

#include <cstdio>
#include <string>
#include <vector>

namespace {
void appendJsonString(std::string &out, const char *text)
{
    // Names are raw bytes from the file: invalid UTF-8 becomes U+FFFD.
    const QByteArray utf8 = QString::fromUtf8(text).toUtf8();
    out += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Everything of an entry up to the opening of its children array.
void appendEntryHead(std::string &out, ZTStorage *storage, const ZTStorageEntry *entry)
{
    out += "{\"name\":";
    appendJsonString(out, entry->name());
    out += ",\"size\":" + std::to_string(entry->dataSize());
    out += ",\"offset\":" + std::to_string(entry->dataOffset());
    if (entry->dataSize() == 8)
        out += ",\"int\":" + std::to_string(storage->readInt(entry));
    out += ",\"children\":[";
}

// Pre-order without recursion: a file may nest entries as deeply as its size
// allows.
std::string treeJson(ZTStorage *storage)
{
    struct Visit {
        const ZTStorageEntry *entry;
        int nextChild;
    };
    std::string out;
    appendEntryHead(out, storage, storage->rootEntry());
    std::vector<Visit> stack{{storage->rootEntry(), 0}};
    while (!stack.empty()) {
        Visit &top = stack.back();
        if (top.nextChild >= top.entry->childCount()) {
            out += "]}";
            stack.pop_back();
            continue;
        }
        if (top.nextChild > 0)
            out += ',';
        const ZTStorageEntry *child = top.entry->childAt(top.nextChild++);
        appendEntryHead(out, storage, child);
        stack.push_back({child, 0});
    }
    return out;
}
}

int runFcfgDump(const QStringList &arguments)
{
    // An unreadable file reads as the empty tree, which is what is shown.
    const QByteArray path = arguments.value(0).toUtf8();
    ZTRef<ZTStorageFileIO> io = ZTRef<ZTStorageFileIO>::adopt(new ZTStorageFileIO(path.constData(), false));
    ZTRef<ZTStorage> storage = ZTRef<ZTStorage>::adopt(new ZTStorage(io.get()));
    std::string json = treeJson(storage.get());
    json += '\n';
    fwrite(json.data(), 1, json.size(), stdout);
    fflush(stdout);
    return 0;
}
