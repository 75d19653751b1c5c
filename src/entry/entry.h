// The process entry: picks a diagnostic mode from the arguments or starts the desktop program.
#pragma once

int vellumo_main(int argc, char** argv);
