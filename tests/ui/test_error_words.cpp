// Failures as the window shows them: the engine's words in the user's language, the library's or the system's
// text after them, and in Vietnamese the very text the command-line modes print.
#include "core/base/error.h"
#include "core/export/export_thread.h"
#include "core/base/file_checks.h"
#include "core/av/media.h"
#include "presentation/i18n.h"
#include "support/clips.h"
#include "ui/error_words.h"

#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace {

// Turns the exception into a value, so that a table row can be built from it. If the probe
// succeeds, an error saying so is returned instead, and the row then fails on its text rather than
// passing silently.
vellumo::Error probe_failure(const QString& path)
{
    try {
        media::probe(path);
    } catch (const vellumo::Error& error) {
        return error;
    }
    return vellumo::Error(QStringLiteral("probe accepted %1").arg(path));
}

// Does the same for the check of an export's destination: the refusal is returned, and an
// unexpected acceptance becomes an error that names the path.
vellumo::Error destination_failure(const QString& source, const QString& destination)
{
    try {
        file_checks::require_safe_destination(source, destination);
    } catch (const vellumo::Error& error) {
        return error;
    }
    return vellumo::Error(QStringLiteral("%1 was accepted").arg(destination));
}

}  // namespace

// An error carries a finished message and its words, a key with values. The tests make real
// failures from small files and bare codes, then check that app::in_words gives the English text
// and that the same key and values in Vietnamese give back the message exactly.
class TestErrorWords : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString path(const QString& name) const { return _dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        // app::in_words answers in the language set here, so the English expectations below depend
        // on this call.
        i18n::set_lang(QStringLiteral("en"));
    }

    // The files are made and the failures provoked while the table is built; the test function
    // itself only compares texts.
    void failures_read_in_the_users_language_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<vellumo::Words>("words");
        QTest::addColumn<QString>("english");

        // Also the source for later rows: it is relabelled, addressed with a prefix and named as
        // its own destination.
        const QString mp4 = clips::numbered(path("clip.mp4"));  // its index sits at the end
        const QString mkv = clips::numbered(path("clip.mkv"));
        // Stores the message and the words apart, as the test passes them to in_words separately.
        const auto add = [](const char* name, const vellumo::Error& error, const QString& english) {
            QTest::newRow(name) << error.message() << error.words() << english;
        };
        add("cut short near its end", probe_failure(clips::cut_near_the_end(path("cut.mp4"))),
            "The file is cut short: its data ends before it could be read (End of file)");
        // The old and new tags are both four characters, so the replacement fits in the same
        // place. The unknown tag is then named in the text.
        add("codec tag nothing decodes", probe_failure(clips::relabelled(mp4, path("zz.mp4"), "avc1", "zzzz")),
            "The video codec zzzz of this file isn’t supported (Decoder not found)");
        // Both names have 15 characters. Here the expected text names no codec, unlike the row
        // above.
        add("codec without a name", probe_failure(clips::relabelled(mkv, path("zz.mkv"), "V_MPEG4/ISO/AVC", "V_QQQQQ/QQQ/QQQ")),
            "The video codec of this file isn’t supported (Decoder not found)");
        add("no video", probe_failure(clips::audio_only(path("tone.wav"))), "The file has no video stream.");
        // Opening a pipe for reading normally waits for a writer; the expected answer is a refusal
        // because of the file's type.
        const QString pipe = clips::fifo(path("ống dẫn.mp4"));
        add("source is a pipe", probe_failure(pipe), QStringLiteral("Can’t read %1: it isn’t a regular file.").arg(pipe));
        add("missing source", probe_failure(path("không có.mp4")), "File not found: " + path("không có.mp4"));
        // The clip itself exists, so it is the "file:" prefix alone that gets this refused.
        add("source is an address", probe_failure("file:" + mp4),
            QStringLiteral("Can’t open file:%1: Vellumo opens files on this computer only, not addresses.").arg(mp4));
        add("destination is the source",  destination_failure(mp4, mp4),
            QStringLiteral("Can’t write %1: it is the source file itself, and writing the GIF there would lose the video.").arg(mp4));
        add("destination is a folder", destination_failure(mp4, _dir.path()),
            QStringLiteral("Can’t write %1: something that isn’t a regular file is already there.").arg(_dir.path()));
        const QString gif = path("đầy.gif");
        // The error is built from the errno value, so no disk has to be filled. ENOSPC gets
        // wording of its own, while EACCES below adds only the system's text.
        add("full disk", vellumo::write_failed(gif, ENOSPC),
            QStringLiteral("Can’t write %1: the disk is full (No space left on device)").arg(gif));
        add("write refused", vellumo::write_failed(gif, EACCES), QStringLiteral("Can’t write %1 (Permission denied)").arg(gif));
        add("empty stretch", vellumo::empty_stretch(), "The chosen stretch has no frames.");
        // The library's bare codes that can still reach a user from deep inside a run.
        add("try again", vellumo::AvError(AVERROR(EAGAIN)),
            "FFmpeg couldn’t get the next part of the file’s data (Resource temporarily unavailable)");
        add("not implemented", vellumo::AvError(AVERROR(ENOSYS)), "FFmpeg can’t do this with this file (Function not implemented)");
        add("invalid argument", vellumo::AvError(AVERROR(EINVAL)),
            "FFmpeg refused a value of this file or of this export (Invalid argument)");
        add("input/output error", vellumo::AvError(AVERROR(EIO)), "Reading or writing the disk failed (Input/output error)");
        // AVERROR_EOF is a code of FFmpeg's own, not a negated errno, and reads the same as the
        // file cut short in the first row.
        add("end of file", vellumo::AvError(AVERROR_EOF),
            "The file is cut short: its data ends before it could be read (End of file)");
        add("no space", vellumo::AvError(AVERROR(ENOSPC)), "The disk is full (No space left on device)");
        add("no memory", vellumo::AvError(AVERROR(ENOMEM)), "Out of memory (Cannot allocate memory)");
    }
    void failures_read_in_the_users_language()
    {
        QFETCH(QString, message);
        QFETCH(vellumo::Words, words);
        // Without a key, in_words would have only the message to show, so an empty key means that
        // this failure has no translation.
        QVERIFY2(!words.key.isEmpty(), qPrintable(message));
        QTEST(app::in_words(message, words), "english");
        // Names the language directly, so the English chosen in initTestCase stays in force for
        // the next row.
        QCOMPARE(i18n::t_in(QStringLiteral("vi"), words.key, words.values), message);
    }

    void a_failed_export_hands_the_window_its_words()
    {
        // Asks for a stretch at 5.0 that the short clip does not reach, which leaves no frames to
        // export.
        ExportThread job(clips::numbered(path("short.mp4"), clips::Spec::intra(10)), path("past.gif"), 5.0, 1.0,
                         encoder::Settings{});
        QString message;
        vellumo::Words words;
        QObject::connect(job.sig(), &ExportSignals::failed, [&](const QString& m, const vellumo::Words& w) {
            message = m;
            words = w;
        });
        // Calling run() directly does the work on this thread, so the connected lambda has filled
        // both variables by the time it returns.
        job.run();
        // The message carries an "Error: " prefix that the translated text below does not, since
        // in_words builds that from the key.
        QCOMPARE(message, QStringLiteral("Error: Đoạn đã chọn không có frame nào."));
        QCOMPARE(app::in_words(message, words), QStringLiteral("The chosen stretch has no frames."));
    }

    void a_failure_without_words_shows_its_message()
    {
        // This code has no words of its own, so the key is empty and in_words falls back on the
        // system's text.
        const vellumo::AvError missing(AVERROR(ENOENT));
        QCOMPARE(missing.words().key, QString());
        QCOMPARE(app::in_words(missing), QStringLiteral("No such file or directory"));
    }
};

// These tests show no window, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestErrorWords)
#include "test_error_words.moc"
