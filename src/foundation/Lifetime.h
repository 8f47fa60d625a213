#pragma once

#include <memory>

namespace ombrix {

// How work that may outlive the object that started it learns whether that object still lives: a coroutine after a
// co_await, a step run later on the event loop, a callback handed to another component. This is the one idiom for
// it in the code base.
//
// The object holds a `Lifetime` and ends it as the first statement of its destructor. Work takes a `Witness` before
// it waits and asks `expired()` each time it resumes; once expired it touches nothing of the object. Ending the life
// first matters: a destructor that cancels its own waits resumes them synchronously, while its members are still
// being torn down, and they must already find the object gone. A QPointer to the object would still answer "alive"
// there (~QObject clears it only after the derived destructor has run), so coroutines do not use one.
//
// A step scheduled with QTimer::singleShot takes the object (or a QObject it owns) as its context instead: Qt then
// drops the step with the object, and no witness is needed.
class Lifetime {
public:
    class Witness {
    public:
        Witness() = default;
        bool expired() const { return m_life.expired(); }

    private:
        friend class Lifetime;
        explicit Witness(std::weak_ptr<const void> life) : m_life(std::move(life)) {}
        std::weak_ptr<const void> m_life;
    };

    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    Witness witness() const { return Witness(m_life); }
    // Every witness taken expires now.
    void end() { m_life.reset(); }

private:
    std::shared_ptr<const void> m_life = std::make_shared<int>(0);
};

} // namespace ombrix
