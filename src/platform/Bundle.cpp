#include "platform/Bundle.h"

#include "foundation/RecordCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    if (auto json = codec::parseDocument(std::string_view(bytes.constData(), size_t(bytes.size())));
        json && json->is_object())
        m_info = std::move(*json);
}

Bundle Bundle::running() { return Bundle(QDir::cleanPath(executableDirectory() + QStringLiteral("/../share/ombrix"))); }

QString Bundle::builtIdentifier() { return QStringLiteral(OMBRIX_BUNDLE_IDENTIFIER); }

QString Bundle::resourcePath(const QString& relative) const { return m_resources + QLatin1Char('/') + relative; }

std::optional<QString> Bundle::infoText(const QString& key) const {
    if (!m_info.is_object())
        return std::nullopt;
    const auto found = m_info.find(codec::utf8Of(key));
    if (found == m_info.end() || !found->is_string())
        return std::nullopt;
    return codec::textFrom(found->get_ref<const std::string&>());
}

} // namespace ombrix
