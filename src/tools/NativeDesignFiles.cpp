/*
 * Reads the screenshot tool's input files: a page state, and optional companions in the same
 * folder, each decoded through the records' codec. Any file that cannot be read or decoded throws
 * NativeFlowError naming its path. checkNames refuses variant names that cannot serve as a single
 * file name.
 */
#include "tools/NativeDesignFiles.h"

#include "foundation/NativeFlowError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ombrix {

namespace {

// Throws with the path and the file's error text when the file cannot be opened or when reading it
// reports an error.
QByteArray contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw NativeFlowError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw NativeFlowError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return bytes;
}

template <typename T>
T readAs(const QString& path, const char* what) {
    const QByteArray bytes = contents(path);
    if (auto value = codec::decode<T>(std::string_view(bytes.constData(), size_t(bytes.size()))))
        return std::move(*value);
    throw NativeFlowError(QStringLiteral("%1 does not hold %2").arg(path, QLatin1String(what)));
}

// The name as JSON writes it, so that a NUL or a line break in it shows as such in the message.
QString quoted(const QString& name) { return codec::textFrom(codec::dump(nlohmann::json(codec::utf8Of(name)))); }

} // namespace

AccountsPageState NativeDesignFiles::readState(const QString& path) {
    return readAs<AccountsPageState>(path, "a page state");
}

// Companions are looked up beside the state file; each is read only if present, and an absent one
// leaves its field at its default.
NativeDesignFiles NativeDesignFiles::readBeside(const QString& stateFile) {
    const QDir folder = QFileInfo(stateFile).absoluteDir();
    NativeDesignFiles files;
    const auto present = [&](const QString& name) { return QFileInfo::exists(folder.filePath(name)); };

    if (present(kVariants)) {
        const auto byName = readAs<QMap<QString, AccountsPageState>>(folder.filePath(kVariants), "page states by name");
        // A QMap has unique keys, so the sort below only reorders them.
        for (auto at = byName.cbegin(); at != byName.cend(); ++at)
            files.variants.append({at.key(), at.value()});
        // Byte order of the names as written (UTF-8), which is not the order of UTF-16 text past the BMP.
        std::stable_sort(files.variants.begin(), files.variants.end(),
                         [](const auto& a, const auto& b) { return a.first.toUtf8() < b.first.toUtf8(); });
    }
    if (present(kAgents))
        files.agents = readAs<AgentsFrame>(folder.filePath(kAgents), "an agents report");
    if (present(kMachine))
        files.machine = readAs<NativeMachine>(folder.filePath(kMachine), "an agents report and a waiting report");
    return files;
}

// Throws at the first name that is empty, "." or "..", or contains a slash or a NUL; the name is
// shown JSON-quoted so a NUL or line break stays visible.
void NativeDesignFiles::checkNames(const QList<std::pair<QString, AccountsPageState>>& variants) {
    for (const auto& [name, state] : variants) {
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/') ||
            name.contains(QChar(u'\0')))
            throw NativeFlowError(QStringLiteral("The variant name %1 cannot name an image file").arg(quoted(name)));
    }
}

} // namespace ombrix
