#pragma once

// Test-only helpers for the update tests: a key pair made at test time, files, a release bundle and a signed archive
// built with the real bsdtar, and a local HTTPS server (Node) with a certificate made by openssl and trusted by curl
// through CURL_CA_BUNDLE.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <memory>
#include <sys/stat.h>

namespace ombrix::test {

class TestKey {
public:
    TestKey() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &m_key);
        EVP_PKEY_CTX_free(context);
    }
    ~TestKey() { EVP_PKEY_free(m_key); }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    QByteArray publicKey() const {
        QByteArray bytes(32, '\0');
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(bytes.data()), &size);
        return bytes;
    }
    QString publicText() const { return QString::fromLatin1(publicKey().toBase64()); }

    QByteArray sign(const QByteArray& data) const {
        QByteArray signature(64, '\0');
        size_t size = 64;
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(context);
        return signature;
    }

private:
    EVP_PKEY* m_key = nullptr;
};

inline void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    if (executable)
        ::chmod(QFile::encodeName(path).constData(), 0755);
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ReleaseShape {
    QString version = QStringLiteral("1.4.0");
    QString identifier = QStringLiteral(OMBRIX_BUNDLE_IDENTIFIER);
    std::optional<QString> key;
    // What `bin/tallyport --version` prints; empty: "ombrix " + version.
    QString says;
};

// A bundle `Ombrix/` under `parent` laid out like an installed copy.
inline QString makeBundle(const QString& parent, const ReleaseShape& shape,
                          const QString& name = QStringLiteral("Ombrix")) {
    const QString bundle = parent + QLatin1Char('/') + name;
    QByteArray info = "{\"CFBundleIdentifier\": \"" + shape.identifier.toUtf8() +
                      "\", \"CFBundleShortVersionString\": \"" + shape.version.toUtf8() + "\"";
    if (shape.key)
        info += ", \"OmbrixUpdateKey\": \"" + shape.key->toUtf8() + "\"";
    info += "}";
    writeFile(bundle + QStringLiteral("/share/ombrix/Info.json"), info);
    const QString says = shape.says.isEmpty() ? QStringLiteral("ombrix ") + shape.version : shape.says;
    writeFile(bundle + QStringLiteral("/bin/tallyport"), "#!/bin/sh\nprintf '%s\\n' '" + says.toUtf8() + "'\n", true);
    return bundle;
}

// Runs a tool to its end and answers its exit status.
inline int runTool(const QString& program, const QStringList& arguments, const QString& directory = {}) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!directory.isEmpty())
        process.setWorkingDirectory(directory);
    process.start();
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Zips `Ombrix/` (and whatever else is under `root`) with bsdtar into `archive`.
inline void zip(const QString& root, const QString& archive, const QStringList& entries = {QStringLiteral("Ombrix")}) {
    QStringList arguments{QStringLiteral("--format"),
                          QStringLiteral("zip"),
                          QStringLiteral("-c"),
                          QStringLiteral("-f"),
                          archive,
                          QStringLiteral("-C"),
                          root};
    arguments += entries;
    ASSERT_EQ(runTool(QStringLiteral("/usr/bin/bsdtar"), arguments), 0);
}

// The entries of a zip as its central directory lists them: each entry's name, and where its central record and its
// local header start.
struct ZipEntry {
    QByteArray name;
    qsizetype central = 0;
    qsizetype local = 0;
};

inline quint32 zipNumber(const QByteArray& zip, qsizetype at, int bytes) {
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(zip[at + i]);
    return value;
}

inline void setZipNumber(QByteArray& zip, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        zip[at + i] = char((value >> (8 * i)) & 0xff);
}

