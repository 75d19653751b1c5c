// Export settings and presets: palette and dither, size rounding, rate steps, preset sizes, the rough file
// size and the default output name.
#include "core/export/encoder.h"
#include "presentation/i18n.h"

#include <QTest>

using encoder::Preset;
using encoder::PRESETS;
using encoder::Settings;

// Checks the arithmetic and the texts behind an export: how a quality becomes colours and
// dithering, how sizes are rounded and rates snapped to steps, what the three presets stand for,
// and which file size and name are proposed. Most cases are tables, a _data slot filling the rows
// that the slot of the same name fetches one by one. Nothing is encoded here, so an expected value
// can be worked out by hand from its row. The metatype declaration lets a whole Settings sit in a
// table column, which the size estimate uses.
Q_DECLARE_METATYPE(Settings)

namespace {

Settings with_quality(int quality)
{
    Settings st;
    st.quality = quality;
    return st;
}

}  // namespace

class TestEncoder : public QObject {
    Q_OBJECT

private slots:
    void palette_and_dither_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("colors");
        QTest::addColumn<QString>("dither");
        // The colour counts fit a straight line from 24 at quality 0 to 256 at 100, rounded: 55
        // gives 24 + 2.32 × 55 = 151.6, so 152. The rows 54 and 55, and 84 and 85, pin the two
        // places where the dither changes.
        QTest::newRow("below the slider") << 0 << 24 << "bayer:bayer_scale=5";
        QTest::newRow("10") << 10 << 47 << "bayer:bayer_scale=5";
        QTest::newRow("54") << 54 << 149 << "bayer:bayer_scale=5";
        QTest::newRow("55") << 55 << 152 << "bayer:bayer_scale=3";
        QTest::newRow("70") << 70 << 186 << "bayer:bayer_scale=3";
        QTest::newRow("84") << 84 << 219 << "bayer:bayer_scale=3";
        QTest::newRow("85") << 85 << 221 << "sierra2_4a";
        QTest::newRow("90") << 90 << 233 << "sierra2_4a";
        QTest::newRow("100") << 100 << 256 << "sierra2_4a";
        QTest::newRow("above the slider") << 140 << 256 << "sierra2_4a";
    }
    void palette_and_dither()
    {
        QFETCH(int, quality);
        const Settings st = with_quality(quality);
        QTEST(st.colors(), "colors");
        QTEST(st.dither(), "dither");
    }

    void our_engine_spends_more_at_a_higher_quality()
    {
        // More colours, less of the old picture kept, a smaller error budget and no more grain smoothing at
        // every step up, never the other way; the top is lossless and shows every frame's own best colour.
        for (int quality = 10; quality < 100; ++quality) {
            const Settings lower = with_quality(quality);
            const Settings higher = with_quality(quality + 1);
            QVERIFY(higher.palette_size() >= lower.palette_size());
            QVERIFY(higher.flat_palette_size() >= lower.flat_palette_size());
            // Only the lower quality of each pair is compared here; 100 is covered by the exact
            // values after the loop.
            QVERIFY(lower.flat_palette_size() <= lower.palette_size());
            // The one strict comparison: stillness has to fall at each of the 90 steps, while the
            // other values may stay level between neighbours.
            QVERIFY(higher.stillness() < lower.stillness());
            QVERIFY(higher.error_budget() <= lower.error_budget());
            QVERIFY(higher.grain() <= lower.grain());
        }
        // One less than the 256 that colors() gives at the same quality.
        QCOMPARE(with_quality(100).palette_size(), 255);
        QCOMPARE(with_quality(100).flat_palette_size(), 255);
        QCOMPARE(with_quality(10).flat_palette_size(), 8);
        QCOMPARE(with_quality(100).stillness(), 0.0);
        QCOMPARE(with_quality(100).error_budget(), 0.0);
        QCOMPARE(with_quality(100).grain(), 0.0);
        QVERIFY(with_quality(10).error_budget() > 0 && with_quality(10).palette_size() >= 16);
    }

    void engine_keys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("engine");
        QTest::newRow("vellumo") << "vellumo" << true << int(encoder::Engine::vellumo);
        QTest::newRow("ffmpeg") << "ffmpeg" << true << int(encoder::Engine::ffmpeg);
        // Keys are matched exactly, case included. For an unknown key the last column is not
        // compared, so its 0 carries no meaning.
        QTest::newRow("capitals are another key") << "FFmpeg" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
    }
    void engine_keys()
    {
        QFETCH(QString, key);
        QFETCH(bool, known);
        QFETCH(int, engine);
        const std::optional<encoder::Engine> found = encoder::engine_by_key(key);
        QCOMPARE(found.has_value(), known);
        if (known) {
            QCOMPARE(int(*found), engine);
            // Going back from the engine must give the same key, so the two lookups cannot drift
            // apart.
            QCOMPARE(encoder::engine_key(*found), key);
        }
    }

    void even_data()
    {
        QTest::addColumn<double>("n");
        QTest::addColumn<int>("result");
        // The rows fit two steps: round to a whole number, halves to the even one, then drop an
        // odd result by one. So 7 gives 6, 7.5 goes to 8 and stays, and 853.33 goes to 853 and
        // then 852.
        QTest::newRow("7") << 7.0 << 6;
        QTest::newRow("7.5") << 7.5 << 8;
        QTest::newRow("6.5") << 6.5 << 6;
        QTest::newRow("607.5") << 607.5 << 608;
        QTest::newRow("853.33") << 1920.0 * 480 / 1080 << 852;
        // Nothing comes out below 2, not even for zero or a negative number, so a side cannot
        // vanish.
        QTest::newRow("1") << 1.0 << 2;
        QTest::newRow("0") << 0.0 << 2;
        QTest::newRow("negative") << -9.0 << 2;
        QTest::newRow("even") << 1080.0 << 1080;
    }
    void even()
    {
        QFETCH(double, n);
        QTEST(encoder::even(n), "result");
    }

    void nearest_fps_index_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<int>("index");
        // A rate halfway between two steps takes the lower one: 11.25 is 1.25 away from both 10
        // and 12.5.
        QTest::newRow("tie 11.25 takes 10") << 11.25 << 2;
        QTest::newRow("tie 6.5 takes 5") << 6.5 << 0;
        QTest::newRow("exact 12.5") << 12.5 << 3;
        QTest::newRow("29.97") << 30000.0 / 1001 << 7;
        QTest::newRow("23.976") << 24000.0 / 1001 << 6;
        // Rates outside the table take its nearest end, index 0 or 7.
        QTest::newRow("very low") << 0.0 << 0;
        QTest::newRow("very high") << 120.0 << 7;
    }
    void nearest_fps_index()
    {
        QFETCH(double, fps);
        QTEST(encoder::nearest_fps_index(fps), "index");
    }

    void out_size_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("size");
        // The preset fixes the height and the width follows the source's shape: 3840 × 1080 / 1600
        // = 2592. For the portrait below, 1080 × 1080 / 1920 = 607.5, which becomes 608.
        QTest::newRow("fhd of 3840×1600") << "fhd" << QSize(3840, 1600) << QSize(2592, 1080);
        QTest::newRow("fhd of a portrait") << "fhd" << QSize(1080, 1920) << QSize(608, 1080);
        QTest::newRow("fhd never enlarges 720p") << "fhd" << QSize(1280, 720) << QSize(1280, 720);
        QTest::newRow("hd of 1080p") << "hd" << QSize(1920, 1080) << QSize(1280, 720);
        QTest::newRow("sd of 1080p") << "sd" << QSize(1920, 1080) << QSize(852, 480);
        // A source smaller than the preset keeps its size, but both sides still become even: 333
        // to 332 and 251 to 250.
        QTest::newRow("sd of an odd source") << "sd" << QSize(333, 251) << QSize(332, 250);
        // A source with a side of zero or less gives 0 × 0, not the minimum of 2 that even() would
        // give.
        QTest::newRow("size 0") << "fhd" << QSize(0, 0) << QSize(0, 0);
        QTest::newRow("height 0") << "hd" << QSize(1920, 0) << QSize(0, 0);
        QTest::newRow("negative width") << "sd" << QSize(-4, 480) << QSize(0, 0);
    }
    void out_size()
    {
        QFETCH(QString, key);
        QFETCH(QSize, source);
        QTEST(encoder::preset_by_key(key).out_size(source.width(), source.height()), "size");
    }

    void settings_of_a_preset()
    {
        // 2160 lines shrink to 720, a third, so 3840 becomes 1280.
        const Settings st = encoder::preset_by_key(QStringLiteral("hd")).settings(3840, 2160);
        QCOMPARE(st.fps, 12.5);
        QCOMPARE(st.quality, 70);
        QCOMPARE(QSize(st.width, st.height), QSize(1280, 720));
        QCOMPARE(st.speed, 1.0);
        QCOMPARE(st.reverse, false);
    }

    void presets_and_their_cards()
    {
        QCOMPARE(PRESETS.size(), std::size_t(3));
        QCOMPARE(QString::fromLatin1(PRESETS[0].key), QStringLiteral("fhd"));
        QCOMPARE(PRESETS[0].spec(), QStringLiteral("1080p · 25 fps"));
        // The card writes the rate with a decimal comma, while a suggested file name writes 12.5
        // with a point.
        QCOMPARE(PRESETS[1].spec(), QStringLiteral("720p · 12,5 fps"));
        QCOMPARE(PRESETS[2].spec(), QStringLiteral("480p · 12,5 fps"));
        // Addresses are compared, so the lookup has to return the table's own entry and not a
        // copy. An empty or unknown key falls back to the first preset, and "HD" in capitals
        // counts as unknown.
        QCOMPARE(&encoder::preset_by_key(QStringLiteral("sd")), &PRESETS[2]);
        QCOMPARE(&encoder::preset_by_key(QString()), &PRESETS[0]);
        QCOMPARE(&encoder::preset_by_key(QStringLiteral("HD")), &PRESETS[0]);
        QCOMPARE(encoder::FPS_STEPS.size(), std::size_t(8));
        QCOMPARE(encoder::FPS_STEPS[3], 12.5);
    }

    void preset_texts_come_from_the_table_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("note");
        QTest::newRow("fhd") << 0 << "High" << "Full HD 1080p · 25 fps, sharpest, heaviest, for detail review";
        QTest::newRow("hd") << 1 << "Medium" << "HD 720p · 12.5 fps, balanced, for chat review or slides";
        QTest::newRow("sd") << 2 << "Low" << "480p · 12.5 fps, lightest, quick to send, fine on a phone";
    }
    void preset_texts_come_from_the_table()
    {
        QFETCH(int, index);
        const Preset& preset = PRESETS[std::size_t(index)];
        QTEST(i18n::t_in(QStringLiteral("en"), QString::fromLatin1(preset.title_key)), "title");
        QTEST(i18n::t_in(QStringLiteral("en"), QString::fromLatin1(preset.note_key)), "note");
        QFETCH(QString, title);
        const QString vietnamese = i18n::t_in(QStringLiteral("vi"), QString::fromLatin1(preset.title_key));
        // Neither the bare key nor the English title may pass for the Vietnamese one.
        QVERIFY(vietnamese != QLatin1String(preset.title_key) && vietnamese != title);
    }

    void estimate_bytes_data()
    {
        QTest::addColumn<Settings>("st");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("bytes");
        const auto settings = [](int w, int h, int quality, double fps, double speed) {
            Settings st;
            st.width = w;
            st.height = h;
            st.quality = quality;
            st.fps = fps;
            st.speed = speed;
            return st;
        };
        // 921600 px × 1 frame × (0.15 + 0.25 × 186 / 256 + 0.01)
        QTest::newRow("0 s still one frame") << settings(1280, 720, 70, 12.5, 1.0) << 0.0 << qint64(314856);
        // 500 frames × (0.15 + 0.25 × 233 / 256 + 0.03)
        QTest::newRow("half speed, sierra") << settings(1920, 1080, 90, 25, 0.5) << 10.0 << qint64(422536500);
        // 1 s at speed 0.05 lasts 20 s, which makes 500 frames at 25 fps, the same as the row
        // above.
        QTest::newRow("speed 0 counts as 0.05") << settings(1920, 1080, 90, 25, 0.0) << 1.0 << qint64(422536500);
        // 2.5 frames round to 2; bayer scale 5 adds nothing; 216649.125 truncates
        QTest::newRow("frames halves to even") << settings(854, 480, 40, 10, 1.0) << 0.25 << qint64(216649);
        // 0.4 s at double speed lasts 0.2 s, or 2.5 frames, which round to 2. Each takes 230400 px
        // × (0.15 + 0.25 × 152 / 256 + 0.01) = 71064 bytes.
        QTest::newRow("double speed") << settings(640, 360, 55, 12.5, 2.0) << 0.4 << qint64(142128);
    }
    void estimate_bytes()
    {
        QFETCH(Settings, st);
        QFETCH(double, seconds);
        QFETCH(qint64, bytes);
        QCOMPARE(qint64(st.estimate_bytes(seconds)), bytes);
    }

    void suggest_name_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QString>("name");
        // The name is built from the source's base name, the height with the rate, the speed in
        // percent and the reverse mark; the last two appear only when they differ from normal.
        QTest::newRow("half speed, reversed") << "/clips/clip.mov" << 0.5 << true << "clip_720p12.5_50pc_rev.gif";
        QTest::newRow("1.0000001 is normal speed") << "/clips/clip.mov" << 1.0000001 << false << "clip_720p12.5.gif";
        QTest::newRow("1.5") << "clip.mov" << 1.5 << false << "clip_720p12.5_150pc.gif";
        // 100 / 3 is written with six significant digits.
        QTest::newRow("a third") << "clip.mov" << 1.0 / 3 << false << "clip_720p12.5_33.3333pc.gif";
        QTest::newRow("reverse only") << "clip.mov" << 1.0 << true << "clip_720p12.5_rev.gif";
        QTest::newRow("spaces and accents") << "/phim/đoạn phim hay.mp4" << 1.0 << false
                                            << "đoạn phim hay_720p12.5.gif";
        // Only the part after the last dot is dropped, so the dots inside the name stay.
        QTest::newRow("only the last extension") << "/a/take.2.final.mxf" << 1.0 << false
                                                 << "take.2.final_720p12.5.gif";
        QTest::newRow("no extension") << "/a/raw" << 1.0 << false << "raw_720p12.5.gif";
    }
    void suggest_name()
    {
        QFETCH(QString, path);
        QFETCH(double, speed);
        QFETCH(bool, reverse);
        // The source is already 720 lines high, so the preset leaves the size alone and every name
        // carries 720p12.5.
        Settings st = encoder::preset_by_key(QStringLiteral("hd")).settings(1280, 720);
        st.speed = speed;
        st.reverse = reverse;
        QTEST(encoder::suggest_name(path, st), "name");
    }

    void suggest_name_writes_the_rate_shortest()
    {
        // The width stays unset because the name does not use it.
        Settings st;
        st.height = 1080;
        st.fps = 25.0;
        QCOMPARE(encoder::suggest_name(QStringLiteral("x.mp4"), st), QStringLiteral("x_1080p25.gif"));
        st.fps = 100.0 / 3;
        QCOMPARE(encoder::suggest_name(QStringLiteral("x.mp4"), st), QStringLiteral("x_1080p33.3333.gif"));
    }
};

// No application object is created, since no test here runs an event loop.
QTEST_APPLESS_MAIN(TestEncoder)
#include "test_encoder.moc"
