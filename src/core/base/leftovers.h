// Temporary files that a crash or a kill leaves behind. In the cache folder: the proxy builds' ".part" files
// and the named temporaries that QSaveFile writes beside a GIF where the file system has no O_TMPFILE.
// Beside a GIF the user chose (a FAT or exFAT stick, FUSE, NFS): a small register in the working folder
// names each export's destination while it runs, so that the next start removes what one whose process is
// gone left there.
#pragma once

#include <QString>

namespace leftovers {

// The ending of a proxy build's temporary name (proxy::part_path), swept at start.
inline constexpr const char* PROXY_PART_SUFFIX = ".part";

// Removes every such file in `folder`, whatever its age; returns how many. Only the running copy of the
// program can own them, so it runs once at start, after the single-instance guard.
int sweep(const QString& folder);

// Where the register lives (the working folder); set once at start, before any export. Without it nothing
// is registered.
void keep_register_in(const QString& folder);

// Removes the named temporaries ("<destination>.XXXXXX", written after the export began) of every export
// in the register whose process has ended, and their entries; returns how many files went. Entries of
// running processes stay.
int sweep_registered();

// Registers, for as long as it lives, that this process writes `destination` through a temporary beside it.
class Registered {
public:
    explicit Registered(const QString& destination);
    ~Registered();
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;

private:
    QByteArray _line;
};

}  // namespace leftovers