inline QList<ZipEntry> zipEntries(const QByteArray& zip) {
    QList<ZipEntry> entries;
    const qsizetype end = zip.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < 0)
        return entries;
    qsizetype at = zipNumber(zip, end + 16, 4);
    for (quint32 n = zipNumber(zip, end + 10, 2); n > 0; --n) {
        const quint32 nameLength = zipNumber(zip, at + 28, 2);
        entries.append({zip.mid(at + 46, nameLength), at, qsizetype(zipNumber(zip, at + 42, 4))});
        at += 46 + nameLength + zipNumber(zip, at + 30, 2) + zipNumber(zip, at + 32, 2);
    }
    return entries;
}

// The zip as a writer that streams it leaves it when cut before its central directory: each entry whose sizes follow
// its data (bit 3 of its flags) lists no size in its local header, and nothing lists the entries again.
inline QByteArray streamedWithoutDirectory(QByteArray zip) {
    const QList<ZipEntry> entries = zipEntries(zip);
    EXPECT_FALSE(entries.isEmpty());
    for (const ZipEntry& entry : entries)
        if (zipNumber(zip, entry.local + 6, 2) & 0x8) {
            setZipNumber(zip, entry.local + 18, 0);
            setZipNumber(zip, entry.local + 22, 0);
        }
    return zip.left(entries.value(0).central);
}

// The zip with its listing saying 0 bytes for every file whose data follows, in its central directory and local
// headers alike.
inline QByteArray listingSaysZero(QByteArray zip) {
    for (const ZipEntry& entry : zipEntries(zip)) {
        setZipNumber(zip, entry.central + 24, 0);
        setZipNumber(zip, entry.local + 22, 0);
    }
    return zip;
}

// The zip with the entry `name` of the kind and permissions `mode` (as in st_mode), as its central directory says.
inline QByteArray withMode(QByteArray zip, const QByteArray& name, quint32 mode) {
    bool found = false;
    for (const ZipEntry& entry : zipEntries(zip))
        if (entry.name == name) {
            setZipNumber(zip, entry.central + 38, (mode << 16) | (zipNumber(zip, entry.central + 38, 4) & 0xffff));
            found = true;
        }
    EXPECT_TRUE(found) << name.toStdString();
    return zip;
}

