#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace ombrix::test {

// A small tmpfs mounted on a fresh folder for as long as it lives: another file system than the one of the test's
// other folders, as a copy under /opt on a partition of its own. Mounting takes root (CI runs the tests as root);
// where it cannot be done, `why()` says so and the test skips (on CI's run it fails: see `onCi`).
class TmpfsMount {
public:
    TmpfsMount() {
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder");
            return;
        }
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=16m,mode=0755") != 0) {
            m_why = QStringLiteral("cannot mount a tmpfs here (%1): it takes root, as CI runs the tests")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~TmpfsMount() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    // The mount's top folder.
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

} // namespace ombrix::test
