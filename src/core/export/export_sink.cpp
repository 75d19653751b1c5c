/*
 * Picks the sink that makes the GIF from the settings' engine.
 */
#include "core/export/export_sink.h"

std::unique_ptr<GifSink> make_gif_sink(const SinkOrder& order)
{
    return order.settings.engine == encoder::Engine::vellumo ? make_engine_sink(order) : make_ffmpeg_sink(order);
}
