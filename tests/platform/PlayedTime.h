#pragma once

#include "platform/StatusNotifierWatch.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace ombrix::test {

// Time as a test plays it for the StatusNotifier watch: a steady clock that moves only when the test moves it, and
// waits that end when the test brings the clock to their end. Minutes of a login are played in an instant.
class PlayedTime {
public:
    // To give the watch; this object outlives it.
    StatusNotifierWatch::Time time() {
        return {[this] { return std::chrono::steady_clock::time_point(m_now); },
                [this](std::chrono::milliseconds after, std::function<void()> fire) -> std::function<void()> {
                    const int id = ++m_made;
                    m_waits.push_back({m_now + after, id, std::move(fire)});
                    return [this, id] { std::erase_if(m_waits, [id](const Wait& wait) { return wait.id == id; }); };
                }};
    }

    std::chrono::milliseconds now() const { return m_now; }
    bool waiting() const { return !m_waits.empty(); }
    // Brings the clock to the end of the wait that ends first, and ends it.
    void next() {
        const auto first = std::min_element(m_waits.begin(), m_waits.end(),
                                            [](const Wait& a, const Wait& b) { return a.until < b.until; });
        if (first == m_waits.end())
            return;
        const Wait ended = std::move(*first);
        m_waits.erase(first);
        m_now = std::max(m_now, ended.until);
        ended.fire();
    }

private:
    struct Wait {
        std::chrono::milliseconds until;
        int id;
        std::function<void()> fire;
    };

    std::chrono::milliseconds m_now{0};
    int m_made = 0;
    std::vector<Wait> m_waits;
};

} // namespace ombrix::test
