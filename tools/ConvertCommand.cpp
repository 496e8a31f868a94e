/*
 * Registers the tool's convert command. It parses FILE, two preset indices and option pairs into a
 * ConvertRequest, and checks the preset exists in the controller's format list. It then configures
 * a VPConvertController and runs a local event loop until convertEnded. Progress fractions are
 * printed as they arrive, and MediaCommandOutput writes the result object last. SIGINT and SIGTERM
 * only set an atomic flag; a timer polls that flag from the event loop and stops the controller
 * there.
 */
#include "MediaCommandSupport.h"
#include "ToolCommand.h"
#include "VPConvertController.h"
#include "VPMediaInfo.h"
#include "ZTRef.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {
const char ConvertUsage[] = "convert FILE CATEGORY FORMAT [--resolution I] [--name N] [--out DIR] [--tag KEY=VALUE]...";
// How often a requested cancel is looked for.
constexpr int CancelPollMs = 20;

// Written by the signal handler and read by the timer slot; std::atomic keeps that exchange well
// defined.
std::atomic<bool> cancelRequested(false);

void requestCancel(int)
{
    cancelRequested = true;
}

struct ConvertRequest {
    QString file;
    int category = -1;
    int format = -1;
    int resolution = 0;
    QString name;
    QString folder;
    QVariantMap tags;
};

bool parseIndex(const QString &text, int *index)
{
    bool ok = false;
    *index = text.toInt(&ok);
    // Rejects text that is not an integer and negatives: "2" gives 2, "-1" and "x" fail.
    return ok && *index >= 0;
}

bool parseRequest(const QStringList &arguments, ConvertRequest *request)
{
    // The first three arguments are positional: FILE, CATEGORY, FORMAT; fewer than three is a
    // usage error.
    if (arguments.size() < 3 || !parseIndex(arguments.at(1), &request->category)
        || !parseIndex(arguments.at(2), &request->format))
        return false;
    request->file = arguments.at(0);
    // Options come in option/value pairs from index 3 on. For [f, 1, 0, --name], i = 3 and i + 1 =
    // 4 is not below the size 4, so it fails.
    for (int i = 3; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size())
            return false;
        const QString &option = arguments.at(i);
        const QString &value = arguments.at(i + 1);
        if (option == QLatin1String("--resolution")) {
            if (!parseIndex(value, &request->resolution))
                return false;
        } else if (option == QLatin1String("--name")) {
            request->name = value;
        } else if (option == QLatin1String("--out")) {
            request->folder = value;
        } else if (option == QLatin1String("--tag")) {
            const qsizetype equals = value.indexOf(QLatin1Char('='));
            // Rejects a value with no '=' (index -1) or an empty key (index 0). "title=A=B" gives
            // key "title" and value "A=B"; a repeated key keeps the later value.
            if (equals <= 0)
                return false;
            request->tags.insert(value.left(equals), value.mid(equals + 1));
        } else {
            return false;
        }
    }
    return true;
}

bool hasPreset(VPConvertController &controller, int category, int format)
{
    const QJsonArray categories = controller.formats()->value("value").toArray();
    // Indices are already non-negative, so only the upper bounds are checked. With 3 categories,
    // category 3 fails.
    return category < categories.size() && format < categories.at(category).toObject().value("value").toArray().size();
}

// "convert FILE CATEGORY FORMAT ...": converts FILE with a preset the way the
// player's conversion window does, printing "progress F" lines as it goes
// and last {"code": C, "output": PATH} (with "error": TEXT after a failure).
// --out writes into DIR for this run only; the stored conversion folder
// stays as it is. --tag sets a container tag of the output. SIGINT or
// SIGTERM cancels the conversion, which then leaves no file.
int runConvert(const QStringList &arguments)
{
    ConvertRequest request;
    if (!parseRequest(arguments, &request))
        return printCommandUsage(ConvertUsage);
    MediaCommandOutput output;
    VPConvertController controller;
    if (!hasPreset(controller, request.category, request.format)) {
        fprintf(stderr, "tavrel-tool: no preset %d in category %d\n", request.format, request.category);
        // Reported in the same shape as a failed conversion: code 2, an empty output, an error
        // text, and exit status 1.
        output.object().insert("code", 2);
        output.object().insert("output", QString());
        output.object().insert("error", QStringLiteral("No such preset"));
        return output.finish(1);
    }
    if (!request.folder.isEmpty())
        controller.setOutputFolder(QFileInfo(request.folder).absoluteFilePath());
    controller.setResolutionIndex(request.resolution);
    controller.setOutputTags(request.tags);

    int code = -1;
    QEventLoop loop;
    // Zero-initialised: an empty mask and no flags besides the handler.
    struct sigaction cancel = {};
    cancel.sa_handler = requestCancel;
    sigaction(SIGINT, &cancel, nullptr);
    sigaction(SIGTERM, &cancel, nullptr);
    QTimer cancelWatch;
    QObject::connect(&cancelWatch, &QTimer::timeout, &controller, [&controller] {
        if (cancelRequested)
            controller.stop();
    });
    cancelWatch.start(CancelPollMs);
    // A fraction of 0.5 prints "progress 0.5000".
    QObject::connect(&controller, &VPConvertController::convertProgressChanged, &loop, [&output](double fraction) {
        output.printLine(QByteArray("progress ") + QByteArray::number(fraction, 'f', 4));
    });
    QObject::connect(&controller, &VPConvertController::convertEnded, &loop, [&](int ended) {
        code = ended;
        loop.quit();
    });
    auto record =
        ZTRef<VPMediaInfo>::adopt(new VPMediaInfo(QUrl::fromLocalFile(QFileInfo(request.file).absoluteFilePath())));
    controller.convertMedia(record.get(), request.category, request.format, request.name);
    // A conversion that could not start has ended already.
    if (code < 0)
        loop.exec();
    output.object().insert("code", code);
    output.object().insert("output", controller.outputPath());
    // Only code 2 carries a failure reason; the exit status is 0 only when code is 0.
    if (code == 2)
        output.object().insert("error", controller.failureReason());
    return output.finish(code == 0 ? 0 : 1);
}

// A namespace-scope object, so it is constructed before main runs.
const ToolCommand convertCommand("convert", ConvertUsage, runConvert);
}
