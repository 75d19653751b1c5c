/*
 * Reads the command line once and hands control to a single mode, whose result becomes the return
 * value. Flags are tested one after another, and without a match the desktop program starts.
 * Console encoding and FFmpeg's log level are set first because they hold for the modes as well.
 */
#include "entry.h"

#include "arguments.h"
#include "console.h"
#include "modes.h"
#include "ui/startup.h"

#include <QStringList>

extern "C" {
#include <libavutil/log.h>
}

int vellumo_main(int argc, char** argv)
{
    console::use_utf8();
    av_log_set_level(AV_LOG_FATAL);  // the modes report failures in their own words

    // The program name is dropped here, while argc and argv go on unchanged to the modes that
    // parse them themselves.
    const QStringList args = arguments::exact(argc, argv).mid(1);

    // The first flag in this order wins, wherever it stands on the command line.
    if (args.contains(QLatin1String("--info")))
        return modes::info();
    if (args.contains(QLatin1String("--fetchtest")))
        return modes::fetchtest();
    if (args.contains(QLatin1String("--dllcheck")))
        return modes::dllcheck(argc, argv);
    if (args.contains(QLatin1String("--guicheck"))) {
        // As for the desktop program below, the display is tested before any window code runs.
        if (!app::has_display())
            return app::no_display();
        app::catch_display_failure();
        return modes::guicheck(argv[0]);
    }
    if (args.contains(QLatin1String("--updatetest")))
        return modes::updatetest(argc, argv);
    if (args.contains(QLatin1String("--updateinstall")))
        return modes::updateinstall(argc, argv);
    const qsizetype selftest = args.indexOf(QLatin1String("--selftest"));
    if (selftest >= 0) {
        // With --selftest as the last argument, its index plus one equals the size and there is no
        // path to read.
        if (selftest + 1 >= args.size()) {
            console::line(QStringLiteral("Thiếu đường dẫn file sau --selftest"));
            return 2;
        }
        return modes::selftest(args.at(selftest + 1));
    }
    if (args.contains(QLatin1String("--export")))
        return modes::export_gif(argc, argv);

    if (!app::has_display())
        return app::no_display();
    app::catch_display_failure();
    return app::main(argc, argv);
}
