// The FFmpeg layer as the program needs it: matching library versions and every codec, muxer and
// filter the export, preview and proxy use.
#pragma once

#include <QString>

namespace av_layer {

// Checks the layer; returns the linked library versions ("libavutil 57.28.100 · …").
// Throws vellumo::AvError naming the first thing missing or mismatched.
QString load();

}  // namespace av_layer
