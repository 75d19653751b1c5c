// An export run to its end on the test's own thread, and what a file it wrote holds.
#pragma once

#include <QByteArray>
#include <QString>

class ExportThread;

namespace export_runs {

// Runs `job` here to its end: the failure text, empty when it was done, "no end signal" when neither came.
QString finish(ExportThread& job);

// The file's bytes; empty when it cannot be read.
QByteArray file_bytes(const QString& path);

}  // namespace export_runs
