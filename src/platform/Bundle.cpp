#include "platform/Bundle.h"

#include "foundation/RecordCodec.h"
#include "platform/RegularFile.h"
#include "platform/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <optional>

namespace ombrix {

namespace {

QString executableDirectory() {
    // Read without an application object: the version mode runs before one exists.
    const QFileInfo exe(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return exe.absolutePath();
}

} // namespace

Bundle::Bundle(QString resourcesDirectory) : m_resources(std::move(resourcesDirectory)) {
    QFile file(resourcePath(QStringLiteral("Info.json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    codec::withDocument(std::string_view(bytes.constData(), size_t(bytes.size())), [&](const codec::Value& root) {
        root.eachMember([&](std::string_view key, const codec::Value& value) {
            // Of a key given twice the last value counts, text or not.
            if (QString text; value.readText(text))
                m_texts.insert(codec::textFrom(key), text);
            else
                m_texts.remove(codec::textFrom(key));
            return true;
        });
    });
}

Bundle Bundle::running() {
    const QString resources = QDir::cleanPath(executableDirectory() + QStringLiteral("/../share/ombrix"));
    // Info.json is read again only once it changed, as an update replaces it; the program asks for it often (the
    // update row's titles at each opening of the tower menu, the icons' folder).
    static std::mutex lock;
    static std::optional<Bundle> kept;
    static std::optional<FileStamp> keptStamp;
    const std::optional<FileStamp> stamp = FileStamp::of(resources + QStringLiteral("/Info.json"));
    const std::lock_guard locked(lock);
    if (!kept || kept->m_resources != resources || stamp != keptStamp) {
        kept = Bundle(resources);
        keptStamp = stamp;
    }
    return *kept;
}

QString Bundle::builtIdentifier() { return QStringLiteral(OMBRIX_BUNDLE_IDENTIFIER); }

QString Bundle::defaultsPath() {
    return XdgFolders().configHome() + QLatin1Char('/') + builtIdentifier() + QStringLiteral("/defaults.ini");
}

QString Bundle::resourcePath(const QString& relative) const { return m_resources + QLatin1Char('/') + relative; }

std::optional<QString> Bundle::infoText(const QString& key) const {
    if (const auto found = m_texts.constFind(key); found != m_texts.cend())
        return *found;
    return std::nullopt;
}

} // namespace ombrix
