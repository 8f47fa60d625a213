#pragma once

#include <cerrno>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace ombrix {

// One open file descriptor, closed when it goes. Folders are walked through these (openat and the like) where a path
// looked at first and used after could be changed in between.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// A listing of the folder open at `folder`, read through a descriptor of its own so that closing the listing leaves
// `folder` open; null when it cannot be had, with errno saying why.
inline DIR* openListing(int folder) {
    const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* listing = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!listing && own >= 0) {
        const int error = errno;
        ::close(own);
        errno = error;
    }
    return listing;
}

} // namespace ombrix
