// flickwright-build: the batch builder. Builds a movie of any kind the window writes, from
// still images, file lists, projects and concat scripts, with the same builder as the program's
// window; see README.md next to this file.
#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/BatchRun.h"
#include "image/LibraryLog.h"

int main(int argc, char** argv) {
    RouteLibraryLog();
    // The arguments as the bytes they are: Qt's own copy decodes them as text, and a name that
    // is not UTF-8 would come back as another.
    const std::vector<std::string> arguments(argv, argv + argc);
    QCoreApplication app(argc, argv);
    return RunBatchBuild(arguments, stdout, stderr, ::isatty(2) != 0);
}