// Little-endian bytes of `value`, as zip records hold numbers.
inline QByteArray zipBytes(quint64 value, int bytes) {
    QByteArray little(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        little[i] = char((value >> (8 * i)) & 0xff);
    return little;
}

// The zip with its end saying, in zip64 end records as a writer gives them past 65,535 entries, that it holds
// `entries` entries; its central directory stays as it was.
inline QByteArray listingEntries(const QByteArray& zip, quint64 entries) {
    const qsizetype end = zip.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    EXPECT_GE(end, 0);
    const auto number = zipBytes;
    const quint64 directoryAt = zipNumber(zip, end + 16, 4);
    const quint64 directorySize = zipNumber(zip, end + 12, 4);
    const QByteArray end64 = "PK\x06\x06" + number(44, 8) + number(45, 2) + number(45, 2) + number(0, 4) +
                             number(0, 4) + number(entries, 8) + number(entries, 8) + number(directorySize, 8) +
                             number(directoryAt, 8);
    const QByteArray locator = "PK\x06\x07" + number(0, 4) + number(quint64(end), 8) + number(1, 4);
    QByteArray classic = zip.mid(end);
    classic.replace(8, 12, number(0xffff, 2) + number(0xffff, 2) + number(0xffffffff, 4) + number(0xffffffff, 4));
    return zip.left(end) + end64 + locator + classic;
}

// The zip with a second central directory that lists its entries and one more, the empty file `extra`, found only by a
// reader that takes the classic end record: it lies in the extensible data of a zip64 end record of `end64Bytes`
// bytes, which leads to the first directory, as does the zip64 locator after it. The classic end record comes last,
// followed by `comment` bytes of comment. The extra file's local header lies before the first directory, which does
// not list it.
inline QByteArray withHiddenDirectory(const QByteArray& zip, const QByteArray& extra, qsizetype end64Bytes,
                                      qsizetype comment = 0) {
    const QList<ZipEntry> entries = zipEntries(zip);
    const qsizetype end = zip.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    EXPECT_FALSE(entries.isEmpty());
    const qsizetype directoryAt = entries.value(0).central;
    const QByteArray directory = zip.mid(directoryAt, end - directoryAt);
    const auto count = quint64(entries.size());

    // Stored, empty, its checksum 0.
    const QByteArray local = "PK\x03\x04" + zipBytes(20, 2) + zipBytes(0, 2) + zipBytes(0, 2) + zipBytes(0, 4) +
                             zipBytes(0, 4) + zipBytes(0, 4) + zipBytes(0, 4) + zipBytes(quint64(extra.size()), 2) +
                             zipBytes(0, 2) + extra;
    const QByteArray record = "PK\x01\x02" + zipBytes(0x031e, 2) + zipBytes(20, 2) + zipBytes(0, 2) + zipBytes(0, 2) +
                              zipBytes(0, 4) + zipBytes(0, 4) + zipBytes(0, 4) + zipBytes(0, 4) +
                              zipBytes(quint64(extra.size()), 2) + zipBytes(0, 2) + zipBytes(0, 2) + zipBytes(0, 2) +
                              zipBytes(0, 2) + zipBytes(quint64(0100644) << 16, 4) +
                              zipBytes(quint64(directoryAt), 4) + extra;

    QByteArray out = zip.left(directoryAt) + local;
    const auto firstAt = quint64(out.size());
    out += directory;
    const auto end64At = quint64(out.size());
    const QByteArray hidden = directory + record + "PK\x05\x06";
    QByteArray end64 = "PK\x06\x06" + zipBytes(quint64(end64Bytes - 12), 8) + zipBytes(45, 2) + zipBytes(45, 2) +
                       zipBytes(0, 4) + zipBytes(0, 4) + zipBytes(count, 8) + zipBytes(count, 8) +
                       zipBytes(quint64(directory.size()), 8) + zipBytes(firstAt, 8);
    const auto hiddenAt = quint64(out.size() + end64.size());
    end64 += hidden;
    EXPECT_LE(end64.size(), end64Bytes) << "the hidden directory does not fit";
    end64 += QByteArray(end64Bytes - end64.size(), '\0');
    out += end64;
    out += "PK\x06\x07" + zipBytes(0, 4) + zipBytes(end64At, 8) + zipBytes(1, 4);
    const auto endAt = quint64(out.size());
    out += "PK\x05\x06" + zipBytes(0, 2) + zipBytes(0, 2) + zipBytes(count + 1, 2) + zipBytes(count + 1, 2) +
           zipBytes(endAt - hiddenAt, 4) + zipBytes(hiddenAt, 4) + zipBytes(quint64(comment), 2);
    return out + QByteArray(comment, '\0');
}

// The zip with the central record of its first folder written twice, its end counting the bytes but not the record.
inline QByteArray withRecordAgain(QByteArray zip) {
    const QList<ZipEntry> entries = zipEntries(zip);
    for (qsizetype i = 0; i + 1 < entries.size(); ++i)
        if (entries[i].name.endsWith('/')) {
            const QByteArray record = zip.mid(entries[i].central, entries[i + 1].central - entries[i].central);
            zip.insert(entries[i + 1].central, record);
            const qsizetype end = zip.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
            setZipNumber(zip, end + 12, zipNumber(zip, end + 12, 4) + quint32(record.size()));
            return zip;
        }
    ADD_FAILURE() << "no folder in the zip";
    return zip;
}

// A genuine release of `shape` holding `files` more files, and last a device, which ends its unpacking once all else
// is in: its work folder is then removed with everything unpacked.
inline QByteArray refusedAtItsEnd(const ReleaseShape& shape, int files) {
    QTemporaryDir stage;
    makeBundle(stage.path(), shape);
    for (int i = 0; i < files; ++i)
        writeFile(stage.path() + QStringLiteral("/Ombrix/share/many/") + QString::number(i), "x");
    writeFile(stage.path() + QStringLiteral("/last/Ombrix/device"), "");
    EXPECT_EQ(runTool(QStringLiteral("/usr/bin/bsdtar"),
                      {QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral("-c"), QStringLiteral("-f"),
                       stage.path() + QStringLiteral("/out.zip"), QStringLiteral("-C"), stage.path(),
                       QStringLiteral("Ombrix"), QStringLiteral("-C"), stage.path() + QStringLiteral("/last"),
                       QStringLiteral("Ombrix/device")}),
              0);
    return withMode(readFile(stage.path() + QStringLiteral("/out.zip")), "Ombrix/device", S_IFCHR | 0666);
}

// A local HTTPS server of the files under `root()`, answering a path under "/redirect/" with a redirect to the same
// path over plain HTTP.
class UpdateServer {
public:
    UpdateServer() {
        const QString dir = m_dir.path();
        const int made =
            runTool(QStringLiteral("/usr/bin/openssl"),
                    {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                     QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                     QStringLiteral("-nodes"), QStringLiteral("-keyout"), dir + QStringLiteral("/key.pem"),
                     QStringLiteral("-out"), dir + QStringLiteral("/cert.pem"), QStringLiteral("-days"),
                     QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                     QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
        EXPECT_EQ(made, 0);
        QDir().mkpath(root());
        writeFile(dir + QStringLiteral("/server.js"), R"JS(
const https = require('https');
const fs = require('fs');
const path = require('path');
const [key, cert, root] = process.argv.slice(2);
const server = https.createServer({ key: fs.readFileSync(key), cert: fs.readFileSync(cert) }, (req, res) => {
    const url = req.url.split('?')[0];
    if (url.startsWith('/redirect/')) {
        res.writeHead(302, { Location: 'http://127.0.0.1:' + server.address().port + url.slice(9) });
        return res.end();
    }
    const file = path.normalize(path.join(root, decodeURIComponent(url)));
    if (!file.startsWith(root + '/')) { res.writeHead(404); return res.end(); }
    fs.readFile(file, (error, data) => {
        if (error) { res.writeHead(404); return res.end(); }
        res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
        res.end(data);
    });
});
server.listen(0, '127.0.0.1', () => process.stdout.write(server.address().port + '\n'));
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
)JS");
        m_previousBundle = qgetenv("CURL_CA_BUNDLE");
        qputenv("CURL_CA_BUNDLE", (dir + QStringLiteral("/cert.pem")).toUtf8());
        m_node.setProgram(QStringLiteral("node"));
        m_node.setArguments({dir + QStringLiteral("/server.js"), dir + QStringLiteral("/key.pem"),
                             dir + QStringLiteral("/cert.pem"), root()});
        m_node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_node.start();
        while (!m_node.canReadLine() && m_node.waitForReadyRead(15000)) {}
        m_port = QString::fromLatin1(m_node.readLine()).trimmed().toInt();
        EXPECT_GT(m_port, 0) << "the test server did not start";
    }
    ~UpdateServer() {
        m_node.closeWriteChannel();
        if (!m_node.waitForFinished(5000)) {
            m_node.kill();
            m_node.waitForFinished();
        }
        if (m_previousBundle.isNull())
            qunsetenv("CURL_CA_BUNDLE");
        else
            qputenv("CURL_CA_BUNDLE", m_previousBundle);
    }

    QString root() const { return m_dir.path() + QStringLiteral("/www"); }
    QString base() const { return QStringLiteral("https://127.0.0.1:") + QString::number(m_port); }
    void put(const QString& path, const QByteArray& bytes) { writeFile(root() + path, bytes); }

private:
    QTemporaryDir m_dir;
    QProcess m_node;
    QByteArray m_previousBundle;
    int m_port = 0;
};

} // namespace ombrix::test
