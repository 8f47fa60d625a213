#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace ombrix {

// Gives back to the system what a resting program holds only because it has just worked: the pages of ICU's
// locale data that making formatters read, the pictures Qt keeps in its pixmap cache, the heap's free pages. The
// formatters themselves, the widgets and their windows' state stay; what goes is read or drawn again when next
// needed, the data pages from the page cache without a copy.
class RestingMemory : public QObject {
public:
    // How long the program has to be quiet after some work before it gives the memory back: an opening that
    // follows a closing at once finds what it needs still there.
    static constexpr std::chrono::seconds kSettle{2};

    explicit RestingMemory(QObject* parent = nullptr);

    // Some work ended (a window closed, something was prepared): the memory goes back once the program has then
    // rested kSettle, counted from the last call.
    void afterWork();

    // Gives the memory back now. Main thread only (the pixmap cache belongs to it).
    static void release();

private:
    QTimer m_settle;
};

} // namespace ombrix
