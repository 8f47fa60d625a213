#include "tools/ui/NativeScreenshots.h"

#include "accounts/service/AccountsAPI.h"
#include "accounts/service/AccountsStore.h"
#include "accounts/service/WaitAlertMinutes.h"
#include "design/Toast.h"
#include "foundation/NativeFlowError.h"
#include "tools/NativeDesignData.h"
#include "tools/NativeDesignFiles.h"
#include "tools/NativeDesignProtocol.h"
#include "tools/NativeRenderWatchdog.h"
#include "tools/NativeShotOutput.h"
#include "tools/NativeShotPlan.h"
#include "tools/NativeToastSheet.h"
#include "tools/ui/NativeScreenshotList.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace ombrix::NativeScreenshots {

namespace {

// The client's address: loopback, a port nothing listens on, and a placeholder token. The transport answers
// inside the process, so no connection is ever tried.
const QString kDesignAddress = QStringLiteral("http://127.0.0.1:1/?t=pqxw");
constexpr double kDesignTimeout = 30;
constexpr qint64 kDesignWaitAlert = 5;

} // namespace

void drawToasts(bool french, const QString& locale, bool dark, const QString& file) {
    QElapsedTimer clock;
    clock.start();
    const QList<Toast::Style> styles = NativeToastSheet::styles(french, locale, NativeDesignData::currentTime());
    QList<QImage> images;
    for (const Toast::Style& style : styles)
        if (auto image = Toast::render(style, NativeToastSheet::kScale))
            images << std::move(*image);
    if (images.size() < styles.size())
        throw NativeFlowError(QStringLiteral("Toast rendering failed"));
    const QImage sheet = NativeToastSheet::sheet(images, dark);
    if (sheet.isNull())
        throw NativeFlowError(QStringLiteral("Toast canvas failed"));
    NativeShotOutput::save(file, sheet, QStringLiteral("Toast export failed"));
    // The sheet grows to its widest toast: the line says the size of the file, not the sheet's usual one.
    NativeShotOutput::line(
        QStringLiteral("render %1 toasts=%2 ").arg(QFileInfo(file).fileName()).arg(qsizetype(images.size())) +
        NativeShotOutput::sizeText(sheet.size()));
    NativeShotOutput::timing(file, double(clock.nsecsElapsed()) / 1e6, 0);
}

void run(const QString& stateFile, const QString& output, const std::optional<QString>& appearance) {
    // 1-4. Everything is read, and the folder made, before anything is drawn.
    AccountsPageState state = NativeDesignFiles::readState(stateFile);
    if (!QDir().mkpath(output) || !QFileInfo(output).isDir())
        throw NativeFlowError(QStringLiteral("Could not create the output folder %1").arg(output));
    NativeDesignData data = NativeDesignData::build(state);
    NativeDesignFiles files = NativeDesignFiles::readBeside(stateFile);
    NativeDesignFiles::checkNames(files.variants);

    // 5-6. The client, answered by the fixtures.
    auto transport = std::make_shared<NativeDesignProtocol>(data.replies);
    auto api = AccountsAPI::create(kDesignAddress, transport, kDesignTimeout);
    if (!api)
        throw NativeFlowError(api.localizedDescription());

    // 7-9. The store is never made visible: it never polls.
    AccountsStore store;
    store.seedDesign(state, std::move(api).value());
    store.recordWaitAlert(kDesignWaitAlert);
    const NativeShotPlan plan = NativeShotPlan::of(store);

    NativeScreenshotList list({&store, state, std::move(data), std::move(files), plan, output, kWaitAlertMinutes});

    // 10. From here on, the run ends within its budget or the process ends. Whatever happens below, the watchdog is
    // called off and the store let go of its polling before the store and its transport go away. The budget counts
    // once per appearance: the settling slices of one pass alone take close to half a minute, so two passes could
    // never end within one budget and a sound run would be cut off.
    const auto passes = NativeShotPlan::passes(appearance);
    NativeRenderWatchdog watchdog(NativeRenderWatchdog::budget() * passes.size());
    struct Ending {
        NativeRenderWatchdog& watchdog;
        AccountsStore& store;
        ~Ending() {
            watchdog.cancel();
            store.setVisible(false);
        }
    } ending{watchdog, store};

    // 11-12. Each image is encoded and written while the next render settles. A render that fails after an image
    // that could not be written reports the image, which failed first.
    NativeShotOutput::Queue queue;
    try {
        for (const bool dark : passes)
            list.pass(dark);
    } catch (...) {
        queue.finish();
        throw;
    }

    // 13. Said once every file is written.
    NativeShotOutput::line(QStringLiteral("Native design views rendered without network or screen recording"));
    queue.finish();
}

} // namespace ombrix::NativeScreenshots
