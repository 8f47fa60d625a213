#pragma once

#include "accounts/service/AccountsStore.h"

#include "FakeAccountsTransport.h"
#include "accounts/records/RecordsTestSupport.h"
#include "support/ManualAccountsClock.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ombrix {

// Reads what the store keeps to itself.
class AccountsStoreProbe {
public:
    static qint64 generation(const AccountsStore& store) { return store.m_generation; }
    static const QList<AccountsRoute>& stack(const AccountsStore& store) { return store.m_stack; }
    static bool visible(const AccountsStore& store) { return store.m_visible; }
};

namespace test {

// The fixture page, changed by `edit`.
inline AccountsPageState fixturePage(const std::function<void(AccountsPageState&)>& edit) {
    AccountsPageState page = fixturePage();
    if (edit)
        edit(page);
    return page;
}

inline QByteArray json(const AccountsPageState& page) { return QByteArray::fromStdString(codec::encode(page)); }

// Keeps only the rows of the given kinds, in the fixture's order.
inline void keepKinds(AccountsPageState& page, const QList<QString>& kinds) {
    page.view.rows.removeIf([&](const AccountView& row) { return !kinds.contains(row.kind); });
}

// A store on a hand-moved clock with a client over a fake transport; chimes are recorded instead of played. The
// service's delayed answers arrive on a clock of their own, so that moving it never wakes the store's waits.
struct StoreRig {
    std::shared_ptr<ManualAccountsClock> clock = std::make_shared<ManualAccountsClock>();
    std::shared_ptr<ManualAccountsClock> answerClock = std::make_shared<ManualAccountsClock>();
    std::shared_ptr<FakeAccountsTransport> transport = std::make_shared<FakeAccountsTransport>(answerClock);
    QList<Chime::Sound> chimes;
    bool keyPress = false;
    std::unique_ptr<AccountsStore> store = std::make_unique<AccountsStore>(
        clock, [this](Chime::Sound sound) { chimes.append(sound); }, [this] { return keyPress; });

    std::shared_ptr<AccountsAPI> client(std::shared_ptr<FakeAccountsTransport> fake = {}) {
        auto made = AccountsAPI::create(QStringLiteral("http://127.0.0.1:4555/?t=s3cret"), fake ? fake : transport);
        EXPECT_TRUE(made.ok());
        return made.ok() ? made.value() : nullptr;
    }

    // Attaches a client whose first load answers `page` at once.
    void attachWith(const AccountsPageState& page) {
        transport->answer(200, json(page));
        store->attach(client());
        spinUntil([&] { return !store->loading(); });
    }

    // Paths of the requests sent so far, in order.
    QList<QString> paths() const {
        QList<QString> out;
        for (const auto& request : transport->requests())
            out.append(request.path);
        return out;
    }

    qint64 generation() const { return AccountsStoreProbe::generation(*store); }

    // Lets `total` of the service's time pass in steps of a millisecond, the event loop turning after each, as it
    // would on the wall clock: each answer is handled before the next one arrives.
    void passAnswerTime(std::chrono::milliseconds total) {
        for (auto passed = std::chrono::milliseconds(0); passed < total; passed += std::chrono::milliseconds(1)) {
            answerClock->advance(std::chrono::milliseconds(1));
            drainEvents();
        }
    }
};

// Counts the emissions of one signal of the store.
class SignalCount {
public:
    template <typename Signal>
    SignalCount(AccountsStore* store, Signal signal) {
        m_connection = QObject::connect(store, signal, [this] { ++m_count; });
    }
    ~SignalCount() { QObject::disconnect(m_connection); }
    int count() const { return m_count; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

// Starts `task` and keeps its answer in `out` once it ends.
inline QCoro::Task<> keep(QCoro::Task<bool> task, std::optional<bool>* out) { out->emplace(co_await std::move(task)); }

// Runs the event loop until the action ends; answers what it answered, or nothing when it did not end in time.
inline std::optional<bool> finish(QCoro::Task<bool> task, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    // Shared with the task, which may outlive this call when it does not end in time.
    auto out = std::make_shared<std::optional<bool>>();
    [](QCoro::Task<bool> inner, std::shared_ptr<std::optional<bool>> kept) -> QCoro::Task<> {
        kept->emplace(co_await std::move(inner));
    }(std::move(task), out);
    spinUntil([&] { return out->has_value(); }, limit);
    return *out;
}

// Runs the event loop until the task ends.
inline bool finish(QCoro::Task<> task, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<> inner, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await std::move(inner);
        *flag = true;
    }(std::move(task), done);
    return spinUntil([&] { return *done; }, limit);
}

// The JSON object a request sent as its body.
inline QJsonObject sentBody(const AccountsTransportRequest& request) {
    return QJsonDocument::fromJson(request.body.value_or(QByteArray())).object();
}

} // namespace test
} // namespace ombrix
