// The output column on a real window: the size list and the aspect rule, presets against manual values, the
// readout rows, the foot buttons, and the board entries the column keeps.
#include "platform/clipboard.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "support/clips.h"
#include "ui/formats.h"
#include "ui/main_window.h"
#include "ui/output/size_prediction.h"
#include "ui/window_internals.h"
#include "ui/widgets/hop_chon.h"
#include "ui/widgets/key_button.h"
#include "ui/widgets/o_nhap.h"
#include "ui/widgets/preset_card.h"
#include "ui/widgets/quiet_slider.h"
#include "ui/widgets/slider_row.h"
#include "ui/widgets/thanh_chay.h"
#include "ui/widgets/timeline.h"
#include "answer_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using app::MainWindow;

namespace {

// Flattens each entry into one string, such as "360p, 640×360 [360]", so a single comparison
// covers order, label and data together. toInt() turns data that is not a number into 0, which is
// also the value the Custom entry carries.
QStringList combo_items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << QStringLiteral("%1 [%2]").arg(combo->itemText(i)).arg(combo->itemData(i).toInt());
    return items;
}

// Reads the "on" property the cards carry instead of preset_key, so a test can check that what the
// cards show agrees with the stored choice. The keys come in card order; an empty list means no
// card is marked.
QStringList picked_cards(const MainWindow& w)
{
    QStringList on;
    for (const widgets::PresetCard* card : w.cards) {
        if (card->property("on").toBool())
            on << QLatin1String(card->preset.key);
    }
    return on;
}

}  // namespace

// Each test gets a window of its own, but the temporary directory and the application settings are
// shared by the whole run. Clips are therefore made once and reused, and a test that changes a
// setting has to put it back before it ends.
class TestOutputColumn : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Built in init() and destroyed in cleanup(), so it is set while a test runs.
    // fit_under_is_kept_and_shown replaces it halfway, after which pointers taken from the earlier
    // window are dangling.
    std::unique_ptr<MainWindow> w;

    // The size predicted for the window's cut as it is now, if any.
    std::optional<std::int64_t> predicted() const
    {
        // The job is made afresh from the cut on each call, so a size worked out for earlier
        // settings does not count after a change. That is what lets the tests poll this until the
        // sample for the present settings is done.
        return w->findChild<app::SizePrediction*>()->size_for(w->cut().job());
    }

    // The size, frame count and rate are all part of the file name, so two different requests
    // never share a file. A rate written as a fraction has its slash replaced, because in a path
    // it would read as a directory separator.
    QString clip(int width, int height, int frames = 4, const QString& rate = QStringLiteral("25"))
    {
        const QString path = dir.filePath(QStringLiteral("clip %1x%2 %3f %4.mp4").arg(width).arg(height).arg(frames)
                                              .arg(QString(rate).replace(QLatin1Char('/'), QLatin1Char('_'))));
        // A clip already made by an earlier test or data row is returned as it is, which saves an
        // encoding run. A new property of the clip must also go into the name, or a stale file
        // would be handed out here.
        if (!QFile::exists(path)) {
            clips::Spec spec;
            spec.frames = frames;
            spec.rate = rate;
            spec.size = QSize(width, height);
            clips::numbered(path, spec);
        }
        return path;
    }

    // Chooses an entry of the "fit under" list by its text.
    void pick_limit(const QString& text)
    {
        // The text has to match an entry exactly: findText() gives -1 otherwise, and setting that
        // index leaves the list with nothing selected instead of failing here.
        widgets::HopChon* const list = inner(*w).cmb_fit();
        list->setCurrentIndex(list->findText(text));
    }

    void type_into(widgets::ONhap* field, const QString& text)
    {
        // Setting the text from code does not emit editingFinished, so the signal is sent by hand,
        // as leaving the field would do. Without it the typed value would not be taken over.
        field->setText(text);
        emit field->editingFinished();
    }

