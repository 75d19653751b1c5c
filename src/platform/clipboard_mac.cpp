/*
 * Works the macOS pasteboard by running short AppleScripts and turning the tool's exit state and
 * printed text into results. Each operation pairs one script with a time limit and hands both to
 * `osascript::run`; a path travels as a script argument. Nothing is kept between calls, so each
 * query asks the system again. On macOS the functions at the end forward the general clipboard
 * interface here, and elsewhere they are left out.
 */
#include "clipboard_mac.h"

#include "osascript.h"

#include <QFileInfo>

namespace clipboard_mac {

namespace {

// Limits in milliseconds: 60 s for copying, 20 s for clearing and for reading the current file.
// NO_LIMIT is negative because `osascript::run` takes that as waiting without end.
constexpr int COPY_LIMIT_MS = 60000;
constexpr int QUICK_LIMIT_MS = 20000;
constexpr int NO_LIMIT = -1;

// One pasteboard item holding the file's URL and nothing else: no TIFF for a receiver to paste as a still.
const QString COPY_SCRIPT = QStringLiteral(R"(use framework "AppKit"
use scripting additions
on run argv
	set board to current application's NSPasteboard's generalPasteboard()
	board's clearContents()
	set fileURL to current application's NSURL's fileURLWithPath:(item 1 of argv)
	set boardItem to current application's NSPasteboardItem's alloc()'s init()
	boardItem's setString:(fileURL's absoluteString()) forType:"public.file-url"
	board's writeObjects:{boardItem}
	return "ok"
end run
)");

// The empty return value stands in for the result of clearContents, which osascript would
// otherwise print.
const QString CLEAR_SCRIPT = QStringLiteral(R"(use framework "AppKit"
on run argv
	current application's NSPasteboard's generalPasteboard()'s clearContents()
	return ""
end run
)");

const QString CURRENT_FILE_SCRIPT = QStringLiteral(R"(use framework "AppKit"
use scripting additions
on run argv
	set board to current application's NSPasteboard's generalPasteboard()
	set urlText to board's stringForType:"public.file-url"
	if urlText is missing value then return ""
	return ((current application's NSURL's URLWithString:urlText)'s |path|()) as text
end run
)");

// The linefeed delimiter makes the list turn into text with one type name per line, the form
// clipboard_types splits.
const QString TYPES_SCRIPT = QStringLiteral(R"(use framework "AppKit"
use scripting additions
on run argv
	set typeNames to (current application's NSPasteboard's generalPasteboard()'s types()) as list
	set AppleScript's text item delimiters to linefeed
	return typeNames as text
end run
)");

}  // namespace

// The outcomes are told apart in order: tool not started, limit exceeded, script failed. Success
// needs both a good exit and the "ok" the script returns as its last step.
clipboard::CopyResult copy_gif(const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return {false, clipboard::NO_GIF};
    const tool::Result result = osascript::run(COPY_SCRIPT, {file.absoluteFilePath()}, COPY_LIMIT_MS);
    if (!result.started)
        return {false, result.start_error};
    if (result.timed_out)
        return {false, QStringLiteral("clipboard không phản hồi")};
    if (!result.succeeded() || !result.output.contains(QLatin1String("ok"))) {
        const QString errors = result.errors.trimmed();
        // Only the last 200 characters of the error text are passed on, with a fixed message when
        // the tool printed none.
        return {false, errors.isEmpty() ? QStringLiteral("osascript lỗi") : errors.right(200)};
    }
    return {true, {}};
}

void clear()
{
    // The result is dropped, since the interface gives clearing no way to report.
    osascript::run(CLEAR_SCRIPT, {}, QUICK_LIMIT_MS);
}

QString current_file()
{
    const tool::Result result = osascript::run(CURRENT_FILE_SCRIPT, {}, QUICK_LIMIT_MS);
    // Trimming removes the line end osascript prints after its result, so an empty answer from the
    // script becomes an empty path.
    return result.succeeded() ? result.output.trimmed() : QString();
}

QStringList clipboard_types()
{
    const tool::Result result = osascript::run(TYPES_SCRIPT, {}, NO_LIMIT);
    QStringList types;
    // Blank lines are skipped, so empty output gives an empty list, not a list with one empty
    // name.
    for (const QString& line : result.output.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            types << line.trimmed();
    }
    return types;
}

bool clipboard_has_gif()
{
    for (const QString& type : clipboard_types()) {
        // Matches both the modern "public.file-url" and the older "NSFilenamesPboardType".
        if (type.contains(QLatin1String("file-url")) || type.contains(QLatin1String("Filenames")))
            return true;
    }
    return false;
}

}  // namespace clipboard_mac

#ifdef Q_OS_MACOS
namespace clipboard {

CopyResult copy_gif(const QString& path) { return clipboard_mac::copy_gif(path); }
void clear() { clipboard_mac::clear(); }
QString current_file() { return clipboard_mac::current_file(); }
QStringList clipboard_types() { return clipboard_mac::clipboard_types(); }
bool clipboard_has_gif() { return clipboard_mac::clipboard_has_gif(); }

}  // namespace clipboard
#endif
