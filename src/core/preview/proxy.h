// The preview proxy: a small copy of a clip in which every frame is a key frame, made in the background
// by one forward read of the source, so that the view seeks anywhere at once. For viewing only.
#pragma once

#include "core/base/leftovers.h"
#include "core/base/worker.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>

namespace proxy {

inline constexpr int WIDTH = 960;  // smaller sources keep their width
inline constexpr const char* ENCODER = "libx264";
// Every frame a key frame, constant quality; "threads" is added at build time.
inline constexpr std::array<std::pair<const char*, const char*>, 3> OPTIONS{
    {{"g", "1"}, {"crf", "20"}, {"preset", "veryfast"}}};
// Intra-coded sources up to this width need no proxy.
inline constexpr int SKIP_IF_WIDTH_BELOW = 1100;
// Decoders (MediaInfo::codec) of formats in which every frame stands alone.
const QStringList& INTRA_CODECS();

// False exactly for intra-coded sources no wider than SKIP_IF_WIDTH_BELOW.
bool should_build(int width, const QString& codec);

// A temporary name of its own beside `destination` for one build, ending in PART_SUFFIX, so that a build
// winding down never touches the file of a newer build of the same source.
QString part_path(const QString& destination);
inline constexpr const char* PART_SUFFIX = leftovers::PROXY_PART_SUFFIX;

// "proxy_" + 16 hex digits + ".mov" in `cache_dir`, from the SHA-1 of the source's absolute path, size
// and modification time, so a file overwritten under the same name never gets the old proxy.
QString path_for(const QString& source, const QString& cache_dir);

}  // namespace proxy

class ProxySignals : public WorkerSignals {
    Q_OBJECT

signals:
    void progress(qint64 done, qint64 total);
    void ready(const QString& path);
    void failed(const QString& text);
};

class ProxyBuilder : public WorkerHandle<ProxySignals> {
public:
    // Builds the proxy of `source` into `destination`; `total` (at least 1) is the expected frame
    // count, for progress only.
    ProxyBuilder(const QString& source, const QString& destination, std::int64_t total);

    // Builds on a thread of its own that is never joined. `cancel` stops it before its next frame, leaves
    // no file behind and lets nothing more arrive; a paused build wakes up to stop.
    void start();
    // The build waits before its next frame until resumed or cancelled; after a cancel, nothing.
    void pause();
    void resume();

private:
    struct Shared;  // what both threads touch; the build thread keeps it alive

    std::shared_ptr<Shared> _shared;
};