private slots:
    void initTestCase()
    {
        // The clips are written into this directory, so nothing else can work without it. The
        // language is fixed because the expected labels and readout texts below are the English
        // ones.
        QVERIFY(dir.isValid());
        i18n::set_lang(QStringLiteral("en"));
        qApp->setStyleSheet(theme::QSS());
        // A build ahead that ends first shows the GIF's exact size in place of the predicted one, so the
        // readout's figures here would depend on which worker wins; its own tests are in test_ahead_build.
        settings::set(QStringLiteral("prepare_ahead"), false);
    }

    void init()
    {
        // The window must really be shown: isVisible() is false for any child of a hidden window,
        // so the visibility checks would otherwise pass or fail for the wrong reason.
        w = std::make_unique<MainWindow>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }

    // Runs after each test, also after a failed one, so the window is gone before the next is
    // built and while the application object still exists.
    void cleanup() { w.reset(); }

    void column_tree()
    {
        QCOMPARE(w->side->objectName(), QStringLiteral("Sidebar"));
        QCOMPARE(w->side->minimumWidth(), MainWindow::RIGHT_W);
        auto* scroll = w->side->findChild<QScrollArea*>(QStringLiteral("SideScroll"));
        QVERIFY(scroll);
        QCOMPARE(scroll->widget()->objectName(), QStringLiteral("SideContent"));
        QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(w->cards.size(), 3);
        // Wrapping both sides makes this compare characters; two bare char pointers could differ
        // although the text is the same. The size check above comes first because a failed
        // QCOMPARE leaves the function, so the index is valid here.
        QCOMPARE(QLatin1String(w->cards[1]->preset.key), QLatin1String("hd"));
        // The foot sits below the scroll area, outside it.
        QVERIFY(!scroll->isAncestorOf(w->btn_copy));
        QCOMPARE(w->btn_copy->objectName(), QStringLiteral("PrimaryTool"));
        QCOMPARE(w->btn_copy->height(), theme::CTRL_H_BIG);
        QCOMPARE(w->btn_copy->hint(), i18n::phim(QStringLiteral("⌘C")));
        QCOMPARE(w->btn_export->objectName(), QStringLiteral("GhostTool"));
        QCOMPARE(w->btn_export->height(), theme::CTRL_H);
        QCOMPARE(w->btn_board->text(), QStringLiteral("Board"));
        // y() counts from the parent's top edge, so this check and the next one compare rows only
        // as long as the three buttons have the same parent.
        QCOMPARE(w->btn_export->y(), w->btn_board->y());
        QVERIFY(w->btn_copy->y() < w->btn_export->y());
        QVERIFY(!w->bar_export->isVisible());
        QCOMPARE(w->rows.keys().size(), 4);
    }

    void starts_without_a_clip()
    {
        // The default preset already applies without a clip: its height and rate are known, while
        // the width stays 0. With a 1280×720 clip loaded the same preset gives 852×480.
        QCOMPARE(w->preset_key, QStringLiteral("sd"));
        QCOMPARE(w->st.width, 0);
        QCOMPARE(w->st.height, 480);
        QCOMPARE(w->st.fps, 12.5);
        QCOMPARE(w->ed_w->text(), QStringLiteral("—"));
        QCOMPARE(w->ed_h->text(), QStringLiteral("—"));
        // The single placeholder carries -1, the same data the Original entry has once a clip is
        // loaded.
        QCOMPARE(combo_items(w->cmb_dim), QStringList{QStringLiteral("— [-1]")});
        QVERIFY(!w->sl_fps->isEnabled());
        QVERIFY(!w->cmb_dim->isEnabled());
        QVERIFY(!w->btn_copy->isEnabled());
        QVERIFY(!w->btn_export->isEnabled());
        for (const widgets::PresetCard* card : w->cards)
            QVERIFY(card->property("off").toBool());
        for (const QLabel* value : w->rows)
            QCOMPARE(value->text(), QStringLiteral("—"));
    }

    // A stored value counts only if it is a text naming a known preset. The other two rows cover a
    // text that names none and a value of another type; both fall back to sd.
    void default_preset_from_settings_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a preset key") << QJsonValue(QStringLiteral("fhd")) << QStringLiteral("fhd");
        QTest::newRow("unknown") << QJsonValue(QStringLiteral("4k")) << QStringLiteral("sd");
        QTest::newRow("not a text") << QJsonValue(3) << QStringLiteral("sd");
    }

    void default_preset_from_settings()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, expected);
        settings::set(QStringLiteral("default_preset"), stored);
        QCOMPARE(w->_preset_default(), expected);
        // Settings outlive the window, so sd is put back for the windows that later tests build
        // and expect to start at 480 lines.
        settings::set(QStringLiteral("default_preset"), QStringLiteral("sd"));
    }

    // A listed height has to be smaller than the source's, so 720 lines offer 480 and 360 but not
    // 720 again. The widths fit rounding to a whole number and then down to an even one: 480 ×
    // 1280 / 720 is 853.3, then 853, then 852.
    void size_list_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("720 lines") << 1280 << 720
                                   << QStringList{QStringLiteral("Original, 1280×720 [-1]"),
                                                  QStringLiteral("Low 480p, 852×480 [480]"),
                                                  QStringLiteral("360p, 640×360 [360]"), QStringLiteral("Custom [0]")};
        QTest::newRow("1080 lines") << 1920 << 1080
                                    << QStringList{QStringLiteral("Original, 1920×1080 [-1]"),
                                                   QStringLiteral("Medium 720p, 1280×720 [720]"),
                                                   QStringLiteral("Low 480p, 852×480 [480]"),
                                                   QStringLiteral("360p, 640×360 [360]"), QStringLiteral("Custom [0]")};
        // 360p would be the same size as Original here, so it is left out and the list shrinks to
        // its two fixed entries.
        QTest::newRow("360 lines") << 640 << 360
                                   << QStringList{QStringLiteral("Original, 640×360 [-1]"), QStringLiteral("Custom [0]")};
        QTest::newRow("below 360") << 320 << 240
                                   << QStringList{QStringLiteral("Original, 320×240 [-1]"), QStringLiteral("Custom [0]")};
        // The height decides even for an upright clip, not the shorter side, which is why 1080p
        // appears for a source 720 wide. 1080 × 720 / 1280 is 607.5, which goes to 608; 720 lines
        // give 405, then 404.
        QTest::newRow("portrait") << 720 << 1280
                                  << QStringList{QStringLiteral("Original, 720×1280 [-1]"),
                                                 QStringLiteral("High 1080p, 608×1080 [1080]"),
                                                 QStringLiteral("Medium 720p, 404×720 [720]"),
                                                 QStringLiteral("Low 480p, 270×480 [480]"),
                                                 QStringLiteral("360p, 202×360 [360]"), QStringLiteral("Custom [0]")};
    }

    void size_list()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QStringList, items);
        // The list is expected to be filled by the time load() returns, so there is no wait before
        // the comparison.
        w->load(clip(width, height, 2));
        QCOMPARE(combo_items(w->cmb_dim), items);
    }

    void preset_caps_at_the_source()
    {
        w->load(clip(1280, 720, 2));
        // Speed and direction are set to values other than the defaults first, to prove below that
        // picking a preset leaves them alone.
        w->st.speed = 0.5;
        w->st.reverse = true;
        w->_pick_preset(QStringLiteral("fhd"));
        // The preset asks for more lines than the clip has, so the size stops at the source
        // instead of being scaled up.
        QCOMPARE(QSize(w->st.width, w->st.height), QSize(1280, 720));
        QCOMPARE(w->st.fps, 25.0);
        QCOMPARE(w->st.quality, 90);
        QCOMPARE(w->st.speed, 0.5);
        QVERIFY(w->st.reverse);
        // At the source's size the list shows Original, with data -1, rather than an entry for 720
        // lines, which this clip's list does not have.
        QCOMPARE(w->cmb_dim->currentData().toInt(), -1);
        QCOMPARE(picked_cards(*w), QStringList{QStringLiteral("fhd")});
        QCOMPARE(w->ed_w->text(), QStringLiteral("1280"));
        // The slider holds a position, not a rate: 6 stands for 25 fps here, and the test of rate
        // and quality below shows 3 as 12.5 and 7 as 30. The quality slider holds its value
        // directly.
        QCOMPARE(w->sl_fps->slider->value(), 6);
        QCOMPARE(w->sl_q->slider->value(), 90);
        QVERIFY(w->cmb_dim->isEnabled());
        QVERIFY(!w->cards[0]->property("off").toBool());

        // Clicking a card picks it.
        QTest::mouseClick(w->cards[2], Qt::LeftButton);
        QCOMPARE(w->preset_key, QStringLiteral("sd"));
        QCOMPARE(QSize(w->st.width, w->st.height), QSize(852, 480));
        QCOMPARE(w->cmb_dim->currentData().toInt(), 480);
    }

    void size_list_choice()
    {
        w->load(clip(1280, 720, 2));
        w->_pick_preset(QStringLiteral("hd"));
        // Found by data because the label contains the size worked out for this clip. Changing the
        // index is enough to trigger the window's handling, as if the entry had been chosen by
        // hand.
        w->cmb_dim->setCurrentIndex(w->cmb_dim->findData(360));
        QCOMPARE(QSize(w->st.width, w->st.height), QSize(640, 360));
        QCOMPARE(w->st.fps, 12.5);
        QCOMPARE(w->st.quality, 70);
        // A size chosen by hand is no longer the preset's, so the key is empty and no card stays
        // marked, though the rate and quality remain.
        QVERIFY(!w->preset_key);
        QVERIFY(picked_cards(*w).isEmpty());

        w->cmb_dim->setCurrentIndex(w->cmb_dim->findData(-1));
        QCOMPARE(QSize(w->st.width, w->st.height), QSize(1280, 720));

        // Custom changes no value and unselects the cards.
        w->_pick_preset(QStringLiteral("sd"));
        // The sd preset is picked just before, so the size to be kept differs from the source's
        // and an accidental return to Original would show.
        w->cmb_dim->setCurrentIndex(w->cmb_dim->findData(0));
        QCOMPARE(QSize(w->st.width, w->st.height), QSize(852, 480));
        QVERIFY(!w->preset_key);
        QVERIFY(picked_cards(*w).isEmpty());
    }

    // The clip is 1280×720 and starts from sd, 852×480. Rows with custom set are accepted and drop
    // the preset; in the others the text is refused, and both the size and the preset stay.
    void typed_sizes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("custom");
        QTest::newRow("odd width") << "w" << "641" << QSize(640, 360) << true;
        QTest::newRow("height") << "h" << "300" << QSize(532, 300) << true;
        // The width follows from the typed 301, before that is made even: 301 × 16 / 9 is 535.1,
        // then 535, then 534. Working from 300 would give 532, as in the row above.
        QTest::newRow("odd height") << "h" << "301" << QSize(534, 300) << true;
        QTest::newRow("a wider one holds at the source") << "w" << "12800" << QSize(1280, 720) << true;
        QTest::newRow("a higher one holds at the source") << "h" << "7201" << QSize(1280, 720) << true;
        QTest::newRow("1 puts back") << "w" << "1" << QSize(852, 480) << false;
        QTest::newRow("empty puts back") << "h" << "" << QSize(852, 480) << false;
        QTest::newRow("not a number") << "w" << "12a" << QSize(852, 480) << false;
    }

    void typed_sizes()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QSize, size);
        QFETCH(bool, custom);
        w->load(clip(1280, 720, 2));
        w->_pick_preset(QStringLiteral("sd"));
        type_into(field == QLatin1String("w") ? w->ed_w : w->ed_h, text);
        QCOMPARE(QSize(w->st.width, w->st.height), size);
        QCOMPARE(!w->preset_key, custom);
        // For this text the stored size and the preset are compared, but not what the two fields
        // display.
        if (text != QLatin1String("12a")) {
            QCOMPARE(w->ed_w->text(), QString::number(size.width()));
            QCOMPARE(w->ed_h->text(), QString::number(size.height()));
        }
    }

    void rate_and_quality_keep_the_size()
    {
        w->load(clip(1280, 720, 2));
        w->_pick_preset(QStringLiteral("hd"));
        w->sl_fps->slider->setValue(7);
        QCOMPARE(w->st.fps, 30.0);
        // The label uses a comma for the decimal, as the 12.5 step below shows, and drops the
        // fraction for a whole rate.
        QCOMPARE(w->sl_fps->findChild<QLabel*>(QStringLiteral("PresetSpec"))->text(), QStringLiteral("30"));
        w->sl_fps->slider->setValue(3);
        QCOMPARE(w->sl_fps->findChild<QLabel*>(QStringLiteral("PresetSpec"))->text(), QStringLiteral("12,5"));
        w->sl_q->slider->setValue(42);
        QCOMPARE(w->st.quality, 42);
        QCOMPARE(QSize(w->st.width, w->st.height), QSize(1280, 720));
        QCOMPARE(w->ed_w->text(), QStringLiteral("1280"));
        QVERIFY(!w->preset_key);
        QVERIFY(picked_cards(*w).isEmpty());
        // The size is still the source's, yet the list shows Custom, not Original: changing the
        // rate or quality by hand moves it there, while a preset of the same size shows -1.
        QCOMPARE(w->cmb_dim->currentData().toInt(), 0);
    }

    void readout_data()
    {
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("speed_text");
        // The in and out frames both count, so 0 to 99 is 100 frames, or 4.0 s at 25 fps. The
        // range shows the time of the last frame itself, 3.96 s, cut down to whole seconds.
        QTest::newRow("whole clip") << 0 << 99 << 1.0 << false << "00:00:00 → 00:00:03" << "4,0 s" << "100%";
        QTest::newRow("200 %") << 25 << 99 << 2.0 << false << "00:00:01 → 00:00:03" << "3,0 s  →  1,5 s" << "200%";
        QTest::newRow("50 % reversed")
            << 0 << 74 << 0.5 << true << "00:00:00 → 00:00:02" << "3,0 s  →  6,0 s" << "50%  ·  reversed";
        // Ten frames are 0.4 s, and 0.4 / 0.3 is 1.33, shown as 1,3. The range reads zero at both
        // ends because frame 9 lies at 0.36 s.
        QTest::newRow("30 %") << 0 << 9 << 0.3 << false << "00:00:00 → 00:00:00" << "0,4 s  →  1,3 s" << "30%";
    }

    void readout()
    {
        QFETCH(int, in);
        QFETCH(int, out);
        QFETCH(double, speed);
        QFETCH(bool, reverse);
        w->load(clip(320, 180, 100));
        w->timeline->set_out(out);
        w->timeline->set_in(in);
        w->cut().set_speed(speed);
        w->cut().set_reverse(reverse);
        QFETCH(QString, range);
        QFETCH(QString, length);
        QFETCH(QString, speed_text);
        QCOMPARE(w->rows[QStringLiteral("range")]->text(), range);
        QCOMPARE(w->rows[QStringLiteral("dur")]->text(), length);
        QCOMPARE(w->rows[QStringLiteral("speed")]->text(), speed_text);
        // Only the prefix is checked, since the figure itself comes from the size estimate and not
        // from the row's data.
        const QString estimate = w->rows[QStringLiteral("est")]->text();
        QVERIFY2(estimate.startsWith(QStringLiteral("~ ")), qPrintable(estimate));
        // The timeline has its own copy of speed and direction, which must follow the values given
        // to the cut.
        QCOMPARE(w->timeline->speed, speed);
        QCOMPARE(w->timeline->reverse, reverse);
    }

    void estimate_follows_the_settings()
    {
        w->load(clip(1280, 720, 2));
        w->_pick_preset(QStringLiteral("sd"));
        const QString low = w->rows[QStringLiteral("est")]->text();
        w->_pick_preset(QStringLiteral("fhd"));
        QVERIFY(w->rows[QStringLiteral("est")]->text() != low);
        // Two frames at 25 fps last 0.08 s. The text is read straight after the pick, when it
        // still holds the rough figure that estimate_bytes gives.
        QCOMPARE(w->rows[QStringLiteral("est")]->text(),
                 QStringLiteral("~ ") + app::human_size(w->st.estimate_bytes(2 / 25.0)));
    }

    void estimate_is_predicted_from_a_sample()
    {
        // A sampled build in the background replaces the rough figure, and lands near the real size. On a
        // clip in steady motion: a numbered clip's frames grow and shrink with its counter's carries, so no
        // window of it stands for the whole (its middle ran 13 % to 22 % small, depending on the quality scale).
        const QString steady = dir.filePath(QStringLiteral("steady.mp4"));
        // The helper returns a text, and an empty one is taken as success, so a failed run shows
        // its message in the comparison. The clip is 3 s at 25 fps, or 75 frames.
        QCOMPARE(clips::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=3", "-c:v", "libx264", "-pix_fmt",
                                "yuv420p", steady}),
                 QString());
        w->load(steady);
        w->_pick_preset(QStringLiteral("hd"));
        QTRY_VERIFY_WITH_TIMEOUT(predicted().has_value(), 60000);
        const std::int64_t guess = *predicted();
        QCOMPARE(w->rows[QStringLiteral("est")]->text(), QStringLiteral("~ ") + app::human_size(guess));

        // A copy, so that setting the engine for this export leaves the window's own values
        // untouched.
        encoder::Settings settings = w->st;
        settings.engine = settings::engine();
        const QString gif = dir.filePath(QStringLiteral("real size.gif"));
        ExportThread job(w->info->path, gif, 0.0, w->timeline->sel_frames() / 25.0, settings);
        // run() is called directly rather than start(), so the export happens in this thread and
        // the file is finished when the call returns.
        job.run();
        const qint64 real = QFileInfo(gif).size();
        QVERIFY(real > 0);
        // Allows 15 % either way, measured against the real size: a GIF of 1,000,000 bytes accepts
        // a guess from 850,000 to 1,150,000.
        QVERIFY2(std::abs(double(guess - real)) <= 0.15 * double(real),
                 qPrintable(QStringLiteral("predicted %1, made %2").arg(guess).arg(real)));
    }

    void a_prediction_leaves_no_file_behind()
    {
        // One prediction cut loose by a change while it runs, the next one made to its end: neither leaves its
        // window in the cache, and the one cut loose never counts for the settings it was made for.
        const QDir cache(settings::folders().CACHE_DIR);
        // A function rather than a list, because the wait at the end has to look at the directory
        // again on each try.
        const auto samples = [&cache] { return cache.entryList({QStringLiteral("size sample*")}, QDir::Files | QDir::Hidden); };
        w->load(clip(640, 360, 75));
        w->_pick_preset(QStringLiteral("hd"));
        const ExportJob first = w->cut().job();
        auto* const prediction = w->findChild<app::SizePrediction*>();
        // Waits for the moment when the first job is being worked on but has no size yet. Changing
        // the preset earlier or later would not interrupt a running prediction.
        QTRY_VERIFY_WITH_TIMEOUT(prediction->covers(first) && !prediction->size_for(first), 10000);
        w->_pick_preset(QStringLiteral("sd"));
        QTRY_VERIFY_WITH_TIMEOUT(predicted().has_value(), 60000);
        QVERIFY(!prediction->size_for(first));
        // Removing the sample gets a wait of its own, as the size may be known slightly before the
        // file is gone.
        QTRY_COMPARE_WITH_TIMEOUT(samples(), QStringList(), 10000);
    }

    void fit_under_is_kept_and_shown()
    {
        w->load(clip(320, 180, 10));
        // Taken before a limit is set, to show below that the limit is part of what makes two jobs
        // equal. A result made for another limit is therefore not mistaken for the present one.
        const ExportJob key = w->cut().job();
        QCOMPARE(inner(*w).cmb_fit()->currentText(), QStringLiteral("Off"));
        QVERIFY(!inner(*w).ed_fit()->isVisible());
        QVERIFY(w->rows[QStringLiteral("est")]->text().startsWith(QStringLiteral("~ ")));

        pick_limit(QStringLiteral("8 MB"));
        // The units are decimal: 8 MB is 8,000,000 bytes, not 8 × 1024 × 1024.
        QCOMPARE(settings::fit_under(), std::int64_t(8'000'000));
        QCOMPARE(w->rows[QStringLiteral("est")]->text(), QStringLiteral("≤ 8 MB"));
        QVERIFY(w->cut().job() != key);

        // A typed limit: a decimal comma reads as a point; what is not a size puts the last one back.
        pick_limit(QStringLiteral("Typed size"));
        QVERIFY(inner(*w).ed_fit()->isVisible());
        type_into(inner(*w).ed_fit(), QStringLiteral("12,5M"));
        QCOMPARE(settings::fit_under(), std::int64_t(12'500'000));
        QCOMPARE(w->rows[QStringLiteral("est")]->text(), QStringLiteral("≤ 12,5 MB"));
        // An unknown unit, a negative size and zero are all refused. Zero is what the Off entry
        // stores, but typing it does not switch the limit off. The field goes back to the point
        // form, 12.5M, while the readout uses a comma.
        for (const QString& bad : {QStringLiteral("10X"), QStringLiteral("-3M"), QStringLiteral("0")}) {
            type_into(inner(*w).ed_fit(), bad);
            QCOMPARE(settings::fit_under(), std::int64_t(12'500'000));
            QCOMPARE(inner(*w).ed_fit()->text(), QStringLiteral("12.5M"));
        }

        // Kept in the settings: a new window shows the typed limit again.
        w = std::make_unique<MainWindow>();
        // Needed for the last check: in a window that was never shown the field would count as
        // invisible whatever the list says.
        w->show();
        QCOMPARE(inner(*w).cmb_fit()->currentText(), QStringLiteral("Typed size"));
        QCOMPARE(inner(*w).ed_fit()->text(), QStringLiteral("12.5M"));
        // Also clears the stored limit for later tests, whose readouts are expected to begin with
        // "~" and not with "≤".
        pick_limit(QStringLiteral("Off"));
        QCOMPARE(settings::fit_under(), std::int64_t(0));
        QVERIFY(!inner(*w).ed_fit()->isVisible());
    }

    void a_limit_nothing_fits_under_is_said_before_the_build()
    {
        w->load(clip(640, 360, 75));
        QLabel* const size = w->rows[QStringLiteral("est")];
        pick_limit(QStringLiteral("Typed size"));
        type_into(inner(*w).ed_fit(), QStringLiteral("1K"));
        // 1K is 1,000 bytes, so 0,001 MB. Before a sample is done the readout can only repeat the
        // limit.
        QCOMPARE(size->text(), QStringLiteral("≤ 0,001 MB"));
        // The sampled build is made at the smallest settings the size target would try: when even those
        // stay above the limit, the readout says so.
        QTRY_VERIFY_WITH_TIMEOUT(predicted().has_value(), 60000);
        QVERIFY(*predicted() > 1000);
        QCOMPARE(size->text(),
                 QStringLiteral("Can’t fit under 0,001 MB: smallest ~ ") + app::human_size(*predicted()));

        // A limit they meet keeps the band's promise.
        pick_limit(QStringLiteral("25 MB"));
        // The new limit makes a different job, so the size found for 1K no longer counts and a
        // second sample has to finish first.
        QTRY_VERIFY_WITH_TIMEOUT(predicted().has_value(), 60000);
        QCOMPARE(size->text(), QStringLiteral("≤ 25 MB"));
        pick_limit(QStringLiteral("Off"));
    }

    // The height and rate come from the default sd preset. The length is the playing time after
    // the speed change: 100 frames are 4.0 s, so half speed gives 8.0 s and 150 % gives 2.67,
    // shown as 2,7.
    void board_entry_spec_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QString>("spec");
        QTest::newRow("normal") << 1.0 << false << "480p · 12,5 fps · 4,0 s";
        QTest::newRow("half, reversed") << 0.5 << true << "480p · 12,5 fps · 8,0 s · reversed";
        QTest::newRow("150 %") << 1.5 << false << "480p · 12,5 fps · 2,7 s";
    }

    void board_entry_spec()
    {
        QFETCH(double, speed);
        QFETCH(bool, reverse);
        w->load(clip(1280, 720, 100));
        w->st.speed = speed;
        w->st.reverse = reverse;
        const QString gif = dir.filePath(QStringLiteral("entry.gif"));
        // The helper returns the path, so a text of some length means the file was written. Its
        // six bytes are the size expected in the entry below.
        QVERIFY(clips::text_file(gif, "GIF89a").size());
        w->_remember_clip(gif);
        QCOMPARE(w->clips.size(), 1);
        QFETCH(QString, spec);
        QCOMPARE(w->clips[0].spec, spec);
        QCOMPARE(w->clips[0].name, QStringLiteral("entry.gif"));
        QCOMPARE(w->clips[0].size, 6);

        // A missing file is no entry.
        w->_remember_clip(dir.filePath(QStringLiteral("gone.gif")));
        QCOMPARE(w->clips.size(), 1);
    }

    // The window still stands at 480 lines and 12.5 fps, so 720p and 10 fps can only come from the
    // job passed in. The 5.0 s are source time: at double speed the entry shows 2,5 s.
    void batch_entry_uses_the_jobs_settings()
    {
        encoder::Settings job;
        job.height = 720;
        job.fps = 10;
        job.speed = 2.0;
        const QString gif = clips::text_file(dir.filePath(QStringLiteral("batch.gif")), "GIF89a");
        w->_ghi_clip_lo(gif, job, 5.0);
        QCOMPARE(w->clips.last().spec, QStringLiteral("720p · 10 fps · 2,5 s"));
    }

    void board_keeps_twenty_five()
    {
        QTemporaryDir cache;
        QStringList paths;
        for (int i = 0; i < 27; ++i)
            paths << clips::text_file(cache.filePath(QStringLiteral("g%1.gif").arg(i)), "GIF89a");
        // Set before the entries are added, because being on the clipboard protects a file at the
        // moment its entry is pushed out.
        w->_clipboard_file = paths[1];
        for (const QString& path : paths)
            w->_them_clip(path, QStringLiteral("spec"));
        // The 26th path pushes out the first and the 27th the second, so the oldest left is number
        // 2. Both entries go, but a file is deleted only when the clipboard does not hold it.
        QCOMPARE(w->clips.size(), 25);
        QCOMPARE(w->clips.first().path, paths[2]);
        QVERIFY(!QFile::exists(paths[0]));
        QVERIFY(QFile::exists(paths[1]));  // still on the system clipboard

        // Adding a path already there moves it to the newest place.
        w->_them_clip(paths[5], QStringLiteral("again"));
        // Adding a known path again pushes nothing out. The entry takes the new spec and moves to
        // the end, and the count below makes sure the old one did not stay behind.
        QCOMPARE(w->clips.size(), 25);
        QCOMPARE(w->clips.last().path, paths[5]);
        QCOMPARE(w->clips.last().spec, QStringLiteral("again"));
        QCOMPARE(std::count_if(w->clips.begin(), w->clips.end(),
                               [&](const board::Clip& clip) { return clip.path == paths[5]; }),
                 1);
    }
};

// Supplies main() with the application object the widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestOutputColumn)
#include "test_output_column.moc"
