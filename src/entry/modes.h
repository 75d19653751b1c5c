// The command-line diagnostic modes. Each returns the process exit status.
#pragma once

#include <QString>
#include <QStringList>

namespace modes {

int info();
int fetchtest();
int dllcheck(int argc, char** argv);
int selftest(const QString& path);
int export_gif(int argc, char** argv);
int updatetest(int argc, char** argv);
int updateinstall(int argc, char** argv);
// Opens, draws and closes the real main window; `program` is the program's path.
int guicheck(char* program);

// A mode whose part of the program is not in this build: says so and fails.
int unavailable(const QString& flag);

}  // namespace modes
