// The cut model without a window: every edit says what it changed, a preset keeps the transport's speed and
// direction, the history records each new state once and loses its redo branch to a new edit, and the job is
// exactly the cut that is shown.
#include "platform/settings.h"
#include "ui/cut/cut_model.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>

using app::CutModel;

// QTest keeps a data row's cells as meta types, so the callback type is declared as one here;
// addColumn and QFETCH below both name it.
Q_DECLARE_METATYPE(std::function<void(CutModel&)>)

namespace {

// Opens no file: it fills in just the path, size and rate by hand. The 25 fps is what the seconds
// in the_job_is_the_cut are worked out from.
media::MediaInfo full_hd()
{
    media::MediaInfo info;
    info.path = QStringLiteral("/videos/cut model.mp4");
    info.width = 1920;
    info.height = 1080;
    info.fps = 25.0;
    return info;
}

}  // namespace

class TestCutModel : public QObject {
    Q_OBJECT

private slots:
    // A row holds an edit, the exact mask of flags it must announce and whether the preset key
    // outlives it. The preset and size rows expect the same mask, so the last column is what tells
    // picking a preset from setting a size by hand.
    void edits_say_what_changed_data()
    {
        using Edit = std::function<void(CutModel&)>;
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("changes");
        QTest::addColumn<bool>("keeps_preset");
        QTest::newRow("range") << Edit([](CutModel& cut) { cut.set_range(3, 9); }) << int(CutModel::Range) << true;
        QTest::newRow("preset") << Edit([](CutModel& cut) { cut.pick_preset(QStringLiteral("sd")); })
                                << int(CutModel::Settings | CutModel::Size | CutModel::Preset) << true;
        QTest::newRow("size") << Edit([](CutModel& cut) { cut.set_size(QSize(640, 360)); })
                              << int(CutModel::Settings | CutModel::Size | CutModel::Preset) << false;
        QTest::newRow("rate") << Edit([](CutModel& cut) { cut.set_rate(10.0); })
                              << int(CutModel::Settings | CutModel::Preset) << false;
        QTest::newRow("quality") << Edit([](CutModel& cut) { cut.set_quality(40); })
                                 << int(CutModel::Settings | CutModel::Preset) << false;
        QTest::newRow("Custom") << Edit([](CutModel& cut) { cut.let_preset_go(); }) << int(CutModel::Preset) << false;
        QTest::newRow("speed") << Edit([](CutModel& cut) { cut.set_speed(0.5); }) << int(CutModel::Settings) << true;
        QTest::newRow("reverse") << Edit([](CutModel& cut) { cut.set_reverse(true); }) << int(CutModel::Settings) << true;
        // The grade has no setter in this table: code writes to the public field and then calls
        // touch, which announces the flag it is given.
        QTest::newRow("grade") << Edit([](CutModel& cut) { cut.touch(CutModel::Grade); }) << int(CutModel::Grade) << true;
    }
    void edits_say_what_changed()
    {
        QFETCH(std::function<void(CutModel&)>, edit);
        QFETCH(int, changes);
        QFETCH(bool, keeps_preset);
        CutModel cut;
        cut.info = full_hd();
        cut.pick_preset(QStringLiteral("hd"));
        QList<int> heard;
        // Connected after the source and the "hd" preset are in place, so signals from that setup
        // are not counted.
        connect(&cut, &CutModel::changed, this, [&heard](CutModel::Changes what) { heard.append(int(what)); });
        edit(cut);
        // Comparing the whole list demands one signal with the combined mask. An edit that sent
        // Settings and Size as two signals would fail even though the same flags were heard.
        QCOMPARE(heard, QList<int>{changes});
        QCOMPARE(cut.preset_key.has_value(), keeps_preset);
    }

    void a_preset_keeps_speed_and_direction()
    {
        CutModel cut;
        cut.set_speed(0.5);
        cut.set_reverse(true);
        cut.pick_preset(QStringLiteral("hd"));
        QCOMPARE(QSize(cut.st.width, cut.st.height), QSize(0, 720));  // no source yet: the height alone
        cut.info = full_hd();
        // The same preset is picked again because the first pick had no source to take a shape
        // from. Now 1920 × 720 / 1080 gives the width 1280.
        cut.pick_preset(QStringLiteral("hd"));
        QCOMPARE(cut.preset_key, std::optional(QStringLiteral("hd")));
        QCOMPARE(QSize(cut.st.width, cut.st.height), QSize(1280, 720));
        QCOMPARE(cut.st.fps, 12.5);
        QCOMPARE(cut.st.quality, 70);
        QCOMPARE(cut.st.speed, 0.5);
        QVERIFY(cut.st.reverse);
    }

    void history_records_each_new_state_once()
    {
        CutModel cut;
        cut.record();
        QVERIFY(cut.history.isEmpty());  // nothing to record without a source
        cut.info = full_hd();
        cut.set_range(0, 99);
        cut.reset_history();
        // Recording the state that reset_history was called on must leave one entry, not two equal
        // ones.
        cut.record();
        QCOMPARE(cut.history.size(), 1);
        cut.set_range(10, 99);
        cut.record();
        cut.set_speed(2.0);
        cut.record();
        QCOMPARE(cut.history.size(), 3);

        // The cursor stands on the last of three entries: {0, 99, 1.0}, {10, 99, 1.0}, {10, 99,
        // 2.0}. Two steps back reach the oldest; a third returns nothing and leaves the cursor
        // there, so the step forward gives the middle entry.
        QCOMPARE(cut.step_back(), std::optional(CutModel::EditState{10, 99, 1.0, false}));
        QCOMPARE(cut.step_back(), std::optional(CutModel::EditState{0, 99, 1.0, false}));
        QVERIFY(!cut.step_back());
        QCOMPARE(cut.step_forward(), std::optional(CutModel::EditState{10, 99, 1.0, false}));

        // A step only moves the cursor (the window applies the state); a new edit after it loses the redo branch.
        QCOMPARE(cut.st.speed, 2.0);
        cut.set_range(10, 50);
        cut.record();
        // The cursor was on the middle entry, so recording drops {10, 99, 2.0} and appends the new
        // state: still three entries. Its speed is 2.0 because stepping back never touched the
        // settings.
        QCOMPARE(cut.history.size(), 3);
        QCOMPARE(cut.history.last(), (CutModel::EditState{10, 50, 2.0, false}));
        QVERIFY(!cut.step_forward());
    }

    void the_job_is_the_cut()
    {
        settings::set(QStringLiteral("encoder"), QStringLiteral("ffmpeg"));
        CutModel cut;
        cut.info = full_hd();
        cut.pick_preset(QStringLiteral("sd"));
        cut.set_range(25, 74);
        cut.grade.exposure = 30;
        const ExportJob job = cut.job();
        QCOMPARE(job.source, cut.info->path);
        QCOMPARE(job.frames, std::optional(FrameSpan{25, 74}));
        // Frame 25 at 25 fps starts at 1.0 s. OUT belongs to the cut, so 25 to 74 is 50 frames, or
        // 2.0 s.
        QCOMPARE(job.start, 1.0);
        QCOMPARE(job.duration, 2.0);
        QCOMPARE(job.settings.engine, encoder::Engine::ffmpeg);
        QCOMPARE(job.grade->exposure, 30);
        // One more frame at OUT has to make the jobs unequal.
        cut.set_range(25, 75);
        QVERIFY(cut.job() != job);
    }
};

// Runs on a QCoreApplication, so a test added here must not create widgets.
QTEST_GUILESS_MAIN(TestCutModel)
#include "test_cut_model.moc"
