/*
 * Tests ChimePlayer with a factory that records every WAV it is handed and returns JournalClip
 * objects. The clips log "play" and "stop" lines into one shared list. The tests can therefore
 * read the order of calls, count how many times a sound was synthesized, and make the factory fail
 * on demand.
 */
#include "design/ChimePlayer.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using Sound = Chime::Sound;

// Writes what happens to each sound object into one shared journal.
class JournalClip final : public SoundClip {
public:
    // Holds the journal by reference, so the journal must outlive every clip.
    JournalClip(QString name, QStringList& journal) : m_name(std::move(name)), m_journal(journal) {}
    void play() override { m_journal.append(QStringLiteral("play ") + m_name); }
    void stop() override { m_journal.append(QStringLiteral("stop ") + m_name); }

private:
    QString m_name;
    QStringList& m_journal;
};

// Each factory call appends to made even when refuse is set. A clip is named after made's size at
// that moment, so the first clip is "1" and the fourth is "4".
struct Harness {
    QStringList journal;
    QList<QByteArray> made;
    bool refuse = false;

    // player is declared last, so it is destroyed first, along with the clips that still refer to
    // journal.
    ChimePlayer player{[this](const QByteArray& wav) -> std::unique_ptr<SoundClip> {
        made.append(wav);
        if (refuse)
            return nullptr;
        return std::make_unique<JournalClip>(QString::number(made.size()), journal);
    }};
};

TEST(ChimePlayer, SynthesizesOnceAndEveryPlayCutsThePreviousShort) {
    struct Row {
        const char* what;
        QList<Sound> plays;
        QStringList journal;
        int syntheses;
    };
    // Replaying a sound stops and restarts its own clip. Switching stops the previous clip. A
    // sound made before reuses its clip and is not synthesized again.
    const Row rows[] = {
        {"one", {Sound::done}, {"play 1"}, 1},
        {"same twice restarts the one object", {Sound::done, Sound::done}, {"play 1", "stop 1", "play 1"}, 1},
        {"check stops back", {Sound::back, Sound::check}, {"play 1", "stop 1", "play 2"}, 2},
        {"back again after check",
         {Sound::back, Sound::check, Sound::back},
         {"play 1", "stop 1", "play 2", "stop 2", "play 1"},
         2},
    };
    for (const auto& row : rows) {
        Harness harness;
        for (Sound sound : row.plays)
            harness.player.play(sound);
        EXPECT_EQ(harness.journal, row.journal) << row.what;
        EXPECT_EQ(harness.made.size(), row.syntheses) << row.what;
    }
}

TEST(ChimePlayer, HandsTheSynthesizedWavToTheSystem) {
    Harness harness;
    harness.player.play(Sound::uncheck);
    ASSERT_EQ(harness.made.size(), 1);
    EXPECT_EQ(harness.made.first(), Chime::wav(Chime::samples(Sound::uncheck)));
}

TEST(ChimePlayer, ASoundTheSystemCannotMakeIsNotKeptAndStillStopsThePrevious) {
    Harness harness;
    harness.player.play(Sound::back);
    harness.refuse = true;
    // The factory returns nullptr here, yet clip 1 is still stopped. Nothing is cached for hooray,
    // so the next play asks the factory again.
    harness.player.play(Sound::hooray);
    harness.player.play(Sound::hooray);
    EXPECT_EQ(harness.journal, (QStringList{"play 1", "stop 1"}));
    EXPECT_EQ(harness.made.size(), 3); // each play of the unmade sound tries again
    harness.refuse = false;
    harness.player.play(Sound::hooray);
    // The fourth factory call (back once, hooray twice refused, then this one) names the new clip
    // "4".
    EXPECT_EQ(harness.journal.last(), "play 4");
}

TEST(ChimePlayer, PlaysThroughTheDefaultOutputWithoutFailingWhenThereIsNone) {
    // There are no assertions: the test passes if the default-constructed player neither crashes
    // nor throws, whether or not an output device exists.
    ChimePlayer player;
    player.play(Sound::done);
    player.play(Sound::check);
    player.play(Sound::check);
}

} // namespace
} // namespace ombrix
