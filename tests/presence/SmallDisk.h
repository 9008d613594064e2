#pragma once
// A small tmpfs mounted in a temporary folder for the length of a test, to fill up or make read-only.
// Mounting needs root (or the capability to mount); Mount says why it could not.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

class TSmallDisk {
public:
    ~TSmallDisk() {
        if (mounted) ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }

    // Empty when mounted, or why not.
    QString Mount(qint64 bytes) {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, options.constData()) != 0)
            return QStringLiteral("cannot mount a small tmpfs (root only): %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        mounted = true;
        return {};
    }

    bool MakeReadOnly() {
        return ::mount(nullptr, QFile::encodeName(dir.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }

    // Writes a file until the disk has no room left; true when it filled up.
    bool Fill() {
        QFile filler(FilePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        return filler.error() != QFileDevice::NoError;
    }

    bool MakeRoom() { return QFile::remove(FilePath(QStringLiteral("filler"))); }

    QString FilePath(const QString &name) const { return dir.filePath(name); }

private:
    QTemporaryDir dir;
    bool mounted = false;
};
