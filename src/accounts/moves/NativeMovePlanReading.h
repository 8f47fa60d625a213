#pragma once

#include "accounts/moves/NativeResumeFlow.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

class AccountsStore;

// What the resume panel shows of a held plan reply, worded in the store's language with every text from the
// service masked as the store masks addresses. The panel only draws it.
struct NativeMovePlanReading {
    struct Agent {
        QString kind;
        QString name; // the provider's name
        friend bool operator==(const Agent&, const Agent&) = default;
    };

    NativeResumeFlow::PlanLayout layout = NativeResumeFlow::PlanLayout::none;

    // refused
    QString refusedTitle;
    QString refusedWhy; // empty when the service gave no reason
    std::optional<QString> connectAccount;

    // back and forward: the destination row
    QString destination;
    QString destinationDetail;

    // back
    std::optional<QString> liveNote;
    QString bringBack;

    // forward
    std::optional<QString> handOffNote;
    QList<QString> refusals;
    QList<QString> leaves;
    QString action; // "Move", or "Hand off" for a hand-off
    bool actionEnabled = false;
    QString detailsTitle;
    std::optional<QString> detailsWhy;
    std::optional<QString> transcript; // left out for a size that is not a whole 64-bit number of bytes
    std::optional<QString> files;
    std::optional<QString> workspace;
    std::optional<QString> json;
    std::optional<QString> changeAgent; // only for a conversation on this computer
    QString agentTitle;
    QList<Agent> agents;
    QString selectedAgent;

    // the trailing control
    std::optional<QString> anotherComputer;
    std::optional<QString> tryAgain;
    bool tryAgainEnabled = false;

    static NativeMovePlanReading of(const NativeResumeFlow& flow, const AccountsStore& store);
    // A transcript's size as the panel writes it; nothing for a size that is not finite or does not fit 64 bits.
    static std::optional<QString> byteCount(double bytes);
    friend bool operator==(const NativeMovePlanReading&, const NativeMovePlanReading&) = default;
};

// What the computer picker shows.
struct NativeMachinePickerReading {
    struct Row {
        QString name; // as picked and sent
        QString shown;
        bool online = false;
        bool enabled = false;
        friend bool operator==(const Row&, const Row&) = default;
    };
    QString heading;
    std::optional<QString> empty;
    QList<Row> rows;
    QString unavailable;
    QString refresh;

    static NativeMachinePickerReading of(const NativeResumeFlow& flow, const AccountsStore& store);
    friend bool operator==(const NativeMachinePickerReading&, const NativeMachinePickerReading&) = default;
};

} // namespace ombrix
